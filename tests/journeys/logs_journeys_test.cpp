// The service's log, the bug report and the audit logs as a user meets them: the viewer from the
// user menu, its copy, reload and mail link; the report e-mail with today's log files, and no mail
// client; the action log's order and details, the traffic log's periods and custom range.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimeEdit>

#include "app/components/qv_chip.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_tab_bar.h"
#include "app/components/qv_table.h"
#include "app/desktop/log_rotation.h"
#include "app/screens/logs/audit_logs_dialog.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "app/screens/logs/report_bug_dialog.h"
#include "app/utils/traffic_log_text.h"

namespace {

using namespace std::chrono_literals;

// Drives the program's window through its log screens and checks two things after each step: what
// the window shows, and which requests reached the service. Each test starts the service with a
// scenario, then the program, and works controls by their object names. The fixture's journal
// holds the requests; a test notes its size before a step and passes that mark on, so that only
// later requests count. Delays run on the fixture's clock, which the test moves forward itself.
// Helpers that assert leave only themselves on a failure, which is why many calls are wrapped in
// ASSERT_NO_FATAL_FAILURE.
class LogsJourney : public qvtest::JourneyTest {
protected:
    // The log folder is set on LogRotation itself, not on an object of the test, so a folder set
    // by one test would still hold for the next one in the same process.
    void TearDown() override {
        LogRotation::setLogDirectory({});
        JourneyTest::TearDown();
    }
    // Returns once the dialog is there, which can be before the log has come: a test may hold
    // get_log first and look at the loading view.
    void openLogs() {
        ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
        click(QStringLiteral("QVTopbar.user"));
        click(QStringLiteral("QVTopbarMenu.reportBug"));
        ASSERT_TRUE(find(QStringLiteral("logViewerDialog")));
    }
    // Null when the view is absent, as during loading or after an error, so a test asserts that it
    // is there before reading its text.
    QPlainTextEdit* logView() {
        return qobject_cast<QPlainTextEdit*>(find(QStringLiteral("logView")));
    }
    // The scroll to the end runs on the virtual clock once the log is shown.
    bool scrolledToEnd() {
        // 50 ms past the delay and the scroll together, so the movement has ended when the bar is
        // read.
        clock.advance(LogViewerDialog::kScrollDelay + LogViewerDialog::kScrollDuration + 50ms);
        QScrollBar* bar = logView() ? logView()->verticalScrollBar() : nullptr;
        // A maximum above 0 proves that the log is longer than the view. Without it, a short log
        // with value 0 and maximum 0 would pass although nothing had scrolled.
        return bar && bar->maximum() > 0 && bar->value() == bar->maximum();
    }
    // The button shows a check mark for a while after a copy. The result is also false when the
    // button is missing.
    bool copiedMark() {
        auto* copy = qobject_cast<QVIconButton*>(find(QStringLiteral("logCopyButton")));
        return copy && copy->glyph() == MaterialIcon::check;
    }
    // The mail client stand-in answers with this exit code.
    void mailClientExits(int code) {
        // Rewriting the script in place keeps the permissions of an existing file. The new script
        // does nothing but exit, so runs after this leave no record; read the record of earlier
        // runs first. The file is closed, and so fully written, when the function returns.
        QFile script(dir.file(QStringLiteral("bin/xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nexit " + QByteArray::number(code) + "\n");
    }
    // Opens the dialog by a direct call instead of through the menu, so the main page must be up
    // first.
    void openAuditLogs() {
        ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
        showAuditLogDialog(window.get());
        ASSERT_TRUE(find(QStringLiteral("auditLogsScreen")));
    }
    // Without a point the click goes to the middle of the widget. A null QPoint is (0, 0), so the
    // exact top left corner cannot be asked for.
    void press(QWidget* w, QPoint at = {}) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
        qvtest::pumpEvents();
        clock.settle();
    }
    // The route names down the action log.
    QStringList routes() {
        auto* table = qobject_cast<QVTable*>(find(QStringLiteral("actionLogTable")));
        QStringList out;
        // Column 2 holds more than the name, so only the text before the first space is kept.
        // Without a table the list stays empty, which equals none of the expected orders and lets
        // a wait go on.
        for (int r = 0; table && r < table->rowCount(); ++r)
            out << table->displayedText(r, 2).section(QLatin1Char(' '), 0, 0);
        return out;
    }
    QString sortChip() {
        auto* chip = qobject_cast<QVChip*>(find(QStringLiteral("sortChip")));
        return chip ? chip->text() : QString();
    }
    // Picks a day, then a time, for a row of the date-range dialog.
    void pickDate(const char* row, QDate day, QTime time) {
        // One click on the row leads through both pickers: OK in the calendar brings up the time,
        // and OK there ends the choice.
        click(QString::fromLatin1(row));
        auto* calendar = qobject_cast<QCalendarWidget*>(find(QStringLiteral("datePickerCalendar")));
        ASSERT_TRUE(calendar);
        calendar->setSelectedDate(day);
        click(QStringLiteral("datePickerOk"));
        auto* edit = qobject_cast<QTimeEdit*>(find(QStringLiteral("timePickerEdit")));
        ASSERT_TRUE(edit);
        edit->setTime(time);
        click(QStringLiteral("timePickerOk"));
    }
    // Changes the shown tab's log folder as the user does: a relative path is refused before
    // anything is sent; an absolute one is stored, the log read again and a green bar says so.
    void changeFolder(const char* store, const char* read, const QString& folder) {
        // The dialog closes for a refused path as well, since the refusal is shown in the notice
        // bar; so one helper serves both rounds.
        const auto typeFolder = [&](const QString& text) {
            click(QStringLiteral("changeLogPathButton"));
            auto* field = qobject_cast<QLineEdit*>(find(QStringLiteral("logFolderField")));
            ASSERT_TRUE(field);
            field->setText(text);
            click(QStringLiteral("logFolderSave"));
            EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("logFolderDialog")); }));
        };
        std::size_t mark = journal.size();
        ASSERT_NO_FATAL_FAILURE(typeFolder(QStringLiteral("relative/logs")));
        EXPECT_TRUE(waitUntil([&] { return bar() && bar()->isShowing(); }));
        EXPECT_EQ(bar()->message(), "Failed to update: The folder must be an absolute path.");
        // Checked only after the bar has told of the refusal. Earlier, a missing request could
        // just mean that it had not been sent yet.
        EXPECT_FALSE(received(store, mark));

        mark = journal.size();
        ASSERT_NO_FATAL_FAILURE(typeFolder(folder));
        // The read comes after the store, so once it has arrived the number of store requests can
        // be checked.
        ASSERT_TRUE(waitUntil([&] { return received(read, mark); }));
        ASSERT_EQ(sent(store, mark).size(), 1u);
        // Searches the whole request as text, so the helper need not know under which key each of
        // the two store requests carries the folder. This works for paths without characters that
        // JSON escapes, such as quotes or backslashes.
        EXPECT_EQ(sent(store, mark)[0].dump().find(folder.toStdString()) != std::string::npos,
                  true);
        // Waits for the text and not just for a bar, because the bar of the refusal may still be
        // showing.
        EXPECT_TRUE(waitUntil([&] {
            return bar()->message() == QStringLiteral("Log path updated to: ") + folder;
        })) << bar()->message().toStdString();
        // Compares green with red instead of naming a shade, so the theme's exact colour may
        // change.
        EXPECT_EQ(bar()->background().green() > bar()->background().red(), true);
        EXPECT_TRUE(waitForText(QStringLiteral("logFolderPath"), folder));
    }
    // Exports the shown log through the save dialog, saved under the offered name in the folder;
    // the JSON written.
    Json exportTo(const char* button, const QString& folder) {
        // Qt's own dialog, whatever the desktop offers.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        // Offered once the log has loaded, as the user sees it.
        const QString name = QString::fromLatin1(button);
        EXPECT_TRUE(waitUntil([&] { return find(name) && find(name)->isEnabled(); })) << button;
        click(name);
        QFileDialog* dialog = nullptr;
        // The assignment inside the condition is meant: the wait ends when a dialog is found and
        // leaves the pointer for the lines below.
        EXPECT_TRUE(waitUntil([&] { return (dialog = window->findChild<QFileDialog*>()); }));
        if (!dialog)
            return {};
        dialog->setDirectory(folder);
        // Taken after the folder is set, so the offered name is resolved in that folder. An empty
        // selection gives an empty string, which the next check reports.
        const QString file = dialog->selectedFiles().value(0);
        EXPECT_TRUE(file.startsWith(folder + QLatin1Char('/'))) << file.toStdString();
        // The slot is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // as Save does
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(file); })) << file.toStdString();
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            return {};
        // Parsing without exceptions turns broken text into a discarded value, which is neither an
        // array nor an object, so the callers' type checks fail on it.
        return Json::parse(written.readAll().toStdString(), nullptr, false);
    }
    QVNoticeBar* bar() const { return window ? QVNoticeBar::of(window.get()) : nullptr; }
    // Asks for the button's own inactive state; a test can still click the button then, to show
    // that nothing happens.
    bool applyOffered() {
        auto* apply = qobject_cast<QVButton*>(find(QStringLiteral("applyButton")));
        return apply && !apply->isInactive();
    }
};

TEST_F(LogsJourney, ReadTheLogCopyItReloadItAndMailIt) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    // Held before the dialog opens, or the answer could arrive before the loading view is looked
    // at.
    command("hold get_log");
    openLogs();
    EXPECT_TRUE(waitForText(QStringLiteral("logLoadingView"), QStringLiteral("Loading")));
    EXPECT_FALSE(has(QStringLiteral("logSendEmailButton")));
    command("release get_log");
    ASSERT_TRUE(find(QStringLiteral("logView")));
    // Kept as the reference for both the clipboard and the text shown during the reload.
    const QString log = logView()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("route manager: chain built")))
        << log.left(200).toStdString();
    EXPECT_TRUE(scrolledToEnd());
    qvjourney::shot(window.get(), QStringLiteral("j14_log"));

    click(QStringLiteral("logCopyButton"));
    EXPECT_TRUE(copiedMark());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    clock.advance(LogViewerDialog::kCopiedFor);
    EXPECT_TRUE(waitUntil([&] { return !copiedMark(); }));

    // A reload keeps the text until the new one has come.
    const std::size_t mark = journal.size();
    command("hold get_log");
    click(QStringLiteral("logReloadButton"));
    // The request has arrived but its answer is held, so the checks that follow see the window in
    // the middle of the reload.
    ASSERT_TRUE(waitUntil([&] { return received("get_log", mark); }));
    EXPECT_TRUE(has(QStringLiteral("logView")));
    EXPECT_EQ(logView()->toPlainText(), log);
    command("release get_log");
    EXPECT_TRUE(waitUntil([&] { return sent("get_log", mark).size() == 1; }));

    click(QStringLiteral("logSendEmailButton"));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }));
    const QUrl mail(links.back());
    EXPECT_EQ(mail.scheme(), "mailto");
    // The query is taken fully encoded and decoded once, so line breaks in the body, encoded as
    // %0A, can be compared as plain text.
    const QString query = QUrl::fromPercentEncoding(mail.query(QUrl::FullyEncoded).toUtf8());
    EXPECT_TRUE(query.startsWith(QStringLiteral("subject=Report bug from ZEBN&body=")))
        << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("Environment: linux\n"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("Quorvane ZEBN version: ") +
                               QString::fromLatin1(Config::APP_VERSION)))
        << query.toStdString();
}

TEST_F(LogsJourney, AServiceLogErrorShowsTheErrorView) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    // Set before the dialog opens so that its first request already fails; the message given here
    // must turn up in the error text.
    command(R"(fail get_log sdk {"code":1010,"message":"the log file is locked"})");
    openLogs();
    EXPECT_TRUE(waitForText(QStringLiteral("logErrorTitle"), QStringLiteral("Error")));
    EXPECT_TRUE(textOf(QStringLiteral("logErrorText")).contains("the log file is locked"))
        << textOf(QStringLiteral("logErrorText")).toStdString();
    EXPECT_FALSE(has(QStringLiteral("logReloadButton")));
    EXPECT_FALSE(has(QStringLiteral("logSendEmailButton")));
}

TEST_F(LogsJourney, TheReportMailsTodaysLogFilesOrSaysNoMailClientWasFound) {
    const QString logs = dir.file(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(logs));
    LogRotation::setLogDirectory(logs);
    // The file's day comes from the fixture's clock in local time: 5 March 2024 would give
    // zebn_05_03_2024.log.
    const QString day = clock.now().toLocalTime().date().toString(QStringLiteral("dd_MM_yyyy"));
    const QString today = logs + QStringLiteral("/zebn_") + day + QStringLiteral(".log");
    // Today's file and an old one lie side by side, so the report has to choose between them.
    for (const QString& name : {today, logs + QStringLiteral("/zebn_01_01_2020.log")}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a line\n");
    }
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));

    showReportBugDialog(window.get());
    click(QStringLiteral("reportSendEmail"));
    ASSERT_TRUE(waitUntil([&] { return !mailClientRuns().isEmpty(); }));
    // The body has lines of its own: the stand-in's whole record is the one run.
    QFile record(dir.file(QStringLiteral("mail.txt")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    const QString run = QString::fromUtf8(record.readAll()).trimmed();
    EXPECT_TRUE(run.startsWith(QStringLiteral("--subject Log File Report --body ")))
        << run.toStdString();
    // The space after the path makes sure that the whole file name matched and that another
    // argument follows.
    EXPECT_TRUE(run.contains(QStringLiteral(" --attach ") + today + QLatin1Char(' ')))
        << run.toStdString();
    EXPECT_FALSE(run.contains(QStringLiteral("01_01_2020"))) << run.toStdString();
    EXPECT_TRUE(run.endsWith(QString::fromLatin1(Config::SUPPORT_EMAIL))) << run.toStdString();
    EXPECT_FALSE(has(QStringLiteral("noEmailAppDialog")));

    // Any earlier run has been checked by now; from here the client fails with code 3, which must
    // bring up the dialog that was absent after the first run.
    mailClientExits(3);
    showReportBugDialog(window.get());
    click(QStringLiteral("reportSendEmail"));
    ASSERT_TRUE(find(QStringLiteral("noEmailAppDialog")));
    EXPECT_EQ(textOf(QStringLiteral("noEmailAppDialog")), "No Email App Found");
}

TEST_F(LogsJourney, TheActionLogSortsResetsShowsDetailsMovesItsFolderAndExports) {
    startService({QStringLiteral("action-logs")});
    startProgram();
    ASSERT_NO_FATAL_FAILURE(openAuditLogs());
    const QStringList newestFirst{"Backup", "Office", "Wiki", "Git"};
    ASSERT_TRUE(waitUntil([&] { return routes() == newestFirst; }))
        << routes().join(' ').toStdString();
    EXPECT_EQ(sortChip(), "Sorted by Timestamp");
    EXPECT_EQ(textOf(QStringLiteral("actionLogErrors")), "Errors: 1");
    qvjourney::shot(window.get(), QStringLiteral("j15_action_log"));

    auto* table = qobject_cast<QVTable*>(find(QStringLiteral("actionLogTable")));
    ASSERT_TRUE(table);
    struct Step {
        int heading; // -1: the chip's cross
        QStringList order;
        const char* chip;
    };
    // The steps build on each other. The first press on heading 3 puts Office and Git before
    // Backup and Wiki, and the second swaps the two groups. Inside a group the rows stay newest
    // first, so the second order is not the plain reverse of the first. The chip's cross then
    // brings back the order by time.
    const Step steps[] = {
        {3, {"Office", "Git", "Backup", "Wiki"}, "Sorted by Mode"},
        {3, {"Backup", "Wiki", "Office", "Git"}, "Sorted by Mode"},
        {1, {"Office", "Wiki", "Backup", "Git"}, "Sorted by Action"},
        {-1, newestFirst, "Sorted by Timestamp"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.chip);
        if (s.heading >= 0)
            press(table->headerCell(s.heading));
        else
            click(QStringLiteral("sortChipReset"));
        EXPECT_TRUE(waitUntil([&] { return routes() == s.order; }))
            << routes().join(' ').toStdString();
        EXPECT_EQ(sortChip(), s.chip);
    }

    // Office (an access entry) and Backup (a services entry) are the first two the service keeps.
    for (const auto& [row, title] : {std::pair{"log-0-details", "Log Details - Office"},
                                     std::pair{"log-1-details", "Log Details - Backup"}}) {
        // The number in the name follows the service's order, not the table's: log-0 is Office
        // although Backup is the top row.
        click(QString::fromLatin1(row));
        ASSERT_TRUE(find(QStringLiteral("logDetailsDialog")));
        EXPECT_EQ(textOf(QStringLiteral("logDetailsTitle")), title);
        EXPECT_TRUE(has(QStringLiteral("logDetailsSection"))) << title;
        click(QStringLiteral("logDetailsClose"));
        // The next round looks for the same names, so the first dialog has to be gone before it
        // starts.
        EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("logDetailsDialog")); }));
    }

    ASSERT_NO_FATAL_FAILURE(changeFolder("set_action_log_file_path", "get_action_log",
                                         dir.file(QStringLiteral("actions"))));
    const Json exported = exportTo("exportLogsButton", dir.path());
    ASSERT_TRUE(exported.is_array()) << exported.dump();
    ASSERT_EQ(exported.size(), 4u);
    // In the order the service keeps them, whatever the table's sort.
    EXPECT_EQ(exported[0]["route"]["name"], "Office");
    EXPECT_EQ(exported[1]["route"]["name"], "Backup");
}

TEST_F(LogsJourney, TheTrafficLogShowsItsRowsMovesItsFolderExportsAndAsksForItsPeriod) {
    // The service keeps the traffic of the last days of its own clock.
    clock.advance(qv::Millis(clock.now().msecsTo(QDateTime::currentDateTime())));
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    const std::size_t mark = journal.size();
    ASSERT_NO_FATAL_FAILURE(openAuditLogs());
    auto* tabs = qobject_cast<QVTabBar*>(find(QStringLiteral("auditLogsTabs")));
    ASSERT_TRUE(tabs);
    // The tabs are parts of one widget, so the click is aimed at the rectangle of the second one.
    press(tabs, tabs->tabRect(1).center());
    ASSERT_TRUE(find(QStringLiteral("trafficLogsScreen")));
    // The length in milliseconds of the period last asked for since the mark, or -1 when nothing
    // was asked, which matches no expected length.
    const auto span = [&](std::size_t from) {
        const auto asked = sent("get_traffic_logs", from);
        return asked.empty() ? std::int64_t(-1)
                             : asked.back()["timestampEnd"].get<std::int64_t>() -
                                   asked.back()["timestampStart"].get<std::int64_t>();
    };
    ASSERT_TRUE(waitUntil([&] { return received("get_traffic_logs", mark); }));
    // The first request covers one day: 24 * 3600 * 1000 = 86,400,000 ms.
    EXPECT_EQ(span(mark), 24 * 3600 * 1000);
    auto* table = qobject_cast<QVTable*>(find(QStringLiteral("trafficLogTable")));
    ASSERT_TRUE(table);
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() > 0; }));
    // Kept to check that the same number of rows is shown after the folder has moved and the log
    // was read again.
    const int rows = table->rowCount();

    click(QStringLiteral("traffic-7c1e0001-0000-4000-8000-000000001111-details"));
    ASSERT_TRUE(find(QStringLiteral("trafficRouteDetails")));
    click(QStringLiteral("trafficDetailsClose"));
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("trafficRouteDetails")); }));

    ASSERT_NO_FATAL_FAILURE(changeFolder("set_traffic_logs_folder", "get_traffic_logs",
                                         dir.file(QStringLiteral("traffic"))));
    ASSERT_TRUE(waitUntil([&] { return table->rowCount() == rows; }));
    const Json exported = exportTo("exportTrafficButton", dir.path());
    ASSERT_TRUE(exported.is_object()) << exported.dump();
    EXPECT_FALSE(exported["route_entries"].empty()) << exported.dump();

    // A fresh mark, so that the one-day requests above cannot answer for the new period.
    std::size_t step = journal.size();
    choose(QStringLiteral("periodBox"), traffic_log::periodLabel(TimePeriod::last1Hour));
    ASSERT_TRUE(waitUntil([&] { return received("get_traffic_logs", step); }));
    EXPECT_EQ(span(step), 3600 * 1000);

    // A custom range whose end is not after its start cannot be applied until it is.
    step = journal.size();
    choose(QStringLiteral("periodBox"), traffic_log::periodLabel(TimePeriod::custom));
    ASSERT_TRUE(find(QStringLiteral("customDateRangeModal")));
    EXPECT_TRUE(applyOffered());
    // Two days back, so both ends of the range lie in the past.
    const QDate day = clock.now().date().addDays(-2);
    ASSERT_NO_FATAL_FAILURE(pickDate("startDateRow", day, QTime(10, 0)));
    // The end, 9:00, is before the start, 10:00, on the same day.
    ASSERT_NO_FATAL_FAILURE(pickDate("endDateRow", day, QTime(9, 0)));
    EXPECT_TRUE(waitForText(QStringLiteral("rangeErrorText"),
                            QStringLiteral("End time must be after start time.")));
    EXPECT_FALSE(applyOffered());
    // Clicked although inactive: the dialog must stay and no request may go out. As the mark was
    // taken before the custom period was chosen, this also shows that the choice alone sends
    // nothing.
    click(QStringLiteral("applyButton"));
    EXPECT_TRUE(has(QStringLiteral("customDateRangeModal")));
    EXPECT_FALSE(received("get_traffic_logs", step));

    ASSERT_NO_FATAL_FAILURE(pickDate("endDateRow", day, QTime(11, 30)));
    EXPECT_TRUE(applyOffered());
    click(QStringLiteral("applyButton"));
    ASSERT_TRUE(waitUntil([&] { return received("get_traffic_logs", step); }));
    // From 10:00 to 11:30 is 90 minutes, or 5,400,000 ms, so the request carries the corrected end
    // and not the refused one.
    EXPECT_EQ(span(step), 90 * 60 * 1000);
    EXPECT_FALSE(has(QStringLiteral("customDateRangeModal")));
}

} // namespace
