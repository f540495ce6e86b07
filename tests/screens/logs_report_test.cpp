// The report dialog: "Send Email" hands today's log files to the mail client through xdg-email
// (here a stand-in on PATH that records its arguments), "No Email App Found" when it fails, and
// nothing at all without a file of today.
#include <QDir>
#include <QFile>

#include "app/desktop/log_rotation.h"
#include "app/screens/logs/report_bug_dialog.h"
#include "app/utils/mail_hand_off.h"
#include "app/utils/support_mail.h"
#include "config/config.h"
#include "runtime/scheduler.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

// Runs the report dialog against a real child process: SetUp puts a script named xdg-email first
// on PATH, and the tests read back the arguments it recorded. The script learns where to write and
// which status to exit with from QV_MAIL_RECORD and QV_MAIL_EXIT, so a test changes the outcome by
// setting the environment before it sends.
class ReportBug : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(dir.file("bin")));
        ASSERT_TRUE(QDir().mkpath(logs()));
        const QString standIn = dir.file("bin/xdg-email");
        QFile script(standIn);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument ends in a NUL, so spaces and line breaks inside one survive. The list is
        // written to a .part file and then renamed, so once the record exists it is complete.
        script.write("#!/bin/sh\n"
                     "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QV_MAIL_RECORD.part\"\n"
                     "mv \"$QV_MAIL_RECORD.part\" \"$QV_MAIL_RECORD\"\n"
                     "exit \"${QV_MAIL_EXIT:-0}\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", dir.file("bin").toUtf8() + ":" + savedPath_);
        qputenv("QV_MAIL_RECORD", record().toUtf8());
        qputenv("QV_MAIL_EXIT", "0");
        LogRotation::setLogDirectory(logs());
        mail_ = std::make_unique<qv::shell_ports::ScopedPort<qv::shell_ports::Mail>>(
            qv::shell_ports::Mail{xdgEmailHandOff});
        link();
        show(new QWidget);
    }
    void TearDown() override {
        // The port goes first, while the log directory, the environment and the base fixture it
        // was set up with are still in place.
        mail_.reset();
        LogRotation::setLogDirectory(QString());
        qputenv("PATH", savedPath_);
        qunsetenv("QV_MAIL_RECORD");
        qunsetenv("QV_MAIL_EXIT");
        ScreenTest::TearDown();
    }

    QString logs() const { return dir.file("appdata"); }
    QString record() const { return dir.file("xdg-email.args"); }
    // The day comes from the scheduler's clock, in local time. Going back is calendar arithmetic:
    // 1 day back from the first of a month is the last day of the month before.
    static QString dated(const char* prefix, int daysBack) {
        const QDate day = qv::scheduler().now().toLocalTime().date().addDays(-daysBack);
        return QLatin1String(prefix) + day.toString("dd_MM_yyyy") + QStringLiteral(".log");
    }
    void file(const QString& name) {
        QFile f(logs() + QStringLiteral("/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name;
        f.write("[info] a line\n");
    }
    // Returns once the dialog has closed, which does not wait for the mail client; callers wait
    // for the record, the failure dialog or a log line.
    void sendReport() {
        showReportBugDialog(window());
        settle();
        ASSERT_TRUE(has("reportBugDialog"));
        click("reportSendEmail");
        EXPECT_FALSE(has("reportBugDialog"));
    }
    // Empty when nothing was recorded. Two arguments "a" and "b" are stored as a, NUL, b, NUL and
    // split into "a", "b" and an empty last piece, which is dropped.
    QStringList recordedArguments() {
        QFile f(record());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const QByteArray& a : f.readAll().split('\0'))
            out << QString::fromUtf8(a);
        out.removeLast(); // after the last terminator
        return out;
    }

    QByteArray savedPath_;
    std::unique_ptr<qv::shell_ports::ScopedPort<qv::shell_ports::Mail>> mail_;
};

TEST_F(ReportBug, OnlyTodaysRegularFileIsAttached) {
    file(dated("app_", 0));
    file(dated("app_", 1));
    file(dated("my app_", 0));
    ASSERT_TRUE(QDir().mkpath(logs() + QStringLiteral("/") + dated("folder_", 0)));
    // The link's name carries today's date but it points at yesterday's file, so the name alone
    // does not get it attached.
    ASSERT_TRUE(QFile::link(logs() + QStringLiteral("/") + dated("app_", 1),
                            logs() + QStringLiteral("/") + dated("link_", 0)));

    sendReport();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(record()); }));
    EXPECT_EQ(
        recordedArguments(),
        (QStringList{"--subject", "Log File Report", "--body",
                     support_mail::reportBody("linux", Config::APP_VERSION), "--attach",
                     QDir(logs()).absoluteFilePath(dated("app_", 0)), Config::SUPPORT_EMAIL}));
    settle();
    EXPECT_FALSE(has("noEmailAppDialog"));
}

TEST_F(ReportBug, AFailedHandOffSaysNoEmailAppFound) {
    file(dated("app_", 0));
    qputenv("QV_MAIL_EXIT", "3");
    sendReport();
    ASSERT_TRUE(waitUntil([&] { return has("noEmailAppDialog"); }));
    EXPECT_EQ(textOf("noEmailAppDialog"), "No Email App Found");
    EXPECT_EQ(textOf("noEmailAppDialogText"), "We couldnt find any email app on your device. "
                                              "Please install an email client to send the report.");
    click("noEmailAppOk");
    // It must be gone before the second send, or the wait below would be met by this first dialog.
    EXPECT_FALSE(has("noEmailAppDialog"));

    // No mail client at all.
    qputenv("PATH", dir.file("nowhere").toUtf8());
    sendReport();
    EXPECT_TRUE(waitUntil([&] { return has("noEmailAppDialog"); }));
}

TEST_F(ReportBug, WithoutAFileOfTodayNothingHappens) {
    file(dated("app_", 1));
    sendReport();
    // A record that never comes cannot be waited for; the log line shows that the decision was
    // made before the absences are checked.
    ASSERT_TRUE(waitUntil([&] { return logged("no log file of today"); }));
    EXPECT_FALSE(QFile::exists(record()));
    EXPECT_FALSE(has("noEmailAppDialog"));

    // With a file of today present, a missing record is down to Cancel and not to the lack of a
    // file.
    file(dated("app_", 0));
    showReportBugDialog(window());
    settle();
    click("reportCancel");
    EXPECT_FALSE(has("reportBugDialog"));
    EXPECT_FALSE(QFile::exists(record()));
}

} // namespace
