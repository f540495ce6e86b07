// What the feature holders share: the waiting marks with their time-outs, and the holder each
// application mode finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/waiting_mark.h"
#include "app/quorvane_application.h"
#include "tests/support/virtual_scheduler.h"

using namespace std::chrono_literals;

namespace {

TEST(FeatureWaitingMarks, ANewerStartReplacesTheEarlierTimeOut) {
    qvtest::VirtualScheduler clock;
    int timeouts = 0;
    WaitingMarks<int> marks([&] { ++timeouts; });
    marks.set(7);
    clock.advance(6s);
    marks.set(7); // the first timer would fire at 10 s and clear this newer wait
    clock.advance(5s);
    EXPECT_TRUE(marks.isWaiting(7));
    EXPECT_EQ(timeouts, 0);
    clock.advance(5s);
    EXPECT_FALSE(marks.isWaiting(7));
    EXPECT_EQ(timeouts, 1);

    marks.set(8);
    marks.clear(8);
    clock.advance(20s);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(marks.any());
}

// Marks for a thousand services: each key's own mark and time-out, and so after marks at the
// front, in the middle and at the end were cleared (their time-outs gone with them).
TEST(FeatureWaitingMarks, ManyKeysKeepTheirOwnMarksThroughClears) {
    qvtest::VirtualScheduler clock;
    int timeouts = 0;
    WaitingMarks<QString> marks([&] { ++timeouts; });
    constexpr int kKeys = 1000;
    const auto key = [](int i) {
        return QStringLiteral("65f0bb%1").arg(i, 18, 16, QLatin1Char('0'));
    };
    for (int i = 0; i < kKeys; ++i)
        marks.set(key(i));
    const std::vector<int> cleared{0, 1, kKeys / 2, kKeys - 2, kKeys - 1};
    for (int i : cleared)
        marks.clear(key(i));
    marks.clearMarkOnly(key(7)); // its time-out still runs, and finds no mark
    marks.set(key(1));           // again, at the end
    int waiting = 0;
    for (int i = 0; i < kKeys; ++i) {
        const bool marked =
            i == 1 || (i != 7 && std::find(cleared.begin(), cleared.end(), i) == cleared.end());
        EXPECT_EQ(marks.isWaiting(key(i)), marked) << i;
        waiting += marked;
    }
    // Each mark still set times out once; the cleared ones never.
    clock.advance(Config::TIMEOUT_FOR_WAITING_STATUS);
    EXPECT_EQ(timeouts, waiting);
    EXPECT_FALSE(marks.any());
}

} // namespace

TEST(FeatureHolderWiring, EachModeFindsItsOwnHolder) {
    qv::Registry::instance().reset();
    QuorvaneApplication::instance(); // tells the table which holder serves each mode
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, /*create=*/false), nullptr);
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::pellatineServices, true),
              &qv::get<PellatineServicesProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationPlatform, true),
              &qv::get<PlatformAccessProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationServices, true),
              &qv::get<PlatformServicesProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, true), &qv::get<LumivossProvider>());

    qv::Registry::instance().reset();
}
