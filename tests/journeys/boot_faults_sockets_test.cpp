// The boot cut at every step, over the real sockets against the quorvaned-sim process: after each
// cut the program shows the lost connection, reboots 5 s later on its clock, reaches the page of an
// undisturbed boot, and keeps no thread or socket of the old link.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/process_resources.h"

namespace {

using namespace std::chrono_literals;

const char* const kLost = "Error: Lost connection to quorvaned service (maybe it crashed).\nPlease "
                          "relaunch the app.";

class BootFaultsOverSockets : public qvtest::JourneyTest {
protected:
    // The requests so far, once no more come (the page's first fetches follow the boot's).
    std::size_t settledRequests() {
        for (int i = 0; i < 20; ++i) {
            const std::size_t seen = journal.size();
            if (!waitUntil([&] { return journal.size() != seen; }, 300ms))
                break;
        }
        return journal.size();
    }
};

TEST_F(BootFaultsOverSockets, EveryStepCutRebootsToTheSamePageAndLeavesNothingBehind) {
    const QString page = QStringLiteral("pellatineAccessPage");
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(page));
    ASSERT_TRUE(waitUntil([] { return !QuorvaneApplication::instance().isRebootPending(); }));
    const std::size_t steps = settledRequests();
    ASSERT_GT(steps, 0u);
    const QStringList before = qvtest::processResources();
    closeProgram();

    for (std::size_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE(testing::Message() << "cut after request " << n << " of " << steps);
        const std::size_t mark = journal.size();
        command(QStringLiteral("close-link-after %1").arg(n).toUtf8().constData());
        startProgram();
        ASSERT_TRUE(waitForText(QStringLiteral("loadingErrorText"), QString::fromUtf8(kLost)))
            << textOf(QStringLiteral("loadingErrorText")).toStdString();
        ASSERT_TRUE(waitUntil([&] { return journal.size() - mark >= n; }));
        EXPECT_EQ(journal.size() - mark, n);
        clock.advance(4900ms);
        EXPECT_TRUE(has(QStringLiteral("loadingScreen")));
        clock.advance(100ms);
        ASSERT_TRUE(waitUntil(
            [&] { return has(page) && !QuorvaneApplication::instance().isRebootPending(); }));
        EXPECT_FALSE(has(QStringLiteral("loadingScreen")));
        settledRequests();
        EXPECT_EQ(qvtest::processResources(), before);
        closeProgram();
    }
}

} // namespace
