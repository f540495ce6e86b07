// The action log tab against the simulated service: load states, sorting, the folder change,
// the export and the detail dialog.
#include "app/components/qv_chip.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_table.h"
#include "app/providers/logs_provider.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/logs/action_log_table.h"
#include "app/utils/shell_ports.h"
#include "tests/support/screen_fixture.h"

namespace {

// Builds one entry with the fields the four samples share. The optional ones ("changes",
// "impacted_features" and "error") are added by the caller where an entry needs them. "timestamp"
// has to stay first, because the export test expects the saved text to begin with it.
Json logEntry(const char* timestamp, const char* level, const char* action, int id,
              const char* name, const char* mode, const char* user) {
    return Json{{"timestamp", timestamp},
                {"level", level},
                {"action", action},
                {"route", {{"id", id}, {"name", name}, {"data_source", "network_interface_eth0"}}},
                {"user", user},
                {"status", "SUCCESS"},
                {"connection_mode", mode}};
}

// In the service's order; newest first is Backup, Office, Wiki, Git.
Json fourEntries() {
    // The three changes and two features are what the table sums up as "3 changes routing,
    // refresh". "refresh_period" comes before "name" on purpose: the export test reads the first
    // key back to see that the order was kept, and sorted keys would put "name" first.
    Json wiki = logEntry("2026-03-14T07:00:00Z", "INFO", "ROUTE_EDITED", 4, "Wiki", "services",
                         "demo@quorvane.example");
    wiki["changes"] = {{"refresh_period", {{"old", "Off"}, {"new", "1h"}}},
                       {"name", {{"old", "W"}, {"new", "Wiki"}}},
                       {"start_on_boot", {{"old", false}, {"new", true}}}};
    wiki["impacted_features"] = {"routing", "refresh"};
    // This entry carries an error but no changes or features, so its last tested column shows "-"
    // and its details have an Errors section.
    Json backup = logEntry("2026-03-14T09:00:00Z", "ERROR", "ROUTE_FAILED", 2, "Backup", "services",
                           "system");
    backup["error"] = "Exit node did not answer";
    // The positions matter as well as the contents: tests reach Backup as index 1, both in the
    // engine's state and in the key "log-1-details". The order is neither oldest nor newest first,
    // so a table that merely kept it would fail the sort checks.
    return Json::array({logEntry("2026-03-14T08:00:00Z", "INFO", "ROUTE_CREATED", 1, "Office",
                                 "access", "ops@quorvane.example"),
                        backup,
                        logEntry("2026-03-13T09:00:00+02:00", "WARNING", "ROUTE_RECONNECTING", 3,
                                 "Git", "access", "ops@quorvane.example"),
                        wiki});
}

// Links the simulated service and fills its action log, but leaves opening the screen to each
// test. A test can therefore change the entries between SetUp() and open() and have the first load
// meet them.
class ActionLogTab : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        link();
        engine->state().actionLogs = fourEntries();
    }
    // Shows the tab and settles, so the load started by the screen has been handled before the
    // test reads the table.
    ActionLogTable* open() {
        auto* screen =
            show(new ActionLogTable(get<LogsProvider>(), get<WebAuthenticationProvider>()),
                 QSize(1200, 720));
        settle();
        return screen;
    }
    // The route names down the table.
    QStringList routes(ActionLogTable* screen) {
        // Column 2 holds more than the name, so the text is cut at the first space. Route names in
        // the samples must therefore be single words.
        QStringList out;
        QVTable* table = screen->table();
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->displayedText(r, 2).section(' ', 0, 0);
        return out;
    }
};

TEST_F(ActionLogTab, LoadsNewestFirstWithTotals) {
    auto* screen = open();
    EXPECT_EQ(count("get_action_log"), 1);
    EXPECT_EQ(count("get_action_log_file_path"), 1);
    EXPECT_EQ(routes(screen), (QStringList{"Backup", "Office", "Wiki", "Git"}));
    EXPECT_EQ(screen->table()->displayedText(3, 0), "2026-03-13 07:00:00"); // the offset in UTC
    auto* chip = find<QVChip>("sortChip");
    EXPECT_EQ(chip->text(), "Sorted by Timestamp");
    EXPECT_EQ(chip->params().trailingIcon, MaterialIcon::arrowDownward);
    // The total counts the four samples; the error is Backup and the warning is Git, while the two
    // INFO entries have no counter of their own.
    EXPECT_EQ(textOf("actionLogTotal"), "Total: 4");
    EXPECT_EQ(textOf("actionLogErrors"), "Errors: 1");
    EXPECT_EQ(textOf("actionLogWarnings"), "Warnings: 1");
    EXPECT_TRUE(find("exportLogsButton")->isEnabled());
    EXPECT_EQ(textOf("logFolderPath"), "/var/log/quorvaned/actions");
    // Row 2 is Wiki, which is last in the service's order but third by time.
    EXPECT_EQ(screen->table()->displayedText(2, 7), "3 changes routing, refresh");
    EXPECT_EQ(screen->table()->displayedText(0, 7), "-");
}

// Runs one sequence of clicks on a single screen, so each step starts from the sort the step
// before left behind.
TEST_F(ActionLogTab, HeadingsSortAndTheChipResets) {
    auto* screen = open();
    QVTable* table = screen->table();
    struct Step {
        int heading; // -1: the chip's cross
        QStringList order;
        const char* chip;
        char16_t arrow;
    };
    // A second click on the same heading turns the direction, and a newly chosen heading starts
    // upward, except Timestamp, which starts with the newest. Entries that tie on the key keep the
    // newest first in both directions: by Mode, Office stays ahead of Git and Backup ahead of Wiki
    // whether "access" or "services" leads. Adding or moving a step changes what the following
    // ones start from.
    const Step steps[] = {
        {3, {"Office", "Git", "Backup", "Wiki"}, "Sorted by Mode", MaterialIcon::arrowUpward},
        {3, {"Backup", "Wiki", "Office", "Git"}, "Sorted by Mode", MaterialIcon::arrowDownward},
        {0,
         {"Backup", "Office", "Wiki", "Git"},
         "Sorted by Timestamp",
         MaterialIcon::arrowDownward},
        {1, {"Office", "Wiki", "Backup", "Git"}, "Sorted by Action", MaterialIcon::arrowUpward},
        {4, {"Wiki", "Office", "Git", "Backup"}, "Sorted by User", MaterialIcon::arrowUpward},
        {2, {"Backup", "Git", "Office", "Wiki"}, "Sorted by Route", MaterialIcon::arrowUpward},
        {-1,
         {"Backup", "Office", "Wiki", "Git"},
         "Sorted by Timestamp",
         MaterialIcon::arrowDownward},
    };
    for (const Step& s : steps) {
        if (s.heading >= 0)
            click(table->headerCell(s.heading));
        else
            click("sortChipReset");
        settle();
        EXPECT_EQ(routes(screen), s.order) << s.chip;
        EXPECT_EQ(find<QVChip>("sortChip")->text(), s.chip);
        EXPECT_EQ(find<QVChip>("sortChip")->params().trailingIcon, s.arrow) << s.chip;
    }
    // A column without a sort key does nothing.
    click(table->headerCell(6));
    // The last step reset the sort, so an unchanged chip here means the click on column 6 was
    // ignored.
    EXPECT_EQ(find<QVChip>("sortChip")->text(), "Sorted by Timestamp");
}

// One entry with an action the app doesn't know fails the load as a whole: the other three are not
// shown, and neither are totals. The error text has to name the offending action so that the entry
// can be found.
TEST_F(ActionLogTab, AnUnknownActionFailsTheLoadUntilRetried) {
    engine->state().actionLogs[1]["action"] = "ROUTE_TELEPORTED";
    open();
    EXPECT_TRUE(has("retryButton"));
    EXPECT_TRUE(textOf("loadErrorText").contains("ROUTE_TELEPORTED")) << textOf("loadErrorText");
    EXPECT_TRUE(visibleTexts().contains("Error loading logs"));
    EXPECT_TRUE(visibleTexts().contains(
        "The audit log file appears to be corrupted. Please check the file format."));
    EXPECT_FALSE(has("actionLogTotal"));
    EXPECT_FALSE(find("exportLogsButton")->isEnabled());

    // Restoring the samples changes the service only; the screen recovers when Retry asks again.
    engine->state().actionLogs = fourEntries();
    click("retryButton");
    EXPECT_TRUE(has("actionLogTable"));
    EXPECT_EQ(textOf("actionLogTotal"), "Total: 4");
}

// An empty array is a successful load, so the tab shows its empty title instead of the error
// state, and the export stays disabled because there is nothing to write.
TEST_F(ActionLogTab, AnEmptyLogHasNoTotalsAndNoExport) {
    engine->state().actionLogs = Json::array();
    open();
    EXPECT_EQ(textOf("emptyTitle"), "No logs found");
    EXPECT_FALSE(has("actionLogTotal"));
    EXPECT_FALSE(has("actionLogTable"));
    EXPECT_FALSE(find("exportLogsButton")->isEnabled());
}

TEST_F(ActionLogTab, FolderChange) {
    open();
    const QString start = QStringLiteral("/var/log/quorvaned/actions");
    struct Case {
        const char* typed;
        const char* sent; // nullptr: nothing goes to the service
        const char* notice;
    };
    // The accepted folder must stay last, since the loop expects the dialog to show the starting
    // folder each time it opens. The unchanged and blank inputs close without a notice, while the
    // three refused ones give their reason without reaching the service. The last is trimmed
    // before it is sent: "  /var/log/q2  " goes out as "/var/log/q2".
    const Case cases[] = {
        {"/var/log/quorvaned/actions", nullptr, ""},
        {"   ", nullptr, ""},
        {"relative/path", nullptr, "Failed to update: The folder must be an absolute path."},
        {"/var/log/../../etc", nullptr,
         "Failed to update: The folder path must not contain \"..\"."},
        {"/var/log/q\x01", nullptr,
         "Failed to update: The folder path contains a control character."},
        {"  /var/log/q2  ", "/var/log/q2", "Log path updated to: /var/log/q2"},
    };
    for (const Case& c : cases) {
        // Taken anew in each round, so the checks below measure what this save caused: no reload
        // for a refused or unchanged folder, exactly one for an accepted one.
        const int loads = count("get_action_log");
        click("changeLogPathButton");
        ASSERT_TRUE(has("logFolderDialog")) << c.typed;
        EXPECT_EQ(textOf("logFolderCurrent"), "Current: " + start);
        EXPECT_TRUE(find("logFolderField")->hasFocus());
        // Set as a paste would: a control character cannot be typed.
        find<QLineEdit>("logFolderField")->setText(QString::fromUtf8(c.typed));
        click("logFolderSave");
        EXPECT_FALSE(has("logFolderDialog"));
        // The list covers the whole test, not just this round. It can hold a single request in the
        // last case because none of the earlier ones sent anything.
        const auto sent = this->sent("set_action_log_file_path");
        if (c.sent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], (Json{{"actionLogFilePath", c.sent}}));
            EXPECT_EQ(count("get_action_log"), loads + 1);
            EXPECT_EQ(textOf("logFolderPath"), c.sent);
        } else {
            EXPECT_TRUE(sent.empty()) << c.typed;
            EXPECT_EQ(count("get_action_log"), loads);
        }
        EXPECT_EQ(lastNotice(), c.notice) << c.typed;
        // Clears the notice so that the next round cannot pass or fail on a message left by this
        // one.
        QVNoticeBar::of(window())->hideNotice();
    }

    // Cancel sends nothing; a refusal by the service keeps the folder.
    click("changeLogPathButton");
    replaceText("logFolderField", "/elsewhere");
    click("logFolderCancel");
    // The trailing 1 limits the failure to a single call. It is set after Cancel, so it meets the
    // save of "/root/logs".
    engine->failWith("set_action_log_file_path", "sdk",
                     Json{{"code", 3020}, {"message", "Permission denied"}}, 1);
    click("changeLogPathButton");
    replaceText("logFolderField", "/root/logs");
    click("logFolderSave");
    // The two requests are the accepted "/var/log/q2" and the refused "/root/logs"; the cancelled
    // "/elsewhere" would have made a third.
    EXPECT_EQ(sent("set_action_log_file_path").size(), 2u);
    EXPECT_TRUE(lastNotice().startsWith("Failed to update: ")) << lastNotice();
    EXPECT_TRUE(lastNotice().contains("Permission denied")) << lastNotice();
    EXPECT_EQ(textOf("logFolderPath"), "/var/log/q2");
}

TEST_F(ActionLogTab, ExportHandsTheLoadedOrderToTheSink) {
    // Stands in for the file the user would save. The installed sink writes to this vector by
    // reference, so it must outlive the exports that use that sink.
    std::vector<qv::shell_ports::ExportDocument> saved;
    qv::shell_ports::install(qv::shell_ports::Documents{
        [&](qv::shell_ports::ExportDocument doc) -> QCoro::Task<std::optional<QString>> {
            saved.push_back(doc);
            co_return QStringLiteral("/tmp/x.json");
        }});
    open();
    click(find("exportLogsButton"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].fileName, "action_logs_2026-03-14.json");
    const Json doc = json::parse(saved[0].content.toStdString());
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[0]["route"]["name"], "Office"); // the service's order, not the table's
    // Checks that key order survives the export, as sorted keys would give "name" here.
    EXPECT_EQ(doc[3]["changes"].begin().key(), "refresh_period");
    EXPECT_TRUE(saved[0].content.startsWith("[\n  {\n    \"timestamp\": "));
    // A successful export raises no notice, even though the sink returned a path.
    EXPECT_EQ(lastNotice(), "");

    // A write that fails says so.
    qv::shell_ports::install(qv::shell_ports::Documents{
        [](qv::shell_ports::ExportDocument) -> QCoro::Task<std::optional<QString>> {
            // The co_return after the throw is never reached, but it makes the lambda a coroutine.
            // The exception is then kept in the task and comes out where the export awaits it,
            // instead of leaving the call to the sink directly.
            throw std::runtime_error("No space left on device");
            co_return std::nullopt;
        }});
    click(find("exportLogsButton"));
    EXPECT_EQ(lastNotice(), "Export failed: No space left on device");
}

// The number in "log-1-details" is the entry's place in the service's answer, not its row: Backup
// is index 1 there but row 0 in the table.
TEST_F(ActionLogTab, DetailsOfAnEntry) {
    open();
    // The row of "Backup" (the second entry the service sent) carries its key.
    click("log-1-details");
    ASSERT_TRUE(has("logDetailsModal"));
    EXPECT_EQ(textOf("logDetailsTitle"), "Log Details - Backup");
    QStringList sections;
    for (QLabel* l : window()->findChildren<QLabel*>("logDetailsSection"))
        sections << l->text();
    // The list is exact, so it also proves that an entry without changes gets no section for them.
    EXPECT_EQ(sections, (QStringList{"General", "Route Params", "Errors"}));
    EXPECT_EQ(textOf("logErrorText"), "Exit node did not answer");
    EXPECT_FALSE(has("detail-Destination Filter")); // a services entry
    click("logDetailsClose");
    EXPECT_FALSE(has("logDetailsModal"));
}

TEST_F(ActionLogTab, EveryDetailLabelIsWholeInGerman) {
    // The longest German labels ("Aktualisierungszeitraum:") are wider than the label column.
    LocaleSettings::instance().setLocaleRaw(u"de");
    // Opened after the locale is set, so the screen and its dialogs are built with the German
    // texts.
    open();
    // Going through the four samples covers both connection modes and entries with and without
    // changes or an error, which differ in the labels they show.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        click(QStringLiteral("log-%1-details").arg(i));
        ASSERT_TRUE(has("logDetailsModal"));
        int labels = 0;
        for (QLabel* l : find<QWidget>("logDetailsModal")->findChildren<QLabel*>()) {
            // Labels are told from values by their closing colon; hidden ones are skipped because
            // their width says nothing about what the user sees.
            if (!l->isVisible() || !l->text().endsWith(QLatin1Char(':')))
                continue;
            ++labels;
            // A label narrower than its size hint would be cut off on screen.
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
        // Guards the loop itself: if the colon filter matched nothing, the width check would never
        // run and the test would pass empty.
        EXPECT_GT(labels, 5);
        click("logDetailsClose");
    }
}

} // namespace
