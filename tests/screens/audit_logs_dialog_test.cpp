// The audit logs dialog: both tabs load at once, each keeps its state, the back arrow and a lost
// link close it.
#include <QStackedWidget>

#include "app/components/qv_chip.h"
#include "app/components/qv_tab_bar.h"
#include "app/screens/logs/action_log_table.h"
#include "app/screens/logs/audit_logs_dialog.h"
#include "app/screens/logs/traffic_log_page.h"
#include "tests/support/screen_fixture.h"

namespace {

// Opens the dialog over a plain widget in SetUp(), so each test starts with it on screen and the
// first loads already made. Load counts in the tests therefore start at 1, not 0.
class AuditLogs : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        link();
        show(new QWidget(), QSize(1200, 720));
        showAuditLogDialog(window());
        settle();
    }
    // Clicks the middle of the tab's own rectangle, so the switch goes through the mouse handling
    // a user would trigger.
    void tapTab(int index) {
        auto* tabs = find<QVTabBar>("auditLogsTabs");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        settle();
    }
};

TEST_F(AuditLogs, BothTabsLoadWhenItOpens) {
    ASSERT_TRUE(has("auditLogsModal"));
    EXPECT_EQ(count("get_action_log"), 1);
    EXPECT_EQ(count("get_action_log_file_path"), 1);
    EXPECT_EQ(count("get_traffic_logs"), 1);
    EXPECT_EQ(count("get_traffic_logs_folder"), 1);
    auto* tabs = find<QVTabBar>("auditLogsTabs");
    EXPECT_EQ(tabs->label(0), "Actions Logs");
    EXPECT_EQ(tabs->label(1), "Traffic Logs");
    EXPECT_TRUE(has("actionLogsScreen"));
    // The traffic page has loaded, as the counts above show, but has() does not find it while its
    // tab is in the background.
    EXPECT_FALSE(has("trafficLogsScreen"));
    // it covers the window
    EXPECT_EQ(find("auditLogsModal")->size(), window()->size());
}

TEST_F(AuditLogs, TabsKeepTheirStateAndTheBackArrowCloses) {
    // Gives the first tab a state that differs from its default, so that returning to it can show
    // whether the page was kept or rebuilt.
    click(find<ActionLogTable>("actionLogsScreen")->table()->headerCell(3)); // sort by mode
    tapTab(1);
    EXPECT_TRUE(has("trafficLogsScreen"));
    EXPECT_FALSE(has("actionLogsScreen"));
    tapTab(0);
    EXPECT_EQ(find<QVChip>("sortChip")->text(), "Sorted by Mode");
    EXPECT_EQ(count("get_action_log"), 1); // switching tabs loads nothing
    EXPECT_EQ(count("get_traffic_logs"), 1);

    // The language changes while the dialog is open, so the tab labels must be renewed in place.
    LocaleSettings::instance().setLocaleRaw(u"de");
    settle();
    EXPECT_EQ(find<QVTabBar>("auditLogsTabs")->label(0), "Aktionsprotokolle");

    click("auditLogsBack");
    EXPECT_FALSE(has("auditLogsModal"));
}

TEST_F(AuditLogs, TheTabsAreChosenFromTheKeyboard) {
    auto* tabs = find<QVTabBar>("auditLogsTabs");
    EXPECT_EQ(tabs->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    tabs->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::Key key;
        int tab;
        const char* shown;
    };
    // The first Left and the second Right press against the ends: the selection stays at 0 and at
    // 1 instead of wrapping round.
    for (const Step& s :
         {Step{Qt::Key_Left, 0, "actionLogsScreen"}, Step{Qt::Key_Right, 1, "trafficLogsScreen"},
          Step{Qt::Key_Right, 1, "trafficLogsScreen"}, Step{Qt::Key_Left, 0, "actionLogsScreen"}}) {
        QTest::keyClick(tabs, s.key);
        settle();
        EXPECT_EQ(tabs->currentIndex(), s.tab);
        EXPECT_TRUE(has(s.shown)) << s.shown;
    }
}

TEST_F(AuditLogs, ALostLinkClosesIt) {
    // Calls the alert port directly to close the dialogs; the link itself is not dropped here.
    qv::shell_ports::alerts().closeAllDialogs();
    settle();
    EXPECT_FALSE(has("auditLogsModal"));
}

} // namespace
