// Boot and reboot over the in-process service: the reboot's schedule, overtaken boots, the crash
// handling and what the reboot resets.
#include <gtest/gtest.h>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/quorvane_application.h"
#include "tests/support/app_harness.h"
#include "tests/support/fake_feature_holders.h"

using namespace std::chrono_literals;

namespace {

using qvtest::kCannotConnect;

class Boot : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app().setTransportFactory([this] {
            ++transports;
            return qv::sim::SimTransport::factory(*engine)();
        });
    }
    QuorvaneApplication& app() { return QuorvaneApplication::instance(); }
    GlobalProvider& global() { return qv::get<GlobalProvider>(); }
    AppRoute route() { return qv::get<AppRouterProvider>().route(); }
    void signedInUser() {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QStringLiteral("signed-in")));
    }
    // Lets a reboot that falls due now run its boot to the end.
    void advance(std::chrono::milliseconds d) {
        clock.advance(d);
        EXPECT_TRUE(qvtest::pumpUntilIdle());
        drain();
    }

    int transports = 0;
};

TEST_F(Boot, NoServiceRebootsOnceEveryFiveSeconds) {
    engine->refuseConnections(1h);
    bootToEnd();
    EXPECT_EQ(global().errorText(), QString::fromUtf8(kCannotConnect));
    EXPECT_TRUE(logged("Exception on application boot: "));
    EXPECT_TRUE(app().isRebootPending());
    // A second trigger 3 s into the wait neither adds a reboot nor restarts the wait.
    advance(3000ms);
    app().delayedReboot();
    advance(1999ms);
    EXPECT_EQ(transports, 1);
    advance(1ms);
    EXPECT_EQ(transports, 2);
    EXPECT_TRUE(app().isRebootPending());

    engine->refuseConnections(0ms);
    signedInUser();
    advance(5000ms);
    EXPECT_EQ(transports, 3);
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
    EXPECT_FALSE(global().errorText());
    EXPECT_FALSE(app().isRebootPending());
}

TEST_F(Boot, ANewBootOvertakesOneStillRunning) {
    signedInUser();
    engine->hold(QStringLiteral("get_service_info"));
    auto first = qvtest::startTask(app().boot(&context));
    drain();
    engine->release();
    bootToEnd(); // as the web-mode sign-in does over a live link
    drain();
    ASSERT_TRUE(first->done);
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
    EXPECT_FALSE(app().isRebootPending());
    EXPECT_FALSE(global().errorText());
    EXPECT_EQ(RPCClient::instance().userRouteEvent.subscriberCount(), 1u);

    const std::int64_t id = engine->addActiveRoute(qvtest::privacyRouteJson());
    const std::size_t mark = engine->received().size();
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    drain();
    EXPECT_EQ(requests(mark), (QStringList{"get_route", "get_application_mode"}));
}

// The first boot's reply has arrived but the boot has not resumed when the second begins: it must
// stop at its next step instead of going on over the second boot's link.
TEST_F(Boot, AnOvertakenBootStopsAtItsNextStep) {
    signedInUser();
    engine->hold(QStringLiteral("get_service_info"));
    auto first = qvtest::startTask(app().boot(&context));
    drain();
    ASSERT_FALSE(first->done);
    std::shared_ptr<qvtest::Outcome<void>> second;
    engine->release();
    // Queued behind the reply's delivery, so ahead of the first boot's resumption.
    QMetaObject::invokeMethod(
        qApp, [&] { second = qvtest::startTask(app().boot(&context)); }, Qt::QueuedConnection);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return second && second->done && first->done; }));
    drain();
    EXPECT_TRUE(first->ok()) << first->errorText();
    EXPECT_TRUE(second->ok()) << second->errorText();
    EXPECT_EQ(count("get_sdk_config"), 2);
    // One boot went on past the service information (it asks for the token twice).
    EXPECT_EQ(count("get_all_routes"), 1);
    EXPECT_EQ(count("get_token"), 2);
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
    EXPECT_FALSE(global().errorText());
    EXPECT_EQ(RPCClient::instance().userRouteEvent.subscriberCount(), 1u);
}

TEST_F(Boot, LostLinkWhileWaitingForAStartRebootsCleanly) {
    signedInUser();
    bootToEnd();
    ASSERT_EQ(route(), AppRoute::pellatineAccess);
    engine->overrideHandler("do_route_start", [](qv::sim::SimEngine&, const Json&) {
        return qv::sim::SimReply::ok(Json{{"routeId", 42}});
    });
    qvtest::startTask(qv::get<PellatineAccessProvider>().connectOrDisconnect());
    drain();
    ASSERT_TRUE(qv::get<PellatineAccessProvider>().isWaiting());

    engine->closeLink();
    drain();
    EXPECT_EQ(global().errorText(), QStringLiteral("Lost connection to quorvaned service (maybe it "
                                                   "crashed).\nPlease relaunch the app."));
    EXPECT_EQ(route(), AppRoute::loading);
    EXPECT_EQ(alerts.dialogCloses, 1);
    EXPECT_TRUE(app().isRebootPending());

    // 5 seconds later, well within the start's 10-second wait: the boot must not be refused.
    advance(5000ms);
    EXPECT_EQ(transports, 2);
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
    EXPECT_FALSE(global().errorText());
    EXPECT_FALSE(qv::get<PellatineAccessProvider>().isWaiting());
    EXPECT_FALSE(app().isRebootPending());

    qvtest::ChangeCount spy(&qv::get<PellatineAccessProvider>());
    advance(6000ms); // past where the old start's time-out would fall
    EXPECT_EQ(spy.count(), 0) << "a time-out of the old link fired";
}

TEST_F(Boot, RebootResetsTheFeatureHoldersButLumivoss) {
    qvtest::FakeFeatures fakes;
    signedInUser();
    bootToEnd();
    qv::get<AuthProvider>();
    app().reboot();
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::notReady);
    EXPECT_EQ(route(), AppRoute::loading);
    EXPECT_EQ(fakes.of(ApplicationMode::pellatineServices).resets, 1);
    EXPECT_EQ(fakes.of(ApplicationMode::anonymisationPlatform).resets, 1);
    EXPECT_EQ(fakes.of(ApplicationMode::anonymisationServices).resets, 1);
    EXPECT_EQ(fakes.of(ApplicationMode::lumivoss).resets, 0);
    drain();
    qvtest::pumpUntil([this] { return route() == AppRoute::pellatineAccess; });
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
}

TEST_F(Boot, IPv6IsSwitchedOffUnlessTheUserManagesIt) {
    bootToEnd();
    ASSERT_EQ(engine->receivedFor("set_ipv6").size(), 1u);
    EXPECT_EQ(engine->receivedFor("set_ipv6").front().data, (Json{{"ipv6Enabled", false}}));
    QuorvanePreferences::setIpv6ManualMode(false);
    app().reboot();
    qvtest::pumpUntil([this] { return route() == AppRoute::signin; });
    EXPECT_EQ(engine->receivedFor("set_ipv6").size(), 1u);
}

} // namespace
