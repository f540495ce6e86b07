// The boot survives the link being cut at every one of its steps: for each request the boot sends,
// the service closes the link right after it; the program shows the lost connection, reboots 5 s
// later, reaches the page of an undisturbed boot, and subscribes to the events once. In process,
// on the virtual clock (one start also over the real sockets: boot_faults_sockets_test.cpp).
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "tests/journeys/process_resources.h"
#include "tests/support/screen_fixture.h"
#include "tools/service_sim/sim_hooks.h"

namespace {

using namespace std::chrono_literals;

const char* const kLost =
    "Lost connection to quorvaned service (maybe it crashed).\nPlease relaunch the app.";

struct Start {
    const char* name;
    const char* scenario;
    const char* mode; // nullptr: as the scenario leaves it
    AppRoute page;
};

void PrintTo(const Start& s, std::ostream* os) {
    *os << s.name;
}

const Start kStarts[] = {
    {"no_token", "no-token", nullptr, AppRoute::signin},
    {"signed_in", "signed-in", nullptr, AppRoute::pellatineAccess},
    {"active_access", "route-active", "pellatineAccess", AppRoute::pellatineAccess},
    {"active_services", "route-active", "pellatineServices", AppRoute::pellatineServices},
    {"active_platform", "route-active", "anonymisationPlatform", AppRoute::platformAccess},
    {"active_platform_services", "route-active", "anonymisationServices",
     AppRoute::platformServices},
    {"active_gateway", "route-active", "lumivoss", AppRoute::lumivoss},
};

class BootFaults : public qvtest::ScreenTest, public ::testing::WithParamInterface<Start> {
protected:
    void prepare() {
        const Start& s = GetParam();
        scenario(s.scenario);
        if (s.mode)
            engine->state().applicationMode = QString::fromLatin1(s.mode);
    }
    AppRoute route() const { return qv::get<AppRouterProvider>().route(); }
    bool onPage() {
        return route() == GetParam().page && !QuorvaneApplication::instance().isRebootPending();
    }
    // A route event after the boot is fetched and announced once: one subscription only.
    void expectOneSubscription() {
        const std::int64_t id = engine->addActiveRoute(qvtest::privacyRouteJson());
        const std::size_t mark = engine->received().size();
        engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
        ASSERT_TRUE(waitUntil([&] { return qv::get<GlobalProvider>().routes().contains(id); }));
        settle();
        EXPECT_EQ(qvtest::receivedCount(*engine, QStringLiteral("get_route"), mark), 1);
    }
    void restart() {
        TearDown();
        SetUp();
    }

    void cutEveryStep(bool countResources);
};

TEST_P(BootFaults, EveryStepCutRebootsToTheSamePage) {
    cutEveryStep(false);
}

TEST_P(BootFaults, NoThreadOrDescriptorOfAnOldLinkIsLeft) {
    cutEveryStep(true);
}

void BootFaults::cutEveryStep(bool countResources) {
    prepare();
    showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return onPage(); }));
    const std::size_t steps = engine->received().size();
    ASSERT_GT(steps, 0u);
    const QStringList before = qvtest::processResources();

    for (std::size_t n = 1; n <= steps; ++n) {
        SCOPED_TRACE(testing::Message() << "cut after request " << n << " of " << steps);
        restart();
        prepare();
        qv::sim::closeLinkAfterRequest(*engine, n);
        showMainWindow();
        ASSERT_TRUE(waitUntil([&] {
            return route() == AppRoute::loading &&
                   qv::get<GlobalProvider>().errorText() == QString::fromUtf8(kLost);
        })) << "route "
            << int(route());
        ASSERT_TRUE(QuorvaneApplication::instance().isRebootPending());
        // Shown, also when the boot's loading screen was already up.
        ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("loadingErrorText")); }));
        EXPECT_EQ(textOf(QStringLiteral("loadingErrorText")),
                  QStringLiteral("Error: ") + QString::fromUtf8(kLost));
        advance(4900ms);
        EXPECT_EQ(route(), AppRoute::loading);
        advance(100ms);
        ASSERT_TRUE(waitUntil([&] { return onPage(); })) << "route " << int(route());
        EXPECT_FALSE(qv::get<GlobalProvider>().errorText());
        expectOneSubscription();
        if (countResources) {
            // The new page's own work may hold a thread for a moment; a thread the old link left
            // would stay, and still fail this.
            waitUntil([&] { return qvtest::processResources() == before; });
            EXPECT_EQ(qvtest::processResources(), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Boot, BootFaults, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
