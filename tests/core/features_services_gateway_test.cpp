// Pellatine Services and the Lumivoss gateway against the simulated service, and the waiting
// marks they share with the other feature holders.
#include "app/providers/anonymization_platform_provider.h"
#include "app/providers/anonymization_service_provider.h"
#include "app/providers/feature_holder.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_service_provider.h"
#include "app/providers/registry.h"
#include "tests/core/features_fixture.h"

using namespace std::chrono_literals;

namespace {

TEST(FeatureWaitingMarks, ANewerStartReplacesTheEarlierTimeOut) {
    qvtest::VirtualScheduler clock;
    int timeouts = 0;
    WaitingMarks<int> marks([&] { ++timeouts; });
    marks.set(7);
    // Time is counted from the latest set(). At 11 s the first timer's 10 s have passed, but the
    // second wait is 5 s old and must stand; at 16 s it reaches its own limit and the callback
    // runs once.
    clock.advance(6s);
    marks.set(7); // the first timer would fire at 10 s and clear this newer wait
    clock.advance(5s);
    EXPECT_TRUE(marks.isWaiting(7));
    EXPECT_EQ(timeouts, 0);
    clock.advance(5s);
    EXPECT_FALSE(marks.isWaiting(7));
    EXPECT_EQ(timeouts, 1);

    // A cleared mark must take its time-out with it: 20 s later the count is still 1, from key 7.
    marks.set(8);
    marks.clear(8);
    clock.advance(20s);
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(marks.any());
}

class PellatineServices : public qvtest::FeatureTest<PellatineServiceProvider> {
protected:
    void fetch() {
        // ASSERT macros return from the function they stand in, so this helper has to return void.
        // The second check makes sure that there is an entry for the tests that index the list.
        ASSERT_TRUE(run(holder().fetchData(true)).ok());
        ASSERT_FALSE(holder().services.empty());
    }
};

TEST_F(PellatineServices, FetchRetriesAPlatformErrorAfterFiveSeconds) {
    failPlatform("get_user_services_accesses");
    // The task is started without waiting for its end, because it cannot finish until the test
    // moves the virtual clock.
    auto out = qvtest::startTask(holder().fetchData(true));
    // A timer due in 5000 ms shows that the first request has failed and the retry is scheduled.
    // Moving the clock earlier would pass the time before there is a timer to fire.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    EXPECT_FALSE(holder().isReady);
    // The two steps pin the delay to the millisecond: at 4999 ms there is still one request, and
    // at 5000 ms the second goes out.
    clock.advance(4999ms);
    EXPECT_EQ(sent("get_user_services_accesses"), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_TRUE(out->ok());
    EXPECT_EQ(sent("get_user_services_accesses"), 2u);
    EXPECT_TRUE(holder().isReady);
    EXPECT_EQ(holder().services.size(), 6u);
}

TEST_F(PellatineServices, AResetEndsARetryingFetch) {
    failPlatform("get_user_services_accesses");
    auto out = qvtest::startTask(holder().fetchData(false));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    // The reset falls inside the retry delay. When the timer fires the task must still finish, but
    // without a second request and without filling the list that was just emptied.
    holder().reset();
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_EQ(sent("get_user_services_accesses"), 1u);
    EXPECT_TRUE(holder().services.empty());
}

TEST_F(PellatineServices, ConnectStartsTheTunnelAndTheRouteEventEndsTheWait) {
    fetch();
    // A copy, so the test keeps the access even if the holder replaces its list.
    const QuorvaneTenantAccess access = holder().services[0];
    // Holding the statuses keeps the first route event back, so the waiting mark can be seen
    // before an event ends it.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, access)).ok());
    EXPECT_EQ(lastSent("do_route_start")["mode"], "tunnel");
    EXPECT_EQ(global().applicationMode(), ApplicationMode::pellatineServices);
    ASSERT_EQ(routes().size(), 1u);
    EXPECT_EQ(routes()[0].mode, QuorvaneMode::tunnel);
    ASSERT_TRUE(routes()[0].service);
    EXPECT_EQ(routes()[0].service->id, access.id);
    EXPECT_TRUE(holder().isWaiting(access.id));
    EXPECT_TRUE(holder().isAnyWaiting());

    releaseStatuses(); // the first status, PENDING_START, ends the wait
    EXPECT_FALSE(holder().isWaiting(access.id));
    // PENDING_START was enough to end the wait; the route becomes active with the status after it.
    nextRouteStatus();
    EXPECT_EQ(routes()[0].status, UserRouteStatus::ROUTE_ACTIVE);

    // a known, running route is stopped
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, access)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], routes()[0].id);
    // The start count is unchanged, so the second call on the same access took the stop path
    // alone.
    EXPECT_EQ(sent("do_route_start"), 1u);
}

TEST_F(PellatineServices, AnInactiveKnownRouteIsStartedAgainAndARefusalEndsTheWait) {
    fetch();
    const QuorvaneTenantAccess access = holder().services[1];
    // The old route is put straight into the global table and carries the same service. Being
    // known is therefore not enough for a stop: its status is inactive, so the call must send a
    // start.
    QuorvaneRoute old;
    old.id = 99;
    old.service = access;
    old.status = UserRouteStatus::ROUTE_INACTIVE;
    global().putRoute(old);
    failSdk("do_route_start", "no route to the service");
    // The task itself succeeds although the service refuses. The refusal reaches the user as a
    // notice and ends the wait, and the table keeps its one old route.
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, access)).ok());
    EXPECT_EQ(sent("do_route_start"), 1u);
    EXPECT_EQ(sent("do_route_stop"), 0u);
    ASSERT_FALSE(alerts.notices.isEmpty());
    EXPECT_EQ(alerts.notices.back(), "Error: no route to the service");
    EXPECT_FALSE(holder().isWaiting(access.id));
    EXPECT_EQ(routes().size(), 1u);
}

TEST_F(PellatineServices, TheStartTimesOutAfterTenSecondsAndARefreshClearsTheMark) {
    fetch();
    const QuorvaneTenantAccess access = holder().services[0];
    // With no status coming in, the time-out is the one thing that can end this wait, so 9999 ms
    // and 1 ms more pin its limit.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, access)).ok());
    clock.advance(9999ms);
    EXPECT_TRUE(holder().isWaiting(access.id));
    clock.advance(1ms);
    EXPECT_FALSE(holder().isWaiting(access.id));

    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, routes()[0].service.value())).ok());
    // Resetting the global holder makes it forget the route, so the next call on the same access
    // is a new start and sets the mark again.
    global().reset();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, access)).ok());
    EXPECT_TRUE(holder().isWaiting(access.id));
    // Neither the clock nor a status moves here, so the mark can have gone through the fetch
    // alone.
    ASSERT_TRUE(run(holder().fetchData(false)).ok());
    EXPECT_FALSE(holder().isWaiting(access.id));
}

// ---- the gateway ------------------------------------------------------------------------------

class Gateway : public qvtest::FeatureTest<LumivossProvider> {
protected:
};

TEST_F(Gateway, FetchRetriesAPlatformErrorAndDropsLocalCapture) {
    failPlatform("get_data_source");
    auto out = qvtest::startTask(holder().fetchData());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    EXPECT_TRUE(holder().dataSources.isEmpty());
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_EQ(sent("get_data_source"), 2u);
    EXPECT_EQ(holder().dataSources.size(), 5);
    // Router capture has its own switch and is not offered as a source; the start test below shows
    // it joining the request when that switch is on.
    EXPECT_FALSE(holder().dataSources.contains("local_traffic_capture"));
    // The access data is fetched once, although the sources took two requests.
    EXPECT_EQ(accessFetches(), 1);
}

TEST_F(Gateway, StartWithRouterCaptureAndExitCountryThenStop) {
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    // The chosen source and the router capture make two entries: the count sent is 2, with the
    // chosen source first and local_traffic_capture after it.
    holder().setDataSourceConstarint(QStringLiteral("network_interface_eth0"));
    holder().setRouterTrafficCapture(true);
    QuorvaneNodeConstraint exit;
    exit.country = QStringLiteral("Germany");
    // The node set under NodeRole::vant travels as "pr" in the route constraint, which is where
    // the test looks for the country below.
    ASSERT_TRUE(run(holder().setNodeConstraint(NodeRole::vant, exit)).ok());

    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    EXPECT_TRUE(alerts.notices.isEmpty()) << alerts.notices.join('|').toStdString();
    EXPECT_EQ(global().applicationMode(), ApplicationMode::lumivoss);
    const Json mode = lastSent("do_lumivoss_mode_start_with_dataSources");
    EXPECT_EQ(mode["dataSourceCount"], 2);
    EXPECT_EQ(mode["datasources"],
              Json::array({"network_interface_eth0", "local_traffic_capture"}));
    const Json start = lastSent("do_route_start");
    EXPECT_EQ(start["mode"], "privacy");
    EXPECT_EQ(start["routeConstraint"]["pr"]["country"], "Germany") << start.dump();
    EXPECT_TRUE(holder().modeStarted);
    ASSERT_TRUE(holder().gatewayConstraint.quorvaneRoute);
    ASSERT_EQ(routes().size(), 1u);
    const std::int64_t id = routes()[0].id;
    EXPECT_EQ(holder().gatewayConstraint.quorvaneRoute->id, id);
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::PENDING_START);

    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_ACTIVE);
    // The expected address is read from the engine's own record of the route, so the test does not
    // depend on which node the service picked.
    const Json* served = engine->state().findRoute(id);
    ASSERT_TRUE(served);
    EXPECT_EQ(holder().getConnectedNodeIP(NodeRole::vant), toQ((*served)["pr"].get<std::string>()));

    // The same call now goes the other way: it stops the route by its id and also ends the gateway
    // mode in the service. Once the route is inactive, no node address is given.
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], id);
    EXPECT_EQ(sent("do_lumivoss_mode_stop"), 1u);
    EXPECT_FALSE(engine->state().lumivossRunning);
    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);
    EXPECT_FALSE(holder().getConnectedNodeIP(NodeRole::vant));
}

TEST_F(Gateway, AFailedModeStartStartsNoRouteEvenAfterAnEarlierSuccess) {
    holder().setDataSourceConstarint(QStringLiteral("network_interface_eth0"));
    // This first success leaves modeStarted true. A later failed start has to set it back, or the
    // old value would let a route start without the mode.
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    ASSERT_TRUE(holder().modeStarted);
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok()); // stop
    nextRouteStatus();
    ASSERT_EQ(sent("do_route_start"), 1u);
    ASSERT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);

    failSdk("do_lumivoss_mode_start_with_dataSources", "capture refused");
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    ASSERT_FALSE(alerts.notices.isEmpty());
    EXPECT_EQ(alerts.notices.back(), "Error: capture refused");
    EXPECT_FALSE(holder().modeStarted);
    // The one start is from the earlier success; the refused mode added none.
    EXPECT_EQ(sent("do_route_start"), 1u);
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);
}

TEST_F(Gateway, RepeatedNodesSendOnlyTheModeAndNoSourceMeansCountZero) {
    QuorvaneNodeConstraint same;
    same.ip = QStringLiteral("10.1.1.1");
    // One address in two places of the route makes the duplicate.
    holder().routeConstraint.pu1 = same;
    holder().routeConstraint.pr = same;
    // Clearing the log leaves this call's requests alone in it. The mode is saved before the
    // duplicate check, so exactly that one request is expected.
    engine->clearReceived();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    ASSERT_EQ(engine->received().size(), 1u);
    EXPECT_EQ(engine->received()[0].procedure, "save_application_mode");
    EXPECT_EQ(alerts.notices.back(), "Error: You have duplicated nodes");

    // An empty constraint removes the duplicate, so this call gets past the check and reaches the
    // mode start with no source chosen.
    holder().routeConstraint = QuorvaneRouteConstraint{};
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    EXPECT_EQ(lastSent("do_lumivoss_mode_start_with_dataSources")["dataSourceCount"], 0);
    EXPECT_EQ(sent("do_route_start"), 0u); // the service answers false for no source
}

TEST_F(Gateway, AutoRetryOffTurnsTheKillSwitchOffInThePreferences) {
    // Both switches are turned on first, so the later change to off is a real one. The kill switch
    // must follow auto retry in the holder and in the stored preferences alike.
    holder().setAutoRetry(true);
    holder().setKillSwitch(true);
    EXPECT_TRUE(QuorvanePreferences::getKillSwitch());
    holder().setAutoRetry(false);
    EXPECT_FALSE(holder().killSwitch);
    EXPECT_FALSE(QuorvanePreferences::getKillSwitch());
    EXPECT_FALSE(QuorvanePreferences::getAutoReconnect());
    // The change stays in the preferences; the service is not sent the retry parameters.
    EXPECT_EQ(sent("set_auto_retry_params"), 0u);
}

} // namespace

TEST(FeatureHolderWiring, EachModeFindsItsOwnHolder) {
    // Starting from an empty registry matters for the next check: with create false the answer is
    // null while the holder does not exist. It has to come before the last lookup, which creates
    // that holder.
    qv::Registry::instance().reset();
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, /*create=*/false), nullptr);
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::pellatineServices, true),
              &qv::get<PellatineServiceProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationPlatform, true),
              &qv::get<AnonymizationPlatformProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::anonymisationServices, true),
              &qv::get<AnonymizationServiceProvider>());
    EXPECT_EQ(FeatureHolders::find(ApplicationMode::lumivoss, true), &qv::get<LumivossProvider>());

    // Leaves no holder behind for the tests that run later in this process.
    qv::Registry::instance().reset();
}
