// Pellatine Services against the simulated service: the fetch with its retry, the start and stop
// of a service's tunnel and its waiting mark.
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "tests/support/feature_fixture.h"
#include "tools/service_sim/sim_scenarios.h"

using namespace std::chrono_literals;

namespace {

// Tests a PellatineServicesProvider against a simulated service, with a clock the tests advance by
// hand. A test arranges the service's answers first (a failure, held statuses or a filled list),
// then calls the holder and checks three things: the requests the service received, the routes in
// the shared global state, and the holder's own list and waiting marks. The connect tests load the
// list first, because connectOrDisconnect takes an entry from it. A waiting mark ends by the first
// route status, a refused start, a reboot, a refetch or a ten-second limit.
class PellatineServices : public qvtest::FeatureTest<PellatineServicesProvider> {
protected:
    void fetch() {
        ASSERT_TRUE(run(holder().fetchData(true)).ok());
        ASSERT_FALSE(holder().services().empty());
    }
};

TEST_F(PellatineServices, FetchRetriesAPlatformErrorAfterFiveSeconds) {
    failPlatform("get_user_services_accesses");
    auto out = qvtest::startTask(holder().fetchData(true));
    // The clock may move only once the retry is scheduled. Advancing before that would leave the
    // retry due five seconds after the new time, and the checks below would miss it.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    EXPECT_FALSE(holder().isReady());
    // At 4999 ms there is still one request, and the next millisecond brings the second, so both a
    // shorter and a longer delay fail here.
    clock.advance(4999ms);
    EXPECT_EQ(sent("get_user_services_accesses"), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_TRUE(out->ok());
    EXPECT_EQ(sent("get_user_services_accesses"), 2u);
    EXPECT_TRUE(holder().isReady());
    EXPECT_EQ(holder().services().size(), 6u);
}

TEST_F(PellatineServices, ASecondFetchJoinsTheRetryingOne) {
    failPlatform("get_user_services_accesses");
    auto first = qvtest::startTask(holder().fetchData(true));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    auto second = qvtest::startTask(holder().fetchData(true));
    // Draining gives the second call its chance to send something. The count staying at 1 then
    // shows that it waits for the first fetch instead of asking for itself.
    drain();
    EXPECT_EQ(sent("get_user_services_accesses"), 1u);
    EXPECT_FALSE(second->done);
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(first->ok()) << first->errorText();
    EXPECT_TRUE(second->ok()) << second->errorText();
    // One failed request and one retry serve both callers; a second independent fetch would make
    // this 3 or more.
    EXPECT_EQ(sent("get_user_services_accesses"), 2u);
    EXPECT_EQ(holder().services().size(), 6u);
}

TEST_F(PellatineServices, AResetEndsARetryingFetch) {
    failPlatform("get_user_services_accesses");
    auto out = qvtest::startTask(holder().fetchData(false));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    holder().reset();
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    // The full delay has passed, yet the count is still 1: the reset cancels the retry, and the
    // pending task ends instead of hanging.
    EXPECT_EQ(sent("get_user_services_accesses"), 1u);
    EXPECT_TRUE(holder().services().empty());
}

TEST_F(PellatineServices, ConnectStartsTheTunnelAndTheRouteEventEndsTheWait) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[0];
    // Statuses must be held before the connect, or the first one could arrive and clear the
    // waiting mark before it is checked.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(access)).ok());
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
    nextRouteStatus();
    EXPECT_EQ(routes()[0].status, UserRouteStatus::ROUTE_ACTIVE);

    // a known, running route is stopped
    ASSERT_TRUE(run(holder().connectOrDisconnect(access)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], routes()[0].id);
    // Still 1 from the first connect: the second call took the stop branch and started nothing.
    EXPECT_EQ(sent("do_route_start"), 1u);
}

TEST_F(PellatineServices, AnInactiveKnownRouteIsStartedAgainAndARefusalEndsTheWait) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[1];
    // This route is put straight into the global state, so the holder finds a route for the
    // service that is known but not running.
    QuorvaneRoute old;
    old.id = 99;
    old.service = access;
    old.status = UserRouteStatus::ROUTE_INACTIVE;
    global().putRoute(old);
    failSdk("do_route_start", "no route to the service");
    ASSERT_TRUE(run(holder().connectOrDisconnect(access)).ok());
    EXPECT_EQ(sent("do_route_start"), 1u);
    EXPECT_EQ(sent("do_route_stop"), 0u);
    ASSERT_FALSE(alerts.notices.isEmpty());
    EXPECT_EQ(alerts.notices.back(), "Error: no route to the service");
    EXPECT_FALSE(holder().isWaiting(access.id));
    // Only the old inactive route remains, since a refused start adds none.
    EXPECT_EQ(routes().size(), 1u);
}

TEST_F(PellatineServices, ARebootEndsTheWaitAndItsTimeOut) {
    fetch();
    // The id is copied because a reboot replaces the list, while the predicate below still needs
    // it.
    const QString id = holder().services()[0].id;
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(holder().services()[0])).ok());
    rebootMidWait([&] { return holder().isWaiting(id); });
}

TEST_F(PellatineServices, TheStartTimesOutAfterTenSecondsAndARefreshClearsTheMark) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[0];
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(access)).ok());
    // One millisecond short of the limit the mark still stands; at 10000 ms it is gone although no
    // status has arrived.
    clock.advance(9999ms);
    EXPECT_TRUE(holder().isWaiting(access.id));
    clock.advance(1ms);
    EXPECT_FALSE(holder().isWaiting(access.id));

    ASSERT_TRUE(run(holder().connectOrDisconnect(routes()[0].service.value())).ok());
    // The global state is reset so that the next call starts the service anew instead of finding
    // the route left by the earlier start.
    global().reset();
    ASSERT_TRUE(run(holder().connectOrDisconnect(access)).ok());
    EXPECT_TRUE(holder().isWaiting(access.id));
    ASSERT_TRUE(run(holder().fetchData(false)).ok());
    EXPECT_FALSE(holder().isWaiting(access.id));
}

// A long list that a refetch or a reboot replaces is let go off the main loop; the new list is
// whole at once, and a refetch while the old one is being let go changes nothing of it.
TEST_F(PellatineServices, ALongListIsReplacedWholeByARefetchAndEmptiedByAReset) {
    qv::sim::fillServices(engine->state(), 1500);
    ASSERT_TRUE(run(holder().fetchData(true)).ok());
    ASSERT_EQ(holder().services().size(), 1500u);
    // The second list is shorter than the first, so entries left over from the 1500 would show in
    // the size and in the last nickname. Names count from zero, hence "Service 1199" for the last
    // of 1200.
    qv::sim::fillServices(engine->state(), 1200);
    engine->state().services[0]["nickname"] = "renamed";
    ASSERT_TRUE(run(holder().fetchData(false)).ok());
    ASSERT_TRUE(run(holder().fetchData(false)).ok());
    ASSERT_EQ(holder().services().size(), 1200u);
    EXPECT_EQ(holder().services().front().nickname, "renamed");
    EXPECT_EQ(holder().services().back().nickname, "Service 1199");
    holder().reset();
    EXPECT_TRUE(holder().services().empty());
}

} // namespace
