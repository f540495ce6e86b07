// The settings dialog as a user meets it: the port's restart prompt and the link the restart
// drops, the DNS field's checks.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

#include "app/components/qv_notice_bar.h"

namespace {

using namespace std::chrono_literals;

class SettingsJourney : public qvtest::JourneyTest {
protected:
    void openSettings() {
        ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
        click(QStringLiteral("QVTopbar.user"));
        click(QStringLiteral("QVTopbarMenu.settings"));
        ASSERT_TRUE(find(QStringLiteral("settingsDialog")));
    }
    QString port() {
        auto* combo = qobject_cast<QComboBox*>(find(QStringLiteral("portBox")));
        return combo ? combo->currentText() : QString();
    }
    QString notice() const {
        QVNoticeBar* bar = window ? QVNoticeBar::of(window.get()) : nullptr;
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

// Off: its steps do not yet reach what they assert; being worked on.
TEST_F(SettingsJourney, DISABLED_AnotherPortRestartsTheServiceAndTheProgramComesBack) {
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
    clock.advance(1s);
    click(QStringLiteral("restartConfirm"));
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("loadingScreen")); }));
    EXPECT_FALSE(has(QStringLiteral("settingsDialog")));
    EXPECT_FALSE(has(QStringLiteral("restartPrompt")));
    EXPECT_TRUE(waitForText(QStringLiteral("loadingErrorText"),
                            QStringLiteral("Lost connection to quorvaned service (maybe it "
                                           "crashed).\nPlease relaunch the app.")));
    const auto config = sent("do_set_sdk_config", mark);
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0]["sdkNodePort"], Json(443));
    EXPECT_TRUE(received("do_restart_service", mark));
    ASSERT_TRUE(rebootUntil(QStringLiteral("pellatineAccessPage")));

    openSettings();
    EXPECT_EQ(port(), "443");
}

// Off: its steps do not yet reach what they assert; being worked on.
TEST_F(SettingsJourney, DISABLED_TheDnsFieldWarnsOfPrivateAddressesAndRefusesInvalidOnes) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    openSettings();
    const std::size_t mark = journal.size();
    typeOver(QStringLiteral("dnsField"), QStringLiteral("256.1.1.1"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Invalid DNS address."; })) << notice();
    EXPECT_FALSE(received("do_set_sdk_config", mark));

    typeOver(QStringLiteral("dnsField"), QStringLiteral("192.168.1.1"));
    EXPECT_TRUE(waitUntil([&] { return notice().startsWith("You entered a private DNS IP."); }))
        << notice();
    ASSERT_TRUE(waitUntil([&] { return received("do_set_sdk_config", mark); }));
    EXPECT_EQ(sent("do_set_sdk_config", mark).back().dump().find("192.168.1.1") !=
                  std::string::npos,
              true);
}

} // namespace
