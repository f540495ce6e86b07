// The Lumivoss gateway against the simulated service: the fetch, the mode start with its data
// sources and exit, the stop, and the local retry flags.
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "tests/support/feature_fixture.h"

using namespace std::chrono_literals;

namespace {

class Lumivoss : public qvtest::FeatureTest<LumivossProvider> {
protected:
};

TEST_F(Lumivoss, FetchRetriesAPlatformErrorAndDropsLocalCapture) {
    failPlatform("get_data_source");
    // Only started, not run to its end: the retry waits on the virtual clock, which moves when the
    // test advances it.
    auto out = qvtest::startTask(holder().fetchData());
    // A timer due in 5000 ms shows that the first attempt has failed and the retry is scheduled.
    // Advancing earlier would move the clock before that timer exists.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    EXPECT_TRUE(holder().dataSources().isEmpty());
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_EQ(sent("get_data_source"), 2u);
    EXPECT_EQ(holder().dataSources().size(), 5);
    // The service's list is not passed on whole: local capture is removed, and the router capture
    // flag in the next test brings it in instead.
    EXPECT_FALSE(holder().dataSources().contains("local_traffic_capture"));
    EXPECT_EQ(accessFetches(), 1);
}

TEST_F(Lumivoss, StartWithRouterCaptureAndExitCountryThenStop) {
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    holder().setDataSourceConstraint(QStringLiteral("network_interface_eth0"));
    // Adds "local_traffic_capture" behind the chosen interface, which makes the count sent 1 + 1 =
    // 2.
    holder().setRouterTrafficCapture(true);
    QuorvaneNodeConstraint exit;
    exit.country = QStringLiteral("Germany");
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
    EXPECT_TRUE(holder().modeStarted());
    ASSERT_TRUE(holder().lumivossConstraint().quorvaneRoute);
    ASSERT_EQ(routes().size(), 1u);
    const std::int64_t id = routes()[0].id;
    EXPECT_EQ(holder().lumivossConstraint().quorvaneRoute->id, id);
    // The call returns once the start is accepted; the route counts as active only after the next
    // status arrives.
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::PENDING_START);

    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_ACTIVE);
    const Json* served = engine->state().findRoute(id);
    ASSERT_TRUE(served);
    EXPECT_EQ(holder().getConnectedNodeIP(NodeRole::vant), toQ((*served)["pr"].get<std::string>()));

    // The same call stops the route because one is running: it sends the stop with the id stored
    // at the start and also ends the mode.
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], id);
    EXPECT_EQ(sent("do_lumivoss_mode_stop"), 1u);
    EXPECT_FALSE(engine->state().lumivossRunning);
    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);
    EXPECT_FALSE(holder().getConnectedNodeIP(NodeRole::vant));
}

// The first start leaves modeStarted true. Were that value kept when the second mode start fails,
// a route would be started without its mode, so the flag must fall back to false and
// do_route_start must stay at one request.
TEST_F(Lumivoss, AFailedModeStartStartsNoRouteEvenAfterAnEarlierSuccess) {
    holder().setDataSourceConstraint(QStringLiteral("network_interface_eth0"));
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    ASSERT_TRUE(holder().modeStarted());
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok()); // stop
    nextRouteStatus();
    ASSERT_EQ(sent("do_route_start"), 1u);
    ASSERT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);

    failSdk("do_lumivoss_mode_start_with_dataSources", "capture refused");
    // The task itself succeeds, because the service's error is turned into a notice.
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    ASSERT_FALSE(alerts.notices.isEmpty());
    EXPECT_EQ(alerts.notices.back(), "Error: capture refused");
    EXPECT_FALSE(holder().modeStarted());
    EXPECT_EQ(sent("do_route_start"), 1u);
    EXPECT_EQ(holder().getRouteStatus(), UserRouteStatus::ROUTE_INACTIVE);
}

TEST_F(Lumivoss, RepeatedNodesSendOnlyTheModeAndNoSourceMeansCountZero) {
    QuorvaneNodeConstraint same;
    same.ip = QStringLiteral("10.1.1.1");
    ASSERT_TRUE(run(holder().setNodeConstraint(NodeRole::pu1, same)).ok());
    ASSERT_TRUE(run(holder().setNodeConstraint(NodeRole::vant, same)).ok());
    // Drops the requests made while setting the nodes, so the list below holds only what the
    // connect sends.
    engine->clearReceived();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    // The mode is saved before the nodes are compared, so this one request goes out although the
    // start is given up.
    ASSERT_EQ(engine->received().size(), 1u);
    EXPECT_EQ(engine->received()[0].procedure, "save_application_mode");
    EXPECT_EQ(alerts.notices.back(), "Error: You have duplicated nodes");

    // Clearing both nodes ends the conflict, since two unset nodes do not count as duplicates.
    ASSERT_TRUE(run(holder().setNodeConstraint(NodeRole::pu1, QuorvaneNodeConstraint{})).ok());
    ASSERT_TRUE(run(holder().setNodeConstraint(NodeRole::vant, QuorvaneNodeConstraint{})).ok());
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr)).ok());
    EXPECT_EQ(lastSent("do_lumivoss_mode_start_with_dataSources")["dataSourceCount"], 0);
    EXPECT_EQ(sent("do_route_start"), 0u); // the service answers false for no source
}

// The kill switch cannot stay on without auto retry, so turning retry off clears both, in the
// holder and in the stored preferences. These flags are kept locally, hence no request to the
// service.
TEST_F(Lumivoss, AutoRetryOffTurnsTheKillSwitchOffInThePreferences) {
    holder().setAutoRetry(true);
    holder().setKillSwitch(true);
    EXPECT_TRUE(QuorvanePreferences::getKillSwitch());
    holder().setAutoRetry(false);
    EXPECT_FALSE(holder().killSwitch());
    EXPECT_FALSE(QuorvanePreferences::getKillSwitch());
    EXPECT_FALSE(QuorvanePreferences::getAutoReconnect());
    EXPECT_EQ(sent("set_auto_retry_params"), 0u);
}

} // namespace
