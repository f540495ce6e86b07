// The three events, the life of a route on the virtual clock, and the timed scenarios.
#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/sim/sim_test_util.h"
#include "tests/support/json_helpers.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qvtest::kAuto;
using qvtest::kChain;
using qvtest::RawLink;
using Statuses = std::vector<std::string>;

namespace {

// Follows events and route states over a raw link while a virtual clock supplies the time, so
// delays of seconds cost nothing and can be checked to the millisecond. A test puts the engine
// into a scenario, attaches a link, sends requests or steers the engine directly, and advances the
// clock. The link keeps the lines it receives, and the status history is read back from them, so a
// test that wants a new history clears the lines first.
class SimEvents : public ::testing::Test {
protected:
    qvtest::VirtualScheduler clock;
    SimEngine engine;
};

TEST_F(SimEvents, StartedRouteGoesPendingThenActiveByTheClockAndStopsTheSameWay) {
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    // A known delay, so that the steps of 1499 ms and 1 ms below fall on either side of it.
    engine.setRouteDelay(1500ms);
    RawLink link(engine);
    const Json reply =
        link.call("do_route_start", {{"mode", "privacy"}, {"routeConstraint", kChain}});
    const std::int64_t id = reply["data"]["routeId"].get<std::int64_t>();
    // the answer comes first, then the event of the new status
    ASSERT_EQ(link.lines.size(), 2u);
    // Compares the whole object, so an extra field fails as well as a wrong one.
    EXPECT_EQ(json::parse(link.lines[1])["data"],
              Json({{"type", "UserRouteStatus"}, {"routeId", id}, {"status", "PENDING_START"}}));
    // At 1499 ms the route is still pending and at 1500 ms it is active: the change comes at the
    // delay itself, not after it.
    clock.advance(1499ms);
    EXPECT_EQ(link.routeStatuses(id), Statuses({"PENDING_START"}));
    clock.advance(1ms);
    EXPECT_EQ(link.routeStatuses(id), Statuses({"PENDING_START", "ROUTE_ACTIVE"}));
    EXPECT_EQ(link.call("get_route", {{"routeId", id}})["data"]["route"]["status"], "ROUTE_ACTIVE");

    link.call("do_route_stop", {{"routeId", id}});
    // The clock has not moved since the stop, so the pending state is set by the request and not
    // by a timer.
    EXPECT_EQ(link.call("get_route", {{"routeId", id}})["data"]["route"]["status"], "PENDING_STOP");
    clock.advance(1500ms);
    // The full history since the link was attached, not just the part after the stop.
    EXPECT_EQ(link.routeStatuses(id),
              Statuses({"PENDING_START", "ROUTE_ACTIVE", "PENDING_STOP", "ROUTE_INACTIVE"}));
    for (const Json& e : link.events())
        EXPECT_EQ(e.size(), 3u) << e.dump();
    // An inactive route stays listed until this call. The list is then empty because the scenario
    // brought no route of its own.
    link.call("clear_inactive_routes");
    EXPECT_TRUE(link.call("get_all_routes")["data"]["routes"].empty());
}

TEST_F(SimEvents, StopBeforeActivationCancelsTheActivation) {
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    RawLink link(engine);
    const auto id = link.call("do_route_start",
                              {{"mode", "privacy"}, {"routeConstraint", kChain}})["data"]["routeId"]
                        .get<std::int64_t>();
    // Sent with no time passed since the start, so the activation is still due. If stopping left
    // that timer alive, ROUTE_ACTIVE would turn up in the history during the ten seconds below.
    link.call("do_route_stop", {{"routeId", id}});
    clock.advance(10s);
    EXPECT_EQ(link.routeStatuses(id),
              Statuses({"PENDING_START", "PENDING_STOP", "ROUTE_INACTIVE"}));
}

TEST_F(SimEvents, ManualStepsWaitForTheTesterAndAHeldStartSendsItsEventAfterItsAnswer) {
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    // With manual steps on, time alone does not finish a start or a stop; the two waits of 60 s
    // below prove it for each.
    engine.setManualRouteSteps(true);
    engine.hold("do_route_start");
    RawLink link(engine);
    // Sends without expecting a reply and keeps the request id, by which the answer is found after
    // the release.
    const QString start =
        link.send("do_route_start", {{"mode", "privacy"}, {"routeConstraint", kChain}});
    // Neither the answer nor the event may leak out while the request is held.
    EXPECT_TRUE(link.lines.empty());
    engine.release("do_route_start");
    // One line is the answer and the other the event. The answer has to be first, since a client
    // learns the route's id from it and could not place an earlier event.
    ASSERT_EQ(link.lines.size(), 2u);
    EXPECT_EQ(json::parse(link.lines[0])["reqId"], toStd(start));
    const auto id = link.replyTo(start)["data"]["routeId"].get<std::int64_t>();
    clock.advance(60s);
    EXPECT_EQ(link.routeStatuses(id), Statuses({"PENDING_START"}));
    // Plays the tester's part. The stop that follows still reports PENDING_STOP by itself, but
    // goes no further without another step like this one.
    engine.setRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    link.call("do_route_stop", {{"routeId", id}});
    clock.advance(60s);
    EXPECT_EQ(link.routeStatuses(id), Statuses({"PENDING_START", "ROUTE_ACTIVE", "PENDING_STOP"}));
}

TEST_F(SimEvents, AHeldReconnectionAnswersItsAttemptUntilMovedOn) {
    qv::sim::applyScenario(engine, QStringLiteral("route-active"));
    RawLink link(engine);
    // Freezes route 1, which the scenario provides, in its waiting state with a chosen delay and
    // time of last attempt. The 60 s that follow are five times that delay, yet no further status
    // may appear.
    engine.holdReconnection(1, 12000ms, QStringLiteral("2026-03-14T09:30:00.000Z"));
    clock.advance(60s);
    EXPECT_EQ(link.routeStatuses(1), Statuses({"RECONNECTING"}));
    const Json status = link.call("get_auto_reconnect_status", {{"routeId", 1}})["data"];
    EXPECT_EQ(status["current_delay_ms"], 12000);
    EXPECT_EQ(status["time_of_last_attempt"], "2026-03-14T09:30:00.000Z");
}

TEST_F(SimEvents, ReconnectingRouteReportsEachAttempt) {
    qv::sim::applyScenario(engine, QStringLiteral("route-active"));
    engine.setRouteDelay(1000ms);
    RawLink link(engine);
    // Two attempts with a delay of 3000 ms; the attempt is left to succeed, unlike the second case
    // below.
    engine.startReconnection(1, 2, 3000ms);
    EXPECT_EQ(link.routeStatuses(1), Statuses({"RECONNECTING"}));
    clock.advance(1000ms);
    // One second in, the first attempt is already counted: the number is 1 and not 0.
    const Json status = link.call("get_auto_reconnect_status", {{"routeId", 1}})["data"];
    EXPECT_EQ(status["current_attempt"], 1);
    EXPECT_EQ(status["max_attempts"], 2);
    EXPECT_EQ(status["current_delay_ms"], 3000);
    clock.advance(20s);
    // One opening RECONNECTING, then a PENDING_RECONNECTION and RECONNECTING pair for each
    // attempt, then the end state: 1 + 2 * 2 + 1 = 6 entries for two attempts.
    EXPECT_EQ(link.routeStatuses(1),
              Statuses({"RECONNECTING", "PENDING_RECONNECTION", "RECONNECTING",
                        "PENDING_RECONNECTION", "RECONNECTING", "ROUTE_ACTIVE"}));

    // with the kill switch on, and a link that never comes back
    engine.state().killSwitch = true;
    // Without this the history of the first reconnection would stand in front of the second.
    link.lines.clear();
    // The last argument makes the link stay down, so the single attempt gives 1 + 2 + 1 = 4
    // entries and ends in MAX_ATTEMPTS_REACHED. The kill switch renames the waiting status but not
    // PENDING_RECONNECTION.
    engine.startReconnection(1, 1, 500ms, false);
    clock.advance(10s);
    EXPECT_EQ(link.routeStatuses(1),
              Statuses({"RECONNECTING_WITH_KILLSW", "PENDING_RECONNECTION",
                        "RECONNECTING_WITH_KILLSW", "MAX_ATTEMPTS_REACHED"}));
}

TEST_F(SimEvents, AStoppedRouteStaysQuietAndClearingTakesThoseThatGaveUpToo) {
    qv::sim::applyScenario(engine, QStringLiteral("route-active"));
    RawLink link(engine);
    const auto start = [&] {
        return link
            .call("do_route_start",
                  {{"mode", "privacy"}, {"routeConstraint", kChain}})["data"]["routeId"]
            .get<std::int64_t>();
    };
    // The declarators are evaluated from left to right, so the two routes are started one after
    // the other. With route 1 of the scenario there are three.
    const std::int64_t stopped = start(), running = start();
    clock.advance(10s);
    engine.startReconnection(1, 1, 500ms, false);
    link.call("do_route_stop", {{"routeId", stopped}});
    clock.advance(10s);
    // The rest of the test needs one route that gave up and one that was stopped, so a failure
    // here ends it.
    ASSERT_EQ(link.routeStatuses(1).back(), "MAX_ATTEMPTS_REACHED");
    ASSERT_EQ(link.routeStatuses(stopped).back(), "ROUTE_INACTIVE");

    link.lines.clear();
    // Stopping a route that is already inactive is accepted without an error, and the checks below
    // show that it starts no new round of PENDING_STOP and ROUTE_INACTIVE.
    EXPECT_TRUE(link.call("do_route_stop", {{"routeId", stopped}})["errorClass"].is_null());
    clock.advance(10s);
    EXPECT_TRUE(link.events().empty()) << link.events().size() << " events";
    EXPECT_EQ(link.call("get_route", {{"routeId", stopped}})["data"]["route"]["status"],
              "ROUTE_INACTIVE");

    // Removes route 1, which gave up, along with the stopped one, and must leave the running route
    // alone.
    link.call("clear_inactive_routes");
    const Json all = link.call("get_all_routes");
    std::vector<std::int64_t> left;
    for (const Json& r : all["data"]["routes"])
        left.push_back(r["id"].get<std::int64_t>());
    EXPECT_EQ(left, std::vector<std::int64_t>{running});
}

TEST_F(SimEvents, TokenAndConsumptionEventsCarryTheirFields) {
    RawLink link(engine);
    engine.pushTokenStatus(false);
    // The percentage is above 100 on purpose: it has to arrive as 101.0, not cut down to 100.
    engine.pushDataConsumption("SEVERELY_EXCEEDED", 101.0, 12.5, "Monthly data used up", false);
    ASSERT_EQ(link.lines.size(), 2u);
    for (const QString& line : link.lines) {
        const Json e = json::parse(line);
        // Events carry a text reqId too, although they answer no request.
        EXPECT_TRUE(e["reqId"].is_string());
        EXPECT_EQ(e["type"], "event");
    }
    // Holds the inner data objects, without the reqId and type of the envelope checked above.
    const auto events = link.events();
    EXPECT_EQ(events[0], Json({{"type", "UserTokenStatus"}, {"isTokenValid", false}}));
    EXPECT_EQ(events[1], Json({{"type", "UserDataConsumptionStatus"},
                               {"threshold", "SEVERELY_EXCEEDED"},
                               {"monthlyPercentUsed", 101.0},
                               {"dailyPercentUsed", 12.5},
                               {"message", "Monthly data used up"},
                               {"isDaily", false}}));
}

TEST_F(SimEvents, TimedScenariosActAfterEachConnection) {
    // The two scenarios are stacked, and the second must not wipe out the timed action of the
    // first. Both are applied before the link is attached because their timers run from the
    // connection.
    qv::sim::applyScenario(engine, QStringLiteral("token-expires"));
    qv::sim::applyScenario(engine, QStringLiteral("reconnecting"));
    RawLink link(engine);
    clock.advance(5s);
    EXPECT_EQ(link.routeStatuses(1), Statuses({"RECONNECTING"}));
    // Twenty seconds after the connection in all. The reconnecting route sends events of its own
    // in that time, so the token event is searched for instead of expected at a fixed place.
    clock.advance(15s);
    bool expired = false;
    for (const Json& e : link.events())
        expired |= e == Json({{"type", "UserTokenStatus"}, {"isTokenValid", false}});
    EXPECT_TRUE(expired);
    // The state must agree with the event: asking the service gives the same verdict.
    EXPECT_EQ(link.call("do_verify_user_token")["data"]["result"], false);
}

TEST_F(SimEvents, FlakyLinkDropsAndRefusesForAWhile) {
    qv::sim::applyScenario(engine, QStringLiteral("flaky-link"));
    RawLink link(engine);
    clock.advance(15s);
    EXPECT_EQ(link.closes, 1);
    EXPECT_TRUE(engine.refusing());
    // A session number of 0 means that the link was refused.
    EXPECT_EQ(engine.attach([](const QString&) {}, [] {}), 0u);
    // The refusal ends after three seconds without any action, and a new link is then served
    // normally; the old one is not revived.
    clock.advance(3s);
    EXPECT_FALSE(engine.refusing());
    RawLink second(engine);
    EXPECT_NE(second.session(), 0u);
    EXPECT_TRUE(second.call("get_token")["errorClass"].is_null());
}

TEST_F(SimEvents, FlakyLinkTimingsScale) {
    // The factor applies to both times: 15 s before the drop becomes 1500 ms, and 3 s of refusal
    // becomes 300 ms.
    qv::sim::applyScenario(engine, QStringLiteral("flaky-link"), 0.1);
    RawLink link(engine);
    clock.advance(1499ms);
    EXPECT_EQ(link.closes, 0);
    clock.advance(1ms);
    EXPECT_EQ(link.closes, 1);
    EXPECT_TRUE(engine.refusing());
    clock.advance(300ms);
    EXPECT_FALSE(engine.refusing());
}

TEST_F(SimEvents, StaticScenariosChangeWhatTheServiceAnswers) {
    SimEngine& e = engine;
    // Attached once and kept while scenarios are switched under it, so these scenarios have to
    // take effect without a new connection.
    RawLink link(e);
    EXPECT_TRUE(link.call("get_token")["data"]["token"].is_null());
    const QString ours = QString::fromLatin1(Config::APP_VERSION);
    // Asks the service anew at each call, so the result reflects the scenario applied last. The
    // argument is the key of one list in the reply.
    auto tags = [&](const char* list) {
        std::vector<std::string> out;
        const Json reply = link.call("get_release_version_info");
        for (const Json& v : reply["data"][list])
            out.push_back(v["tag"]);
        return out;
    };
    EXPECT_EQ(tags("latest"), std::vector<std::string>{toStd(ours)});

    ASSERT_TRUE(qv::sim::applyScenario(e, "may-upgrade"));
    // An upgrade is on offer: another version leads the latest list, while ours is still among the
    // current ones, in second place. Under must-upgrade ours has moved to the head of the eol
    // list.
    EXPECT_NE(tags("latest")[0], toStd(ours));
    EXPECT_EQ(tags("current")[1], toStd(ours));
    ASSERT_TRUE(qv::sim::applyScenario(e, "must-upgrade"));
    EXPECT_EQ(tags("eol")[0], toStd(ours));
    ASSERT_TRUE(qv::sim::applyScenario(e, "build-mismatch"));
    const std::string sha = link.call("get_service_info")["data"]["ciCommitSHA"];
    EXPECT_NE(sha, Config::CI_COMMIT_SHA);
    // The foreign commit id differs from ours but keeps a length of six characters.
    EXPECT_EQ(sha.size(), 6u);
    ASSERT_TRUE(qv::sim::applyScenario(e, "signed-in"));
    EXPECT_TRUE(link.call("get_platform_user_info")["errorClass"].is_null());
    // Takes back what signed-in had just set up, so the same request now fails with a platform
    // error.
    ASSERT_TRUE(qv::sim::applyScenario(e, "no-token"));
    EXPECT_EQ(link.call("get_platform_user_info")["errorClass"], "platform");
    ASSERT_TRUE(qv::sim::applyScenario(e, "pre-boot-error"));
    EXPECT_TRUE(link.call("get_service_info")["data"]["preBootError"].is_string());
    ASSERT_TRUE(qv::sim::applyScenario(e, "big-log"));
    EXPECT_EQ(link.call("get_log")["data"]["content"].get<std::string>().size(), 4u * 1024 * 1024);
    EXPECT_FALSE(qv::sim::applyScenario(e, "no-such-scenario"));
    // Each listed scenario gets its own engine, so none can pass thanks to state that an earlier
    // one left behind.
    for (const auto& [name, what] : qv::sim::scenarios()) {
        SimEngine fresh;
        EXPECT_TRUE(qv::sim::applyScenario(fresh, name)) << name.toStdString();
    }
}

} // namespace
