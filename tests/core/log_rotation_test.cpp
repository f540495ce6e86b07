/*
 * Checks which files in the log directory count as today's and where that directory lies by
 * default. The fixture fills a temporary directory with names that match the date or narrowly miss
 * it, and a virtual clock stands 30 seconds before midnight, so a test changes the day by
 * advancing it. The directory is static state of LogRotation, set in SetUp and cleared in TearDown
 * so that it does not reach other tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/desktop/log_rotation.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"

namespace {

// A failed ASSERT returns from this function only; SetUp would carry on with the next file.
void touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("log line\n");
}

class TodaysLogFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        touch(dir.file("quorvaned_05_03_2025.log"));
        touch(dir.file("ui-05_03_2025-2.txt"));
        touch(dir.file(".hidden_05_03_2025"));
        touch(dir.file("quorvaned_5_3_2025.log"));   // no leading zeros
        touch(dir.file("quorvaned_03_05_2025.log")); // month and day swapped
        touch(dir.file("quorvaned_04_03_2025.log")); // yesterday
        // Its name matches the date, but it is a directory.
        ASSERT_TRUE(QDir(dir.path()).mkdir("05_03_2025"));
        touch(dir.file("05_03_2025/inner_05_03_2025.log")); // not listed: not direct
        // Points to a matching regular file and must still be left out.
        ASSERT_TRUE(
            QFile::link(dir.file("quorvaned_05_03_2025.log"), dir.file("link_05_03_2025.log")));
        LogRotation::setLogDirectory(dir.path());
    }
    void TearDown() override { LogRotation::setLogDirectory({}); }

    qvtest::TempDir dir;
    qvtest::VirtualScheduler clock{QDateTime(QDate(2025, 3, 5), QTime(23, 59, 30))};
};

TEST_F(TodaysLogFiles, KeepsOnlyRegularFilesNamedWithTodaysDate) {
    const auto out = qvtest::runTask(LogRotation::fetchTodaysLogFilePath());
    ASSERT_TRUE(out.ok()) << out.errorText();
    // The order is checked as well: the dot sorts before the letters.
    EXPECT_EQ(*out.value,
              QStringList({dir.file(".hidden_05_03_2025"), dir.file("quorvaned_05_03_2025.log"),
                           dir.file("ui-05_03_2025-2.txt")}));
    EXPECT_EQ(LogRotation::directoryPath, dir.path());
}

TEST_F(TodaysLogFiles, FollowsTheClockAcrossMidnight) {
    // 23:59:30 plus 60 seconds is 00:00:30 on 6 March, and no file carries 06_03_2025.
    clock.advance(std::chrono::seconds(60));
    const auto out = qvtest::runTask(LogRotation::fetchTodaysLogFilePath());
    ASSERT_TRUE(out.ok()) << out.errorText();
    EXPECT_TRUE(out.value->isEmpty());
}

TEST_F(TodaysLogFiles, AMissingDirectoryHoldsNoneAndAFileInItsPlaceFails) {
    LogRotation::setLogDirectory(dir.file("absent"));
    auto out = qvtest::runTask(LogRotation::fetchTodaysLogFilePath());
    ASSERT_TRUE(out.ok()) << out.errorText();
    EXPECT_TRUE(out.value->isEmpty());

    LogRotation::setLogDirectory(dir.file("quorvaned_04_03_2025.log"));
    out = qvtest::runTask(LogRotation::fetchTodaysLogFilePath());
    EXPECT_TRUE(out.threw<std::runtime_error>());
}

TEST(LogDirectory, DefaultsToThePerUserApplicationDataDirectory) {
    qvtest::TempDir home;
    // A null value means the variable was unset, which differs from set but empty.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    LogRotation::setLogDirectory({});
    const auto out = qvtest::runTask(LogRotation::getLogDirectoryLocation());
    // Restored before the first ASSERT, whose early return would leave the variable pointing into
    // the temporary directory.
    saved.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", saved);
    ASSERT_TRUE(out.ok()) << out.errorText();
    EXPECT_TRUE(out.value->startsWith(home.path() + "/")) << out.value->toStdString();
}

} // namespace
