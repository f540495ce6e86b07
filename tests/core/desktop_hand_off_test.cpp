// Links reach the desktop through xdg-open, whose exit status tells whether an application took
// them: a stand-in xdg-open on PATH records its arguments and ends as told, or keeps running.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>

#include "app/utils/desktop_hand_off.h"
#include "app/utils/link_handler.h"
#include "app/utils/shell_ports.h"
#include "runtime/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"

namespace {

using namespace std::chrono_literals;

class XdgOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(QDir().mkpath(dir.file("bin")));
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", dir.file("bin").toUtf8() + ":" + savedPath_);
        log = std::make_unique<qvtest::LogCapture>();
    }
    void TearDown() override {
        log.reset();
        qputenv("PATH", savedPath_);
        // A stand-in left running ends with the test.
        QFile pid(dir.file("pid"));
        if (pid.open(QIODevice::ReadOnly))
            ::kill(pid_t(pid.readAll().trimmed().toLongLong()), SIGKILL);
    }
    // The stand-in: its arguments, one a line, into "args"; then `then` (a shell command).
    void standIn(const QByteArray& then) {
        QFile script(dir.file("bin/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho $$ > '" + dir.file("pid").toUtf8() +
                     "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                     dir.file("args").toUtf8() + "'\n" + then + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList handed() const {
        QFile args(dir.file("args"));
        if (!args.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    qvtest::TempDir dir;
    qvtest::VirtualScheduler clock;
    std::unique_ptr<qvtest::LogCapture> log;
    QByteArray savedPath_;
};

TEST_F(XdgOpen, TheExitStatusSaysWhetherAnApplicationTookTheLink) {
    // Quotes, a semicolon and a command substitution stay in the one argument: no shell reads it.
    const QUrl url(QStringLiteral("https://alice:S3CRET@service.local:8443/a b;c?x='$(id)'"));
    const struct {
        const char* name;
        QByteArray then;
        bool taken;
        const char* logged; // nullptr: nothing
    } cases[] = {
        {"exit 0", "exit 0", true, nullptr},
        {"exit 3", "exit 3", false,
         "No application opened a \"https\" link (xdg-open exit status 3)"},
        {"exit 4", "exit 4", false,
         "No application opened a \"https\" link (xdg-open exit status 4)"},
        {"killed", "kill -9 $$", false, "No application opened a \"https\" link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn(c.then);
        log->lines.clear();
        const auto out = qvtest::runTask(xdgOpenHandOff(url));
        ASSERT_TRUE(out.ok()) << out.errorText();
        EXPECT_EQ(*out.value, c.taken);
        EXPECT_EQ(handed(), QStringList{QString::fromUtf8(url.toEncoded())});
        if (c.logged) {
            ASSERT_EQ(log->lines.size(), 1);
            EXPECT_TRUE(log->lines[0].contains(QLatin1String(c.logged)))
                << log->lines[0].toStdString();
            EXPECT_FALSE(log->lines[0].contains("S3CRET"));
        } else {
            EXPECT_TRUE(log->lines.isEmpty()) << log->lines.join('\n').toStdString();
        }
    }
}

TEST_F(XdgOpen, WithoutXdgOpenNothingIsTaken) {
    qputenv("PATH", dir.file("bin").toUtf8());
    const auto out = qvtest::runTask(xdgOpenHandOff(QUrl(QStringLiteral("https://example.org"))));
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(*out.value);
    EXPECT_TRUE(log->contains(QStringLiteral("xdg-open is not installed")));
}

// xdg-open may run the application itself until its window closes: after the limit that counts
// as taken, and the window was never held up meanwhile.
TEST_F(XdgOpen, StillRunningAfterTheLimitCountsAsTaken) {
    standIn("exec sleep 60");
    const auto out = qvtest::startTask(xdgOpenHandOff(QUrl(QStringLiteral("https://example.org"))));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !handed().isEmpty(); }));
    clock.advance(kXdgOpenLimit - 1ms);
    qvtest::pumpEvents();
    EXPECT_FALSE(out->done);
    clock.advance(1ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    ASSERT_TRUE(out->ok());
    EXPECT_TRUE(*out->value);
}

// The link handler over the real hand-off: a native client that no application takes falls back
// to the local address; with neither taken, the page offers to copy the fallback.
TEST_F(XdgOpen, TheLinkHandlerFallsBackOnlyWhenXdgOpenSaysNo) {
    const qv::shell_ports::ScopedPort<qv::shell_ports::Links> desktop({xdgOpenHandOff});
    QStringList notices;
    qv::shell_ports::Alerts alerts;
    alerts.showNotice = [&](const QString& m, const QString& action, std::function<void()>) {
        notices << m + QStringLiteral(" | ") + action;
    };
    const qv::shell_ports::ScopedPort<qv::shell_ports::Alerts> shown(alerts);
    const QString native = QStringLiteral("zoommtg://join?x=1");
    const QString local = QStringLiteral("https://service.local/");
    const struct {
        const char* name;
        QByteArray then;
        QStringList asked;
        QStringList notices;
    } cases[] = {
        {"native client", "exit 0", {native}, {}},
        {"web page", "case \"$1\" in https:*) exit 0;; esac; exit 3", {native, local}, {}},
        {"neither",
         "exit 3",
         {native, local},
         {"No app installed to handle this link | Copy Link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        standIn("cat '" + dir.file("args").toUtf8() + "' >> '" + dir.file("all").toUtf8() + "'\n" +
                c.then);
        QFile::remove(dir.file("all"));
        QObject page;
        const auto out = qvtest::runTask(LinkHandler::openWithFeedback(&page, native, local));
        ASSERT_TRUE(out.ok()) << out.errorText();
        QFile all(dir.file("all"));
        ASSERT_TRUE(all.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(all.readAll()).split('\n', Qt::SkipEmptyParts), c.asked);
        EXPECT_EQ(notices, c.notices);
    }
}

} // namespace
