// The settings dialog as a user meets it: the port's restart prompt and the link the restart
// drops, the debug log, the DNS field's checks, IPv6, launch at log-in and the refresh period.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

#include <QApplication>

#include "app/components/qv_input.h"
#include "app/components/qv_switch.h"
#include "app/desktop/run_on_boot.h"
#include "runtime/async.h"

namespace {

using namespace std::chrono_literals;

class SettingsJourney : public qvtest::JourneyTest {
protected:
    // Opens the dialog and waits for its load, whose last step tells the service the IPv6 choice:
    // a choice made before it would be undone by it.
    void openSettings() {
        ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
        const std::size_t mark = journal.size();
        click(QStringLiteral("QVTopbar.user"));
        click(QStringLiteral("QVTopbarMenu.settings"));
        ASSERT_TRUE(find(QStringLiteral("settingsDialog")));
        clock.advance(100ms);
        ASSERT_TRUE(waitUntil([&] { return received("set_ipv6_manual_mode", mark); }));
        qvtest::pumpUntilIdle(1s);
        clock.settle();
    }
    QString port() {
        auto* combo = qobject_cast<QComboBox*>(find(QStringLiteral("portBox")));
        return combo ? combo->currentText() : QString();
    }
    bool switchOn(const char* name) {
        auto* s = qobject_cast<QVSwitch*>(find(QString::fromLatin1(name)));
        return s && s->value();
    }
    // Every text the control shows, its own and its labels'.
    QString allTextOf(const QString& name) {
        QWidget* w = find(name);
        if (!w)
            return {};
        QStringList out{qvtest::ScreenTest::textOf(w)};
        for (const QLabel* label : w->findChildren<QLabel*>())
            out << label->text();
        return out.join(QLatin1Char('\n'));
    }
    // The user leaves the field with Tab.
    void leaveField() {
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, Qt::Key_Tab);
        qvtest::pumpEvents();
    }
    // The prompt opens a moment after the choice; Confirm restarts the service, which drops the
    // link: every dialog closes and the lost-connection screen shows until the reboot.
    void confirmRestart(std::size_t mark) {
        clock.advance(1s);
        click(QStringLiteral("restartConfirm"));
        ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("loadingScreen")); }));
        EXPECT_FALSE(has(QStringLiteral("settingsDialog")));
        EXPECT_FALSE(has(QStringLiteral("restartPrompt")));
        EXPECT_TRUE(waitForText(QStringLiteral("loadingErrorText"),
                                QStringLiteral("Error: Lost connection to quorvaned service (maybe "
                                               "it crashed).\nPlease relaunch the app.")));
        EXPECT_TRUE(received("do_restart_service", mark));
        ASSERT_TRUE(rebootUntil(QStringLiteral("pellatineAccessPage")));
    }
};

TEST_F(SettingsJourney, AnotherPortRestartsTheServiceAndTheProgramComesBack) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    qvjourney::shot(window.get(), QStringLiteral("j12_settings"));
    EXPECT_TRUE(
        textOf(QStringLiteral("versionLine")).contains(QString::fromLatin1(Config::APP_VERSION)))
        << textOf(QStringLiteral("versionLine")).toStdString();
    EXPECT_EQ(port(), "Auto");

    const std::size_t mark = journal.size();
    choose(QStringLiteral("portBox"), QStringLiteral("443"));
    clock.advance(1s);
    click(QStringLiteral("restartCancel"));
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("restartPrompt")); }));
    EXPECT_EQ(port(), "Auto");
    EXPECT_FALSE(received("do_set_sdk_config", mark));

    choose(QStringLiteral("portBox"), QStringLiteral("443"));
    ASSERT_NO_FATAL_FAILURE(confirmRestart(mark));
    const auto config = sent("do_set_sdk_config", mark);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0]["sdkNodePort"], Json(443));
    EXPECT_EQ(requests(mark).indexOf("do_set_sdk_config"),
              requests(mark).indexOf("do_restart_service") - 1);

    openSettings();
    EXPECT_EQ(port(), "443");
}

TEST_F(SettingsJourney, TheDebugLogSwitchAsksForARestartWithDebug) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    ASSERT_FALSE(switchOn("debugLogSwitch"));
    const std::size_t mark = journal.size();
    click(QStringLiteral("debugLogSwitch"));
    ASSERT_TRUE(find(QStringLiteral("restartPrompt")));
    EXPECT_FALSE(switchOn("debugLogSwitch")); // the level in force until the restart
    ASSERT_NO_FATAL_FAILURE(confirmRestart(mark));
    const auto config = sent("do_set_sdk_config", mark);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0]["logLevel"], Json("Debug"));

    openSettings();
    EXPECT_TRUE(switchOn("debugLogSwitch"));
}

TEST_F(SettingsJourney, TheDnsFieldWarnsOfPrivateAddressesAndRefusesInvalidOnes) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    const std::size_t mark = journal.size();
    typeOver(QStringLiteral("dnsField"), QStringLiteral("256.1.1.1"));
    leaveField();
    EXPECT_TRUE(
        waitForText(QStringLiteral("dnsInvalidLine"), QStringLiteral("Invalid DNS address.")));
    EXPECT_FALSE(received("set_dns_server", mark));

    typeOver(QStringLiteral("dnsField"), QStringLiteral("192.168.1.1"));
    leaveField();
    ASSERT_TRUE(find(QStringLiteral("dnsWarningDialog")));
    const QString warning = allTextOf(QStringLiteral("dnsWarningDialog"));
    EXPECT_TRUE(warning.contains(QStringLiteral("You entered a private DNS IP.")))
        << warning.toStdString();
    ASSERT_TRUE(waitUntil([&] { return received("set_dns_server", mark); }));
    EXPECT_EQ(sent("set_dns_server", mark).back(), (Json{{"dnsServer", "192.168.1.1"}}));
    EXPECT_FALSE(has(QStringLiteral("dnsInvalidLine")));
    click(QStringLiteral("dnsWarningUnderstood"));
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("dnsWarningDialog")); }));
}

TEST_F(SettingsJourney, WithARouteConnectedTheDnsFieldIsLocked) {
    startService({QStringLiteral("route-active")});
    startProgram();
    openSettings();
    auto* dns = qobject_cast<QVInput*>(find(QStringLiteral("dnsField")));
    ASSERT_TRUE(dns);
    EXPECT_TRUE(dns->isFieldDisabled());
    EXPECT_EQ(textOf(QStringLiteral("dnsLockedLine")),
              "Stop all active routes to change DNS setting.");
}

TEST_F(SettingsJourney, IpvSixAndLaunchAtLogInTakeEffectAtOnce) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    ASSERT_TRUE(switchOn("ipv6Switch")); // nothing stored yet: on
    const QString entry = RunOnBoot::autostartFilePath();
    ASSERT_TRUE(entry.startsWith(dir.path())) << entry.toStdString();
    ASSERT_FALSE(QFile::exists(entry));

    struct Step {
        const char* control;
        const char* requests; // what the service gets, in order
        bool on;
    };
    const Step steps[] = {
        {"ipv6Switch", "set_ipv6_manual_mode", false},
        {"ipv6Switch", "set_ipv6_manual_mode set_ipv6", true},
        {"runOnBootSwitch", "", true},
        {"runOnBootSwitch", "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.control) + (s.on ? " on" : " off"));
        const std::size_t mark = journal.size();
        click(QString::fromLatin1(s.control));
        EXPECT_TRUE(waitUntil([&] { return switchOn(s.control) == s.on; }));
        const QString wanted = QString::fromLatin1(s.requests);
        if (!wanted.isEmpty()) {
            ASSERT_TRUE(
                waitUntil([&] { return requests(mark).join(' ').size() >= wanted.size(); }));
            qvtest::pumpUntilIdle(500ms);
            EXPECT_EQ(requests(mark).join(' '), wanted);
            EXPECT_EQ(sent("set_ipv6_manual_mode", mark).back(),
                      (Json{{"ipv6ManualModeEnabled", s.on}}));
        } else {
            EXPECT_TRUE(waitUntil([&] { return QFile::exists(entry) == s.on; }));
        }
    }
}

TEST_F(SettingsJourney, TheRefreshPeriodSetsHowOftenThePageAsksForNodes) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    // A fetch asks for three node lists, then the stored chain, then the options.
    const auto fetches = [&](std::size_t from) {
        return sent("get_pel_access_auto_retry", from).size();
    };
    // Whatever the program sent before this has reached the service, and a fetch begun has ended.
    const auto settle = [&] {
        // A fetch that is due goes out first: the barrier follows it on the link.
        qvtest::pumpUntilIdle(1s);
        clock.settle();
        const std::size_t mark = journal.size();
        qv::spawn(
            [](RPCClient* rpc) -> QCoro::Task<> {
                auto asking = rpc->getSDKConfig();
                co_await std::move(asking);
            }(&RPCClient::instance()),
            QStringLiteral("journey barrier"));
        EXPECT_TRUE(waitUntil([&] {
            return received("get_sdk_config", mark) &&
                   sent("get_nodes_list").size() <= 3 * fetches(0);
        }));
    };
    // The page's fetches while the virtual clock moves on by a minute, a second at a time.
    const auto fetchesInAMinute = [&] {
        const std::size_t mark = journal.size();
        for (int i = 0; i < 60; ++i) {
            clock.advance(1s);
            settle();
        }
        settle();
        return fetches(mark);
    };
    const std::size_t mark = journal.size();
    choose(QStringLiteral("refreshPeriodBox"), QStringLiteral("10s"));
    ASSERT_TRUE(waitUntil([&] { return received("set_node_refresh_period", mark); }));
    EXPECT_EQ(sent("set_node_refresh_period", mark).back(), (Json{{"refreshPeriod", "10s"}}));
    settle();
    // Six fetches a minute; the one the change itself starts and the one due at the minute's end
    // may fall on either side of the count.
    const std::size_t tenSeconds = fetchesInAMinute();
    EXPECT_GE(tenSeconds, 5u);
    EXPECT_LE(tenSeconds, 7u);

    choose(QStringLiteral("refreshPeriodBox"), QStringLiteral("Off"));
    ASSERT_TRUE(waitUntil([&] { return sent("set_node_refresh_period", mark).size() == 2; }));
    EXPECT_EQ(sent("set_node_refresh_period", mark).back(), (Json{{"refreshPeriod", "Off"}}));
    settle();
    const std::size_t before = sent("get_nodes_list").size();
    fetchesInAMinute();
    EXPECT_EQ(sent("get_nodes_list").size(), before) << "no fetch begins";
}

} // namespace
