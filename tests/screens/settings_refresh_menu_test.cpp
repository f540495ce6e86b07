// The refresh period row of the settings, and the restart seen in the whole program: the period
// the service keeps reaches the pages when the dialog opens; a confirmed restart ends in the
// loading screen with every dialog closed.
#include "app/components/qv_dropdown.h"
#include "app/providers/page_refresh_provider.h"
#include "tests/screens/settings_support.h"

namespace {

using namespace std::chrono_literals;

class RefreshPeriod : public qvtest::SettingsTest {
protected:
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }
    QVDropdown* box() { return find<QVDropdown>("refreshPeriodBox"); }
    // One fetch of the access page asks for each kind of node; the exit nodes come last.
    int pageFetches() const {
        int fetches = 0;
        for (const auto& request : engine->receivedFor(QStringLiteral("get_nodes_list")))
            fetches += request.data.dump().find("vantrel") != std::string::npos;
        return fetches;
    }
    void showProgram() {
        scenario("signed-in");
        showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return has("pellatineAccessPage"); }));
    }
};

TEST_F(RefreshPeriod, TheServicesPeriodReplacesAutoAndTheOpenPageFollows) {
    engine->state().refreshPeriod = QStringLiteral("5m");
    showProgram();
    EXPECT_EQ(periods().selectedRefreshPeriod(), "Auto");
    EXPECT_EQ(periods().refreshPeriod(), 30s);

    qv::shell_ports::dialogs().showSettings();
    settle();
    ASSERT_TRUE(has("settingsDialog"));
    EXPECT_EQ(periods().selectedRefreshPeriod(), "5m");
    EXPECT_EQ(periods().refreshPeriod(), 5min);
    EXPECT_EQ(box()->currentText(), "5m");
    EXPECT_EQ(find("refreshMenu")->toolTip(), "Refresh nodes/services");

    // The page's timer started again with the new period.
    int fetches = pageFetches();
    advance(30s);
    EXPECT_EQ(pageFetches(), fetches);
    advance(270s);
    EXPECT_EQ(pageFetches(), fetches + 1);

    choose("refreshPeriodBox", "1m");
    EXPECT_EQ(periods().refreshPeriod(), 60s);
    choose("refreshPeriodBox", "Off");
    EXPECT_EQ(periods().refreshPeriod(), 0ms);
    EXPECT_EQ(sent("set_node_refresh_period").back(), (Json{{"refreshPeriod", "Off"}}));
    EXPECT_EQ(engine->state().refreshPeriod, "Off");
    fetches = pageFetches();
    advance(20min);
    EXPECT_EQ(pageFetches(), fetches);
}

TEST_F(RefreshPeriod, ALabelOutsideTheListIsShownAsItIs) {
    engine->state().refreshPeriod = QStringLiteral("1h");
    openSettings();
    EXPECT_EQ(box()->currentText(), "1h");
    EXPECT_EQ(box()->items(),
              (QStringList{"Off", "Auto", "10s", "30s", "1m", "5m", "10m", "20m", "1h"}));
    EXPECT_EQ(periods().refreshPeriod(), 0ms); // what the holder derives from it
    choose("refreshPeriodBox", "10s");
    EXPECT_EQ(periods().refreshPeriod(), 10s);
    EXPECT_EQ(box()->items().size(), 8);
}

TEST_F(RefreshPeriod, AnAnswerAfterTheDialogClosedIsDropped) {
    engine->state().refreshPeriod = QStringLiteral("5m");
    engine->hold("get_node_refresh_period");
    openSettings();
    QVModalHost::of(window())->closeAll();
    settle();
    engine->release("get_node_refresh_period");
    settle();
    EXPECT_EQ(periods().selectedRefreshPeriod(), "Auto");
}

TEST_F(RefreshPeriod, AConfirmedRestartEndsInTheLoadingScreen) {
    showProgram();
    qv::shell_ports::dialogs().showSettings();
    settle();
    advance(SettingsDialog::kLoadDelay);
    EXPECT_TRUE(textOf("versionLine").startsWith("Version "));
    EXPECT_NE(textOf("versionLine"), "Version ...");
    click("debugLogSwitch");
    click("restartConfirm");
    ASSERT_EQ(count("do_restart_service"), 1);
    advance(300ms); // the service drops the link a moment after its answer
    ASSERT_TRUE(waitUntil([&] { return has("loadingScreen"); }));
    EXPECT_FALSE(has("restartPrompt"));
    EXPECT_FALSE(has("settingsDialog"));
    EXPECT_EQ(QVModalHost::of(window())->count(), 0);
}

} // namespace
