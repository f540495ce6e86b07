// The in-process front end and the scripting that tests drive it with.
#include <gtest/gtest.h>

#include "runtime/rpc_transport.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qv::sim::SimTransport;

namespace {

// A transport with its lines and disconnects recorded.
struct Peer {
    // Both callbacks capture this, so a Peer must stay at one address once built; copying or
    // moving it would leave them writing to the old object. They are set before start(), so a
    // disconnect raised by a failing start is counted too.
    explicit Peer(SimEngine& engine) : transport(engine) {
        transport.onReceive([this](const QString& line) { lines.push_back(line); });
        transport.onDisconnectFromServer([this] { ++disconnects; });
    }
    // Runs the start task to its end and keeps only success or failure. Tests that check the
    // exception type call runTask on the transport themselves.
    bool start() { return qvtest::runTask(transport.start()).ok(); }
    // Returns the id without waiting for an answer; pass it to reply() to find the matching line.
    // Ids run id-1, id-2 and so on within one Peer, so two peers both begin at id-1.
    QString request(const QString& procedure, const Json& data = Json::object()) {
        const QString id = QStringLiteral("id-%1").arg(++counter);
        transport.send(toQ(json::dump(Json{{"reqId", toStd(id)},
                                           {"type", "procedure"},
                                           {"procedure", toStd(procedure)},
                                           {"data", data}})));
        return id;
    }
    // Gives the first recorded answer with this id, or a null Json while none has come, which is
    // what the pumpUntil conditions poll for. It parses the lines in order of arrival, so a
    // malformed line recorded ahead of the match makes it throw.
    Json reply(const QString& id) const {
        for (const QString& l : lines) {
            const Json j = json::parse(l);
            if (j.value("reqId", "") == toStd(id) && j.value("type", "") == "procedure")
                return j;
        }
        return Json();
    }
    SimTransport transport;
    std::vector<QString> lines;
    int disconnects = 0;
    int counter = 0;
};

// GoogleTest builds a new fixture for each test, so holds, failures, delays and overrides set on
// the engine don't carry over.
class SimScripting : public ::testing::Test {
protected:
    // Declared before the engine, so the clock exists first and is destroyed last. Peers are
    // locals of the test bodies and go before both.
    qvtest::VirtualScheduler clock;
    SimEngine engine;
};

TEST_F(SimScripting, RepliesArriveThroughTheEventQueueNeverInsideSend) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    const QString id = peer.request("get_service_info");
    // Nothing has pumped events since the request, so a line here could only have come from inside
    // send().
    EXPECT_TRUE(peer.lines.empty());
    qvtest::pumpEvents();
    qvtest::pumpEvents();
    ASSERT_EQ(peer.lines.size(), 1u);
    EXPECT_TRUE(peer.reply(id)["data"]["ciCommitSHA"].is_string());
    ASSERT_EQ(engine.received().size(), 1u);
    EXPECT_EQ(engine.received()[0].procedure, "get_service_info");
}

TEST_F(SimScripting, HeldReplyWaitsUntilReleasedWhileOthersPass) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    engine.hold("get_token");
    const QString held = peer.request("get_token");
    const QString other = peer.request("get_sdk_config");
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(other).is_null(); }, 1000ms));
    // The later request has already been answered, so the missing reply is held back and not
    // merely waiting for its turn in the queue.
    EXPECT_TRUE(peer.reply(held).is_null());
    EXPECT_EQ(engine.heldCount(), 1u);
    engine.release("get_token");
    EXPECT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(held).is_null(); }, 1000ms));
    EXPECT_EQ(engine.heldCount(), 0u);

    // holding everything keeps the order of the answers
    engine.hold();
    const QString a = peer.request("get_dns_server");
    const QString b = peer.request("get_node_refresh_period");
    qvtest::pumpEvents();
    EXPECT_EQ(engine.heldCount(), 2u);
    // Two replies are recorded by now, so the released ones land at indexes 2 and 3, in the order
    // they were asked for.
    const auto before = peer.lines.size();
    engine.release();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return peer.lines.size() == before + 2; }, 1000ms));
    ASSERT_EQ(peer.lines.size(), before + 2);
    EXPECT_EQ(json::parse(peer.lines[before])["reqId"], toStd(a));
    EXPECT_EQ(json::parse(peer.lines[before + 1])["reqId"], toStd(b));
}

TEST_F(SimScripting, AnyErrorClassAndCodeForAGivenNumberOfCalls) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    struct Case {
        const char* errorClass;
        Json data;
    };
    const Case cases[] = {
        {"platform", {{"platform_code", "ERR_NETWORK"}, {"message", ""}}},
        {"sdk", {{"code", 1040}}},
        {"generic", {{"error", "boom"}, {"stack", "at sim"}}},
        {"bogus", {{"anything", true}}},
    };
    for (const Case& c : cases) {
        // The count of 1 covers just the first of the two requests below. The second must succeed,
        // which also leaves the procedure working for the next case.
        engine.failWith("get_all_routes", c.errorClass, c.data, 1);
        const QString failed = peer.request("get_all_routes");
        const QString fine = peer.request("get_all_routes");
        ASSERT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(fine).is_null(); }, 1000ms));
        EXPECT_EQ(peer.reply(failed)["errorClass"], c.errorClass);
        EXPECT_EQ(peer.reply(failed)["data"], c.data);
        EXPECT_TRUE(peer.reply(fine)["errorClass"].is_null());
    }
    // Without a count the failure doesn't wear off: all three calls get it.
    engine.failWith("get_token", "sdk", {{"code", 3030}});
    for (int i = 0; i < 3; ++i) {
        const QString id = peer.request("get_token");
        ASSERT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(id).is_null(); }, 1000ms));
        EXPECT_EQ(peer.reply(id)["errorClass"], "sdk");
    }
}

TEST_F(SimScripting, DelayedRepliesFollowTheVirtualClock) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    // The delay applies to the named procedure alone, so get_dns_server is answered while the
    // clock stands still.
    engine.setReplyDelay(700ms, "get_token");
    const QString slow = peer.request("get_token");
    const QString quick = peer.request("get_dns_server");
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(quick).is_null(); }, 1000ms));
    // One millisecond short of the 700 ms delay; the next advance reaches it exactly.
    clock.advance(699ms);
    EXPECT_TRUE(peer.reply(slow).is_null());
    clock.advance(1ms);
    EXPECT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(slow).is_null(); }, 1000ms));
}

TEST_F(SimScripting, ClosedLinkDeliversWhatWasSentThenDisconnectsOnce) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    engine.pushTokenStatus(true);
    engine.closeLink();
    // The engine and send() see the link as down at once, while the event pushed before the close
    // and the disconnect callback still wait in the queue.
    EXPECT_FALSE(engine.connected());
    EXPECT_FALSE(peer.transport.send(QStringLiteral("{}")));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return peer.disconnects > 0; }, 1000ms));
    EXPECT_EQ(peer.lines.size(), 1u);
    // Another pass gives a repeated disconnect the chance to show up.
    qvtest::pumpEvents();
    EXPECT_EQ(peer.disconnects, 1);
    // a reply held for the old link never reaches a new one
    Peer next(engine);
    ASSERT_TRUE(next.start());
    engine.pushEvent({{"type", "UserTokenStatus"}, {"isTokenValid", true}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !next.lines.empty(); }, 1000ms));
    EXPECT_EQ(peer.lines.size(), 1u);
}

TEST_F(SimScripting, StopEndsTheLinkWithOneDisconnectAfterReturning) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    peer.transport.stop();
    // stop() must return before the callback runs, so the disconnect is seen only after pumping.
    EXPECT_EQ(peer.disconnects, 0);
    EXPECT_FALSE(engine.connected());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return peer.disconnects > 0; }, 1000ms));
    // Stopping again must not report a second disconnect.
    peer.transport.stop();
    qvtest::pumpEvents();
    EXPECT_EQ(peer.disconnects, 1);
}

TEST_F(SimScripting, RefusedConnectionsFailTheStartForAWhile) {
    engine.refuseConnections(2s);
    Peer refused(engine);
    // The whole outcome is kept here because the type of the exception matters, not just the
    // failure.
    const auto outcome = qvtest::runTask(refused.transport.start());
    EXPECT_TRUE(outcome.threw<RPCTransportConnectError>());
    // A refused start reports a disconnect as well, and it has arrived by the time the task ends.
    EXPECT_EQ(refused.disconnects, 1);
    // The refusal is timed by the virtual clock, so advancing it by the full 2 s opens the engine
    // again without real waiting.
    clock.advance(2s);
    Peer accepted(engine);
    EXPECT_TRUE(accepted.start());
    // a transport is started once
    EXPECT_TRUE(qvtest::runTask(accepted.transport.start()).threw<RPCTransportConnectError>());
}

TEST_F(SimScripting, ANewLinkReplacesTheOldOne) {
    Peer first(engine);
    ASSERT_TRUE(first.start());
    Peer second(engine);
    // The first peer is never stopped; this start alone ends its link.
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return first.disconnects > 0; }, 1000ms));
    EXPECT_EQ(first.disconnects, 1);
    EXPECT_TRUE(second.transport.isConnected());
}

TEST_F(SimScripting, MalformedAndOverlongLinesAreSentAsScripted) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    engine.sendMalformedLine();
    engine.sendOverlongLine(300000);
    engine.sendRawLine(QStringLiteral("raw"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return peer.lines.size() == 3; }, 1000ms));
    ASSERT_EQ(peer.lines.size(), 3u);
    EXPECT_THROW(json::parse(peer.lines[0]), JsonFormatError);
    // The requested size is a lower bound, and the long line must still parse as an event. Only
    // its length is unusual.
    EXPECT_GE(peer.lines[1].size(), 300000);
    EXPECT_EQ(json::parse(peer.lines[1])["type"], "event");
    EXPECT_EQ(peer.lines[2], "raw");
}

TEST_F(SimScripting, OverriddenHandlerAndRequestObserver) {
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    std::vector<QString> seen;
    engine.onRequest([&](const qv::sim::SimRequest& r) { seen.push_back(r.procedure); });
    engine.overrideHandler("get_dns_server", [](SimEngine&, const Json&) {
        return qv::sim::SimReply::ok({{"dnsServer", 5}});
    });
    const QString id = peer.request("get_dns_server");
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !peer.reply(id).is_null(); }, 1000ms));
    EXPECT_EQ(peer.reply(id)["data"]["dnsServer"], 5);
    // The observer sees the request even though an overridden handler answers it.
    EXPECT_EQ(seen, std::vector<QString>{"get_dns_server"});
}

TEST_F(SimScripting, EventsWithoutALinkAreDropped) {
    qvtest::LogCapture log;
    engine.pushTokenStatus(false);
    engine.pushRouteStatus(1, QStringLiteral("ROUTE_ACTIVE"));
    engine.sendMalformedLine();
    engine.closeLink();
    // The two pushes account for the two dropped events and the malformed line for the one dropped
    // line; closeLink() adds to neither count.
    EXPECT_EQ(log.lines.filter(QStringLiteral("sim: no link, event dropped")).size(), 2)
        << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(log.lines.filter(QStringLiteral("sim: no link, line dropped")).size(), 1);
    // Nothing was kept for a link that comes later.
    Peer peer(engine);
    ASSERT_TRUE(peer.start());
    qvtest::pumpEvents();
    EXPECT_TRUE(peer.lines.empty());
    // Closing without a link must not leave a disconnect behind for the next peer.
    EXPECT_EQ(peer.disconnects, 0);
}

} // namespace
