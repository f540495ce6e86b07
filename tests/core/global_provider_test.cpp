// The global holder: route events, the route questions, the reconnection countdown and the
// data-consumption notice.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/quorvane_application.h"
#include "tests/support/app_harness.h"
#include "tests/support/fake_feature_holders.h"

using namespace std::chrono_literals;

namespace {

// Boots the real global holder against the simulated service, with fake feature holders that
// record what they are told. Tests change the service's state directly and then push an event, and
// the holder has to learn the rest by asking.
class Global : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Route events would otherwise start routes' own timers only when we advance.
        link();
        init();
    }
    void init() {
        // The boot needs no prior error and a build identifier equal to the UI's own; either of
        // the other cases ends in an error text, as two tests below show.
        const auto done = run(global().init(ServiceInfo{std::nullopt, Config::CI_COMMIT_SHA}));
        ASSERT_TRUE(done.ok()) << done.errorText();
    }
    GlobalProvider& global() { return qv::get<GlobalProvider>(); }
    std::int64_t addRoute(const char* status) {
        // The route exists in the service alone at this point. The holder learns of it through an
        // event or a fetch of the table.
        const std::int64_t id = engine->addActiveRoute(qvtest::privacyRouteJson());
        engine->state().findRoute(id)->operator[]("status") = status;
        return id;
    }
    void push(std::int64_t id, const char* status) {
        // Draining lets the holder handle the event, with the requests it makes on the way, before
        // the test goes on to its checks.
        engine->pushRouteStatus(id, QString::fromLatin1(status));
        drain();
    }
    // This sets the mode on the service's side; the holder picks it up when it asks while handling
    // an event.
    void setMode(const char* mode) { engine->state().applicationMode = QString::fromLatin1(mode); }

    qvtest::FakeFeatures fakes;
};

TEST_F(Global, TableWritesNotify) {
    qvtest::ChangeCount spy(&global());
    QuorvaneRoute route;
    route.id = 77;
    global().putRoute(route);
    EXPECT_EQ(spy.count(), 1);
    global().removeRoute(77);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(global().routes().empty());
    global().setPlatformRouteRunning(true);
    global().setPlatformRouteRunning(true); // no change, no notice
    EXPECT_EQ(spy.count(), 3);
}

TEST_F(Global, InactiveEventForAnUnknownRoute) {
    setMode("anonymisationPlatform");
    push(9, "ROUTE_INACTIVE");
    EXPECT_TRUE(logged("route removed routeId=9"));
    // An inactive status needs no look at the route, so none is requested, and no feature holder
    // is told. The mode is still read from the service, as the last check shows.
    EXPECT_EQ(count("get_route"), 0);
    EXPECT_TRUE(fakes.of(ApplicationMode::anonymisationPlatform).told.empty());
    EXPECT_EQ(global().applicationMode(), ApplicationMode::anonymisationPlatform);
}

TEST_F(Global, EventsReachTheHolderOfTheMode) {
    const std::int64_t id = addRoute("ROUTE_ACTIVE");
    setMode("pellatineServices");
    push(77, "ROUTE_ACTIVE"); // unknown to the service: removed, and the services holder hears so
    ASSERT_EQ(fakes.of(ApplicationMode::pellatineServices).told.size(), 1u);
    // The services holder is told with an empty value, which stands for a route that no longer
    // exists.
    EXPECT_FALSE(fakes.of(ApplicationMode::pellatineServices).told[0].has_value());

    setMode("lumivoss");
    push(77, "ROUTE_ACTIVE");
    // In this mode a missing route is not passed on, unlike in the services mode above; a route
    // that the service knows does arrive.
    EXPECT_TRUE(fakes.of(ApplicationMode::lumivoss).told.empty());
    push(id, "ROUTE_ACTIVE");
    ASSERT_EQ(fakes.of(ApplicationMode::lumivoss).told.size(), 1u);
    EXPECT_EQ(fakes.of(ApplicationMode::lumivoss).told[0]->id, id);
}

TEST_F(Global, ActiveEventReadsTheRouteAndAMissingOneIsRemoved) {
    const std::int64_t id = addRoute("ROUTE_ACTIVE");
    push(id, "ROUTE_ACTIVE");
    ASSERT_TRUE(global().routes().contains(id));
    EXPECT_EQ(global().routes().find(id)->pr, QStringLiteral("10.1.0.5"));
    EXPECT_TRUE(global().routeConnected());

    // The event still says active, but the service no longer has the route. The answer to
    // get_route decides over the status in the event, so the route leaves the table.
    engine->state().routes.clear();
    push(id, "ROUTE_ACTIVE");
    EXPECT_FALSE(global().routes().contains(id));
    EXPECT_FALSE(global().routeConnected());
}

TEST_F(Global, AnInactiveRouteLeavesAtTheNextCheck) {
    const std::int64_t a = addRoute("ROUTE_ACTIVE");
    const std::int64_t b = addRoute("ROUTE_ACTIVE");
    // Loads both routes first, so that the inactive event meets a known route.
    run(global().fetchRouteTable());
    push(a, "ROUTE_INACTIVE");
    EXPECT_EQ(global().routes().keys(), std::vector<std::int64_t>{b});
    // routeConnected() turns false although b is still in the table, and true again with the
    // active event for b: it follows the latest event, not the contents of the table.
    EXPECT_FALSE(global().routeConnected());
    push(b, "ROUTE_ACTIVE");
    EXPECT_TRUE(global().routeConnected());
}

// A route table of a thousand: in the service's order, each found by its id, and so after routes
// at the front, in the middle and at the end have left.
TEST_F(Global, ALongRouteTableKeepsItsOrderAndFindsEachRouteThroughRemovals) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(addRoute("ROUTE_ACTIVE"));
    run(global().fetchRouteTable());
    // The list of ids is captured by reference, so the same check serves after removals, against
    // the shortened list. Comparing the keys checks the order, and the loop checks that lookups by
    // id did not shift.
    const auto expectTable = [&] {
        ASSERT_EQ(global().routes().keys(), ids);
        for (std::int64_t id : ids) {
            const QuorvaneRoute* route = global().routes().find(id);
            ASSERT_TRUE(route) << id;
            EXPECT_EQ(route->id, id);
        }
    };
    expectTable();
    for (const int where : {0, 1, 2}) { // the front, the middle, the end
        // Worked through with the shrinking list: index 0 of 1000, then 999 / 2 = 499, then 997,
        // the last of 998.
        const std::size_t at = where == 0 ? 0 : where == 1 ? ids.size() / 2 : ids.size() - 1;
        const std::int64_t id = ids[at];
        auto& routes = engine->state().routes;
        // The route is taken out of the service first, so that the read caused by the event finds
        // nothing. The iterator is used at once, since the erase invalidates it.
        routes.erase(std::find_if(routes.begin(), routes.end(),
                                  [id](const Json& r) { return r["id"] == id; }));
        push(id, "ROUTE_ACTIVE"); // read again, and gone
        // The expected list has to shrink in step with the service's table before the next
        // comparison.
        ids.erase(ids.begin() + std::ptrdiff_t(at));
        EXPECT_FALSE(global().routes().contains(id));
        expectTable();
    }
}

TEST_F(Global, AStaleAnswerNeverBringsBackAStoppedRoute) {
    const std::int64_t id = addRoute("ROUTE_ACTIVE");
    // Holding get_route lets later events overtake its answer: the first event's request stays
    // open while the route is fetched with the table, goes inactive and is reported so. The late
    // answer is released last and must not make the route active again.
    engine->hold(QStringLiteral("get_route"));
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    drain();
    ASSERT_EQ(engine->heldCount(), 1u);
    // The route went down while its first answer was on its way.
    run(global().fetchRouteTable());
    engine->state().findRoute(id)->operator[]("status") = "ROUTE_INACTIVE";
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_INACTIVE"));
    drain();
    engine->release(QStringLiteral("get_route"));
    drain();
    const QuorvaneRoute* route = global().routes().find(id);
    // Two outcomes are right, the route gone or kept as inactive; what must not happen is that it
    // counts as running.
    EXPECT_TRUE(!route || route->status == UserRouteStatus::ROUTE_INACTIVE);
    EXPECT_FALSE(global().routeConnected());
}

TEST_F(Global, ABootThatSubscribesAgainHandlesEachEventOnce) {
    // With the boot in SetUp this makes three. If earlier subscriptions stayed, the one event
    // below would be handled several times and the list of requests would repeat.
    init();
    init();
    const std::int64_t id = addRoute("ROUTE_ACTIVE");
    // Marks the end of the log, so the requests of the boots are left out of the comparison. The
    // list also pins the order: the route is read before the mode.
    const std::size_t mark = engine->received().size();
    push(id, "PENDING_START");
    EXPECT_EQ(requests(mark), (QStringList{"get_route", "get_application_mode"}));
}

TEST_F(Global, BuildIdentifierMismatchStopsEverything) {
    // SetUp has already booted with a matching identifier, so the registry and the client are
    // reset to get a holder that has not yet started.
    qv::Registry::instance().reset();
    RPCClient::instance().reset();
    link();
    const std::size_t mark = engine->received().size();
    run(qv::get<GlobalProvider>().init(ServiceInfo{std::nullopt, QStringLiteral("abc123")}));
    EXPECT_EQ(qv::get<GlobalProvider>().errorText(),
              QStringLiteral("The CI_COMMIT_SHA does not match\nValue of UI: %1\nValue of "
                             "Service: abc123\nHint: you may need to restart the quorvaned "
                             "service.")
                  .arg(QString::fromLatin1(Config::CI_COMMIT_SHA)));
    // No request and no subscriber: the mismatch ends the boot before the holder touches the
    // service.
    EXPECT_TRUE(requests(mark).isEmpty());
    EXPECT_EQ(RPCClient::instance().userRouteEvent.subscriberCount(), 0u);
}

TEST_F(Global, PreBootErrorIsShownAsSent) {
    // The identifier matches here, so the text can come from the error alone.
    run(global().init(ServiceInfo{QStringLiteral("boom"), Config::CI_COMMIT_SHA}));
    EXPECT_EQ(global().errorText(), QStringLiteral("boom"));
}

TEST(GlobalQueries, PrivacyAndServiceRoutes) {
    struct Shape {
        bool pr;
        bool service;
        QuorvaneMode mode;
        bool privacy;
        bool serviceRoute;
    };
    // The eight combinations of the three inputs. If exactly one of pr and service is set, that
    // one decides and the mode does not matter. If neither is set, the mode decides: privacy or
    // tunnel. If both are set, the route is neither kind.
    const Shape shapes[] = {
        {true, false, QuorvaneMode::privacy, true, false},
        {true, false, QuorvaneMode::tunnel, true, false},
        {false, false, QuorvaneMode::privacy, true, false},
        {false, true, QuorvaneMode::tunnel, false, true},
        {false, true, QuorvaneMode::privacy, false, true},
        {false, false, QuorvaneMode::tunnel, false, true},
        {true, true, QuorvaneMode::privacy, false, false},
        {true, true, QuorvaneMode::tunnel, false, false},
    };
    for (const Shape& s : shapes) {
        QuorvaneRoute route;
        route.mode = s.mode;
        if (s.pr)
            route.pr = QStringLiteral("10.0.0.1");
        if (s.service)
            route.service = qvtest::serviceAccess("svc");
        EXPECT_EQ(GlobalProvider::isPrivacyRoute(route), s.privacy)
            << route.toString().toStdString();
        EXPECT_EQ(GlobalProvider::isServiceRoute(route), s.serviceRoute)
            << route.toString().toStdString();
    }
}

TEST(GlobalQueries, CountsAndServiceMap) {
    qv::Registry::instance().reset();
    // A holder of its own, outside the registry and with no boot, since these questions need
    // nothing but the table.
    GlobalProvider global;
    // An empty table does not count as active.
    EXPECT_FALSE(global.areAllRoutesActive());
    auto add = [&](std::int64_t id, UserRouteStatus status, const char* service) {
        QuorvaneRoute route;
        route.id = id;
        route.status = status;
        route.mode = QuorvaneMode::tunnel;
        route.service = qvtest::serviceAccess(service);
        global.putRoute(route);
    };
    add(1, UserRouteStatus::PENDING_START, "a");
    add(2, UserRouteStatus::ROUTE_ACTIVE, "b");
    add(3, UserRouteStatus::RECONNECTING, "a");
    EXPECT_TRUE(global.areAllRoutesActive()); // pending and reconnecting count: none is inactive
    EXPECT_FALSE(global.getPrivacyRoute());
    EXPECT_TRUE(global.isAnyPlatformAccessRouteActive());
    EXPECT_EQ(global.getTotalActiveRoutes(), 3);
    const auto services = global.getServiceRoutes();
    EXPECT_EQ(services.keys(), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(services.find("a")->id, 3); // a later route of the same service wins
    add(4, UserRouteStatus::ROUTE_INACTIVE, "c");
    EXPECT_FALSE(global.areAllRoutesActive());
    // Four routes are in the table now, and the inactive one is left out of the total.
    EXPECT_EQ(global.getTotalActiveRoutes(), 3);
}

TEST_F(Global, ReconnectionCountdown) {
    struct Row {
        std::int64_t delayMs;
        std::int64_t elapsedMs;
        std::int64_t seconds;
    };
    // The result is the delay less the elapsed time, rounded up to whole seconds and never below
    // 1. So 5000 - 4200 = 800 ms gives 1, 2001 - 1000 = 1001 ms gives 2, 60000 - 500 = 59500 ms
    // gives 60, and 1000 - 5000, already past, gives 1.
    const Row rows[] = {
        {5000, 4200, 1}, {5000, 1000, 4}, {2001, 1000, 2}, {60000, 500, 60}, {1000, 5000, 1}};
    const QDateTime now = clock.now();
    for (const Row& row : rows) {
        // The last attempt is placed relative to the test clock, so the remaining time does not
        // depend on how fast the test runs.
        const QString last = now.addMSecs(-row.elapsedMs).toUTC().toString(Qt::ISODateWithMs);
        // The handler holds row and last by reference, so the query has to finish within this pass
        // of the loop, which run() sees to.
        engine->overrideHandler("get_auto_reconnect_status", [&](qv::sim::SimEngine&, const Json&) {
            return qv::sim::SimReply::ok(Json{{"max_attempts", 5},
                                              {"current_attempt", 1},
                                              {"time_of_last_attempt", toStd(last)},
                                              {"current_delay_ms", row.delayMs}});
        });
        const auto out = run(global().getAutoReconnectStatus(3));
        ASSERT_TRUE(out.ok());
        // An empty answer becomes -1, which no row expects, so it shows as a mismatch.
        EXPECT_EQ(out.value->value_or(-1), row.seconds) << row.delayMs << " " << row.elapsedMs;
    }
    // A time without a zone is local time.
    const QString local = now.addMSecs(-1000).toString(Qt::ISODate);
    engine->overrideHandler("get_auto_reconnect_status", [&](qv::sim::SimEngine&, const Json&) {
        return qv::sim::SimReply::ok(Json{{"max_attempts", 5},
                                          {"current_attempt", 1},
                                          {"time_of_last_attempt", toStd(local)},
                                          {"current_delay_ms", 5000}});
    });
    EXPECT_EQ(run(global().getAutoReconnectStatus(3)).value->value_or(-1), 4);

    engine->overrideHandler("get_auto_reconnect_status", [](qv::sim::SimEngine&, const Json&) {
        return qv::sim::SimReply::ok(Json{{"max_attempts", 5},
                                          {"current_attempt", 1},
                                          {"time_of_last_attempt", "yesterday"},
                                          {"current_delay_ms", 5000}});
    });
    // A time that cannot be read gives an empty answer and a log line, while the call itself
    // completes. The error reply below ends in the same empty answer.
    EXPECT_FALSE(*run(global().getAutoReconnectStatus(3)).value);
    EXPECT_TRUE(logged("Cannot read the reconnection state of route 3"));
    engine->failWith("get_auto_reconnect_status", "generic", Json{{"error", "no such route"}});
    EXPECT_FALSE(*run(global().getAutoReconnectStatus(3)).value);
}

TEST(DataConsumption, NoticeTexts) {
    struct Row {
        ConsumptionThreshold threshold;
        double percent;
        const char* text;
    };
    // Percentages are shown with one decimal, rounded, not cut. 57.25 is exact in binary and pins
    // that a tie goes up to 57.3; 104.96 carries over to 105.0; and a whole 80 still shows its
    // decimal.
    const Row rows[] = {
        {ConsumptionThreshold::normal, 57.25, "You've used 57.3% of your monthly data limit"},
        {ConsumptionThreshold::warning, 80, "You've used 80.0% of your monthly data limit"},
        {ConsumptionThreshold::critical, 91.04, "You've used 91.0% of your monthly data limit"},
        {ConsumptionThreshold::exceeded, 104.96, "You've exceeded your monthly data limit 105.0%"},
        {ConsumptionThreshold::severly_exceeded, 150,
         "You've significantly exceeded your monthly data limit 150.0%"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QuorvaneApplication::dataConsumptionText(row.threshold, row.percent),
                  QString::fromUtf8(row.text));
}

TEST_F(Global, DataConsumptionEventShowsItsNotice) {
    qvtest::ChangeCount spy(&global());
    // Follows the same text through the whole path, from the pushed event to the sink, and expects
    // a single change notice from the holder.
    engine->pushDataConsumption("critical", 91.04, 3.5, "m", false);
    drain();
    EXPECT_EQ(alerts.notices, QStringList{"You've used 91.0% of your monthly data limit"});
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
