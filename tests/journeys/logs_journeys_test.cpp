// The service's log and the bug report as a user meets them: the viewer from the user menu, its
// copy, reload and mail link; the report e-mail with today's log files, and no mail client.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/desktop/log_rotation.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "app/screens/logs/report_bug_dialog.h"

namespace {

using namespace std::chrono_literals;

class LogsJourney : public qvtest::JourneyTest {
protected:
    void TearDown() override {
        LogRotation::setLogDirectory({});
        JourneyTest::TearDown();
    }
    void openLogs() {
        ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
        click(QStringLiteral("QVTopbar.user"));
        click(QStringLiteral("QVTopbarMenu.reportBug"));
        ASSERT_TRUE(find(QStringLiteral("logViewerDialog")));
    }
    QPlainTextEdit* logView() {
        return qobject_cast<QPlainTextEdit*>(find(QStringLiteral("logView")));
    }
    // The scroll to the end runs on the virtual clock once the log is shown.
    bool scrolledToEnd() {
        clock.advance(LogsDialogContent::kScrollDelay + LogsDialogContent::kScrollDuration + 50ms);
        QScrollBar* bar = logView() ? logView()->verticalScrollBar() : nullptr;
        return bar && bar->maximum() > 0 && bar->value() == bar->maximum();
    }
    bool copiedMark() {
        auto* copy = qobject_cast<QVIconButton*>(find(QStringLiteral("logCopyButton")));
        return copy && copy->glyph() == MaterialIcon::check;
    }
    // The mail client stand-in answers with this exit code.
    void mailClientExits(int code) {
        QFile script(dir.file(QStringLiteral("bin/xdg-email")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nexit " + QByteArray::number(code) + "\n");
    }
};

TEST_F(LogsJourney, ReadTheLogCopyItReloadItAndMailIt) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    command("hold get_log");
    openLogs();
    EXPECT_TRUE(waitForText(QStringLiteral("logLoadingView"), QStringLiteral("Loading")));
    EXPECT_FALSE(has(QStringLiteral("logSendEmailButton")));
    command("release get_log");
    ASSERT_TRUE(find(QStringLiteral("logView")));
    const QString log = logView()->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("route manager: chain built")))
        << log.left(200).toStdString();
    EXPECT_TRUE(scrolledToEnd());
    qvjourney::shot(window.get(), QStringLiteral("j14_log"));

    click(QStringLiteral("logCopyButton"));
    EXPECT_TRUE(copiedMark());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), log);
    clock.advance(LogsDialogContent::kCopiedFor);
    EXPECT_TRUE(waitUntil([&] { return !copiedMark(); }));

    // A reload keeps the text until the new one has come.
    const std::size_t mark = journal.size();
    command("hold get_log");
    click(QStringLiteral("logReloadButton"));
    ASSERT_TRUE(waitUntil([&] { return received("get_log", mark); }));
    EXPECT_TRUE(has(QStringLiteral("logView")));
    EXPECT_EQ(logView()->toPlainText(), log);
    command("release get_log");
    EXPECT_TRUE(waitUntil([&] { return sent("get_log", mark).size() == 1; }));

    click(QStringLiteral("logSendEmailButton"));
    ASSERT_TRUE(waitUntil([&] { return !links.isEmpty(); }));
    const QUrl mail(links.back());
    EXPECT_EQ(mail.scheme(), "mailto");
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
    const QString day = clock.now().toLocalTime().date().toString(QStringLiteral("dd_MM_yyyy"));
    const QString today = logs + QStringLiteral("/zebn_") + day + QStringLiteral(".log");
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
    EXPECT_TRUE(run.contains(QStringLiteral(" --attach ") + today + QLatin1Char(' ')))
        << run.toStdString();
    EXPECT_FALSE(run.contains(QStringLiteral("01_01_2020"))) << run.toStdString();
    EXPECT_TRUE(run.endsWith(QString::fromLatin1(Config::SUPPORT_EMAIL))) << run.toStdString();
    EXPECT_FALSE(has(QStringLiteral("noEmailAppDialog")));

    mailClientExits(3);
    showReportBugDialog(window.get());
    click(QStringLiteral("reportSendEmail"));
    ASSERT_TRUE(find(QStringLiteral("noEmailAppDialog")));
    EXPECT_EQ(textOf(QStringLiteral("noEmailAppDialog")), "No Email App Found");
}

} // namespace
