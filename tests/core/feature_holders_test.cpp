// What the feature holders share: the waiting marks with their time-outs, and the holder each
// application mode finds.
#include <gtest/gtest.h>

#include "app/application.h"
#include "app/providers/anonymization_platform_provider.h"
#include "app/providers/anonymization_service_provider.h"
#include "app/providers/feature_holder.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_service_provider.h"
#include "app/providers/registry.h"
#include "app/providers/waiting_mark.h"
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

} // namespace

TEST(FeatureHolderWiring, EachModeFindsItsOwnHolder) {
    qv::Registry::instance().reset();
    QuorvaneApplication::instance(); // tells the table which holder serves each mode
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, /*create=*/false), nullptr);
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::pellatineServices, true),
              &qv::get<PellatineServiceProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationPlatform, true),
              &qv::get<AnonymizationPlatformProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationServices, true),
              &qv::get<AnonymizationServiceProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, true), &qv::get<LumivossProvider>());

    qv::Registry::instance().reset();
}
