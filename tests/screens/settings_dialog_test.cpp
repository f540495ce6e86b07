// The settings dialog against the simulated service: the load, the restart prompt, the DNS
// field, IPv6, launch at log-in, and every refused change going back to the value in force.
#include <QFile>

#include "app/components/qv_dropdown.h"
#include "app/components/qv_switch.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/global_provider.h"
#include "tests/screens/settings_support.h"

namespace {

using qvtest::SettingsTest;

// Short readers for the settings tests. The dialog reads the service's state as it loads, so a
// test changes that state first and then calls openSettings or reopenSettings.
class Settings : public SettingsTest {
protected:
    bool on(const char* name) { return find<QVSwitch>(name)->value(); }
    void tap(const char* name) { click(name); }
    QString port() { return find<QVDropdown>("portBox")->currentText(); }
    // Replaces the whole stored configuration. No port is stored as JSON null, which the port box
    // shows as "Auto". No control here edits reconnectCount; it is in the set so that tests can
    // see it sent back unchanged.
    void serviceConfig(const char* level, std::optional<int> port, bool datetime = false) {
        engine->state().sdkConfig = Json{{"logLevel", level},
                                         {"sdkNodePort", port ? Json(*port) : Json(nullptr)},
                                         {"reconnectCount", 3},
                                         {"isEnableDatetimeLog", datetime}};
    }
    // The mark is the count of requests received so far. Take it after the dialog has opened, or
    // the requests of the load are counted as well.
    QStringList since(std::size_t mark) const { return requests(mark); }
};

TEST_F(Settings, LoadShowsTheServiceAndSendsTheIpv6ModeLast) {
    // Each value differs from what the dialog holds before its load (switches off, port "Auto"),
    // so a match can only come from the service.
    serviceConfig("Debug", 3001, true);
    openSettings();
    EXPECT_TRUE(has("settingsDialog"));
    EXPECT_TRUE(on("debugLogSwitch"));
    EXPECT_TRUE(on("datetimeLogSwitch"));
    EXPECT_FALSE(on("runOnBootSwitch"));
    EXPECT_EQ(port(), "3001");
    EXPECT_EQ(textOf("dnsField"), "9.9.9.9");
    // No preference stored: the optimisation counts as on.
    EXPECT_TRUE(on("ipv6Switch"));
    ASSERT_FALSE(requests().isEmpty());
    EXPECT_EQ(requests().last(), "set_ipv6_manual_mode");
    EXPECT_EQ(sent("set_ipv6_manual_mode").back(), (Json{{"ipv6ManualModeEnabled", true}}));
    EXPECT_EQ(textOf("versionLine"), "Version ..."); // no boot, no version yet
}

TEST_F(Settings, AFailingConfigReadLeavesTheCreationValues) {
    // Again values unlike the creation ones: if the refused read still reached a control, "443" or
    // a switch turned on would show it.
    serviceConfig("Debug", 443, true);
    engine->failWith("get_sdk_config", "sdk", Json{{"code", 1010}, {"message", "x"}});
    openSettings();
    EXPECT_FALSE(on("debugLogSwitch"));
    EXPECT_FALSE(on("datetimeLogSwitch"));
    EXPECT_FALSE(on("ipv6Switch"));
    EXPECT_EQ(port(), "Auto");
    EXPECT_EQ(textOf("dnsField"), "");
    // The refused read ends the load: the DNS address is not asked for and no IPv6 mode is sent.
    // That is also why the IPv6 switch stays off here, while a full load without a stored
    // preference turns it on.
    EXPECT_EQ(count("get_dns_server"), 0);
    EXPECT_EQ(count("set_ipv6_manual_mode"), 0);
    EXPECT_EQ(lastNotice(), ""); // a failed load says nothing
}

TEST_F(Settings, DebugSwitchPromptsForTheOtherLevel) {
    // The restart itself is not wanted here: the service only answers.
    engine->overrideHandler("do_restart_service", [](qv::sim::SimEngine&, const Json&) {
        return qv::sim::SimReply::ok();
    });
    // The level in force and the level the tap asks for. Only "Debug" shows as on, so "Trace"
    // counts as off and goes to "Debug"; from "Debug" the tap asks for "Info".
    const std::pair<const char*, const char*> cases[] = {
        {"Trace", "Debug"}, {"Debug", "Info"}, {"Info", "Debug"}};
    for (const auto& [level, asked] : cases) {
        SCOPED_TRACE(level);
        serviceConfig(level, std::nullopt);
        // The first pass has to link and make the window. Later passes only reopen, which closes
        // the prompt the pass before left open and loads the new level.
        if (!window())
            openSettings();
        else
            reopenSettings();
        EXPECT_EQ(on("debugLogSwitch"), QString(level) == "Debug");
        tap("debugLogSwitch");
        ASSERT_TRUE(has("restartPrompt"));
        EXPECT_EQ(on("debugLogSwitch"), QString(level) == "Debug"); // unchanged until restart
        EXPECT_EQ(textOf("restartPromptText"),
                  "The Quorvane service will need to be restarted. Do you want to continue?");
        const std::size_t mark = engine->received().size();
        click("restartConfirm");
        // The order matters: the configuration is sent before the restart is asked for.
        EXPECT_EQ(since(mark), (QStringList{"do_set_sdk_config", "do_restart_service"}));
        // The whole configuration is sent, not just the changed field, so the other three values
        // must come back as the service gave them.
        EXPECT_EQ(sent("do_set_sdk_config").back(), (Json{{"logLevel", asked},
                                                          {"sdkNodePort", nullptr},
                                                          {"reconnectCount", 3},
                                                          {"isEnableDatetimeLog", false}}));
        EXPECT_TRUE(has("restartPrompt")); // the lost link closes it, not the prompt itself
    }
}

TEST_F(Settings, ChoosingThePortInForceClosesTheDialog) {
    // Both forms of the port in force: none, picked as "Auto", and a number, picked as "443".
    for (std::optional<int> inForce : {std::optional<int>(), std::optional<int>(443)}) {
        serviceConfig("Info", inForce);
        if (!window())
            openSettings();
        else
            reopenSettings();
        const std::size_t mark = engine->received().size();
        choose("portBox", inForce ? "443" : "Auto");
        // Waits as long as a prompt would take to appear, so its absence afterwards means
        // something.
        advance(SettingsDialog::kPromptDelay);
        EXPECT_FALSE(has("settingsDialog"));
        EXPECT_FALSE(has("restartPrompt"));
        EXPECT_TRUE(since(mark).isEmpty()) << since(mark).join(",").toStdString();
    }
}

TEST_F(Settings, AnotherPortPromptsAndCancelPutsTheOldOneBack) {
    serviceConfig("Info", 3001);
    openSettings();
    // This mark serves the whole test. The last check against it finds just the two requests of
    // the confirmed choice, so neither cancelled one sent anything.
    const std::size_t mark = engine->received().size();
    choose("portBox", "443");
    // The box takes the new label at once; the prompt follows after the delay.
    EXPECT_EQ(port(), "443");
    // One millisecond short of the delay there is no prompt yet, and the next millisecond brings
    // it.
    advance(SettingsDialog::kPromptDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(has("restartPrompt"));
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(has("restartPrompt"));
    click("restartCancel");
    EXPECT_FALSE(has("restartPrompt"));
    EXPECT_TRUE(has("settingsDialog"));
    EXPECT_EQ(port(), "3001");
    EXPECT_TRUE(since(mark).isEmpty());

    // A click outside the prompt is a Cancel too.
    choose("portBox", "Auto");
    advance(SettingsDialog::kPromptDelay);
    ASSERT_TRUE(has("restartPrompt"));
    clickOutside("restartPrompt");
    EXPECT_FALSE(has("restartPrompt"));
    EXPECT_EQ(port(), "3001");

    choose("portBox", "443");
    advance(SettingsDialog::kPromptDelay);
    click("restartConfirm");
    EXPECT_EQ(since(mark), (QStringList{"do_set_sdk_config", "do_restart_service"}));
    EXPECT_EQ(sent("do_set_sdk_config").back()["sdkNodePort"], Json(443));
}

TEST_F(Settings, ARefusedRestartKeepsThePromptOpen) {
    serviceConfig("Info", std::nullopt);
    openSettings();
    // Only one restart is refused, so the second click on the same button gets a normal answer.
    engine->failWith("do_restart_service", "sdk", Json{{"code", 1010}, {"message", "busy"}}, 1);
    tap("debugLogSwitch");
    click("restartConfirm");
    EXPECT_TRUE(has("restartPrompt"));
    // The button must be usable again after the refusal, or the user could not retry from the open
    // prompt.
    EXPECT_FALSE(find<QVButton>("restartConfirm")->isInactive());
    EXPECT_EQ(lastNotice(), "Error: busy");
    click("restartConfirm"); // again
    EXPECT_EQ(count("do_restart_service"), 2);
}

TEST_F(Settings, TimeStampsGoWithTheConfirmedConfiguration) {
    serviceConfig("Info", std::nullopt);
    openSettings();
    tap("datetimeLogSwitch");
    EXPECT_TRUE(on("datetimeLogSwitch"));
    ASSERT_EQ(count("do_set_sdk_config"), 1);
    EXPECT_EQ(sent("do_set_sdk_config").back()["isEnableDatetimeLog"], Json(true));
    EXPECT_EQ(count("do_restart_service"), 0); // no prompt for this one
    EXPECT_FALSE(has("restartPrompt"));
    tap("debugLogSwitch");
    click("restartConfirm");
    // The time stamps were off in the configuration first loaded. They are sent as on here because
    // the dialog keeps the accepted change; sending the loaded copy would switch them off again.
    EXPECT_EQ(sent("do_set_sdk_config").back(), (Json{{"logLevel", "Debug"},
                                                      {"sdkNodePort", nullptr},
                                                      {"reconnectCount", 3},
                                                      {"isEnableDatetimeLog", true}}));
}

TEST_F(Settings, DnsAddressOnFocusLoss) {
    struct Case {
        const char* typed;
        const char* shown;               // what the field holds afterwards
        std::optional<const char*> sent; // what the service got
        bool warning;
        bool invalid;
    };
    const Case cases[] = {
        {"192.168.1.1", "192.168.1.1", "192.168.1.1", true, false},
        {"8.8.8.8", "8.8.8.8", "8.8.8.8", false, false},
        {"08.8.8.8", "8.8.8.8", "8.8.8.8", false, false},
        {"010.0.0.1", "10.0.0.1", "10.0.0.1", true, false},
        {"256.1.1.1", "256.1.1.1", std::nullopt, false, true},
        {"", "", std::nullopt, false, true},
        {"1a.b2.3c.4d", "1.2.3.4", "1.2.3.4", false, false}, // letters never get in
    };
    openSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = count("set_dns_server");
        replaceText("dnsField", c.typed);
        // Typing alone sends nothing; the address is checked and sent when the field loses the
        // focus.
        leaveField();
        EXPECT_EQ(textOf("dnsField"), c.shown);
        EXPECT_EQ(count("set_dns_server"), before + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(sent("set_dns_server").back(), (Json{{"dnsServer", *c.sent}}));
        }
        EXPECT_EQ(has("dnsWarningDialog"), c.warning);
        EXPECT_EQ(has("dnsInvalidLine"), c.invalid);
        if (c.warning) {
            EXPECT_EQ(textOf("dnsWarningDialog"), "Warning");
            pressEscape(); // only its own action closes it
            ASSERT_TRUE(has("dnsWarningDialog"));
            // The warning has to go before the next case, which types into the field beneath it.
            click("dnsWarningUnderstood");
            EXPECT_FALSE(has("dnsWarningDialog"));
        }
    }
}

TEST_F(Settings, AnyRouteLocksTheDnsFieldAndTheLockSendsNothing) {
    openSettings();
    EXPECT_FALSE(has("dnsLockedLine"));
    // Leaves an edit pending, so that the lock arrives between the typing and the loss of focus
    // that would send it.
    replaceText("dnsField", "1.1.1.1"); // focused, not yet sent
    ASSERT_EQ(count("set_dns_server"), 0);
    QuorvaneRoute route;
    route.id = 7;
    route.status = UserRouteStatus::ROUTE_INACTIVE; // an inactive route locks it too
    get<GlobalProvider>().putRoute(route);
    settle();
    EXPECT_TRUE(find<QVInput>("dnsField")->isFieldDisabled());
    EXPECT_TRUE(has("dnsLockedLine"));
    EXPECT_EQ(textOf(find<QWidget>("dnsLockedLine")),
              "Stop all active routes to change DNS setting.");
    // The same step that sends an address from an open field must send nothing from a locked one.
    leaveField();
    EXPECT_EQ(count("set_dns_server"), 0);

    get<GlobalProvider>().removeRoute(7);
    settle();
    EXPECT_FALSE(find<QVInput>("dnsField")->isFieldDisabled());
    EXPECT_FALSE(has("dnsLockedLine"));
}

TEST_F(Settings, Ipv6SwitchRequestsAndPreference) {
    openSettings();
    ASSERT_TRUE(on("ipv6Switch"));
    std::size_t mark = engine->received().size();
    tap("ipv6Switch");
    EXPECT_FALSE(on("ipv6Switch"));
    EXPECT_EQ(since(mark), QStringList{"set_ipv6_manual_mode"});
    EXPECT_EQ(sent("set_ipv6_manual_mode").back(), (Json{{"ipv6ManualModeEnabled", false}}));
    EXPECT_FALSE(QuorvanePreferences::getIpv6ManualMode());

    // A new mark, as the two directions differ: switching off sends the mode alone, switching on
    // sends the mode and then set_ipv6.
    mark = engine->received().size();
    tap("ipv6Switch");
    EXPECT_TRUE(on("ipv6Switch"));
    EXPECT_EQ(since(mark), (QStringList{"set_ipv6_manual_mode", "set_ipv6"}));
    EXPECT_EQ(sent("set_ipv6").back(), (Json{{"ipv6Enabled", true}}));
    EXPECT_TRUE(QuorvanePreferences::getIpv6ManualMode());
}

TEST_F(Settings, ARefusedChangeGoesBackWithAnAlert) {
    struct Case {
        const char* control;
        const char* failing;
    };
    // In the second case the mode request is accepted and only the set_ipv6 after it is refused.
    // The switch and the stored preference must both still go back to off.
    for (const Case& c : {Case{"ipv6Switch", "set_ipv6_manual_mode"},
                          Case{"ipv6Switch", "set_ipv6"}, // switching on
                          Case{"datetimeLogSwitch", "do_set_sdk_config"}}) {
        SCOPED_TRACE(std::string(c.control) + " " + c.failing);
        if (!window())
            openSettings();
        else
            reopenSettings();
        const bool before = on(c.control);
        if (QString(c.failing) == "set_ipv6" && before) {
            tap(c.control); // off first: only switching on sends set_ipv6
            ASSERT_FALSE(on(c.control));
        }
        const bool shown = on(c.control);
        // Notices add up over the passes, so each pass checks for one more than before.
        const qsizetype alerts = notices().size();
        // Set just before the tap, so that neither the load nor the tap that switches off first
        // uses up the single refusal.
        engine->failWith(c.failing, "sdk", Json{{"code", 1010}, {"message", "no"}}, 1);
        tap(c.control);
        EXPECT_EQ(on(c.control), shown);
        ASSERT_EQ(notices().size(), alerts + 1);
        EXPECT_EQ(notices().last(), "Error: no");
        if (QString(c.control) == "ipv6Switch") {
            EXPECT_EQ(QuorvanePreferences::getIpv6ManualMode(), shown);
        } else {
            // The dialog's own copy must go back too, since later changes are sent from it.
            EXPECT_EQ(content()->sdkConfig().isEnableDatetimeLog, shown);
        }
    }

    // The DNS send: the field shows the address in force again.
    const qsizetype alerts = notices().size();
    engine->failWith("set_dns_server", "sdk", Json{{"code", 1010}, {"message", "no"}}, 1);
    replaceText("dnsField", "8.8.4.4");
    leaveField();
    EXPECT_EQ(textOf("dnsField"), "9.9.9.9");
    ASSERT_EQ(notices().size(), alerts + 1);
    EXPECT_EQ(notices().last(), "Error: no");
}

TEST_F(Settings, LaunchAtLogInWritesTheAutostartEntry) {
    openSettings();
    const QString entry = RunOnBoot::autostartFilePath();
    // Stops the test before the first tap if the entry would fall outside the test's own folder,
    // where it would touch the user's real autostart.
    ASSERT_TRUE(entry.startsWith(dir.path()));
    tap("runOnBootSwitch");
    EXPECT_TRUE(on("runOnBootSwitch"));
    EXPECT_TRUE(QFile::exists(entry));
    reopenSettings(); // read back on the next opening
    EXPECT_TRUE(on("runOnBootSwitch"));
    tap("runOnBootSwitch");
    EXPECT_FALSE(on("runOnBootSwitch"));
    EXPECT_FALSE(QFile::exists(entry));

    // A folder that cannot be made: the switch goes back, and an alert says so.
    QFile blocker(dir.file("blocker"));
    // A plain file now stands where a parent folder is needed, so "blocker/config" cannot be made
    // below it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changes the variable for the rest of this test only; TearDown puts back the value saved in
    // SetUp.
    qputenv("XDG_CONFIG_HOME", dir.file("blocker/config").toUtf8());
    tap("runOnBootSwitch");
    EXPECT_FALSE(on("runOnBootSwitch"));
    EXPECT_EQ(lastNotice(), "Unknown error, please try again.");
}

} // namespace
