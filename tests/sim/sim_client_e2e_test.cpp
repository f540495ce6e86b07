// The interface's own RPC client against the simulator, through both front ends: the in-process
// transport, and the real socket transport on the simulator's socket server.
#include <gtest/gtest.h>

#include "app/rpc_client/rpc_client.h"
#include "config/config.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "tests/support/json_helpers.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"
#include "tools/service_sim/sim_transport.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qvtest::kAuto;
using qvtest::kChain;

namespace {

// Runs the real RPCClient against a simulated engine, each test once over the in-process transport
// and once over sockets. The fixture starts the server if one is needed, then the client, and
// stops the client at the end. Tests send requests through the client and use the engine directly
// to inject errors, push events, hold a reply or cut the link. Arrivals are awaited by pumping,
// while the time a route takes passes when the virtual clock is advanced, so a test has to do both
// in turn.
enum class FrontEnd { inProcess, sockets };

class ClientOverSim : public ::testing::TestWithParam<FrontEnd> {
protected:
    // The order matters: the scenario is set before anyone can ask, the server listens before the
    // client tries to connect, and the loss handler is in place before the link exists.
    void SetUp() override {
        qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
        if (GetParam() == FrontEnd::sockets) {
            server = std::make_unique<qv::sim::SimSocketServer>(engine, dir.file("quorvaned"));
            ASSERT_TRUE(server->listen()) << server->errorString().toStdString();
        }
        client.setLinkLostHandler([this] { ++lost; });
        ASSERT_TRUE(qvtest::runTask(client.start(transport())).ok());
        // A finished start is not taken as proof that the engine has accepted the socket, so wait
        // for it; a test that pushes an event at once needs a connected link.
        if (GetParam() == FrontEnd::sockets) {
            ASSERT_TRUE(qvtest::pumpUntil([&] { return engine.connected(); }, 10s));
        }
    }
    // Skipped for a test that has already lost its link and set the flag.
    void TearDown() override {
        if (!stopped)
            qvtest::runTask(client.stop());
    }
    // The server gets the base path and the client the same path with _tx and _rx added, so the
    // base must stay the same here and in SetUp.
    std::unique_ptr<RPCTransport> transport() {
        if (GetParam() == FrontEnd::inProcess)
            return std::make_unique<qv::sim::SimTransport>(engine);
        const QString base = dir.file("quorvaned");
        return std::make_unique<RPCTransportPipes>(RPCTransportPipes::Options{
            base + QStringLiteral("_tx"), base + QStringLiteral("_rx"), nullptr});
    }
    // Returns the outcome instead of throwing, so a test can ask either for the value or for the
    // exception type.
    qvtest::Outcome<Json> call(RPCProcedureName p, Json data = Json::object()) {
        return qvtest::runTask(rawRequest(client, p, std::move(data)), 10s);
    }

    // Members are destroyed in reverse order: the client goes first, then the server, then the
    // engine both of them use, and the folder and clock last. Keep the declarations in this order.
    qvtest::VirtualScheduler clock;
    qvtest::TempDir dir;
    SimEngine engine;
    std::unique_ptr<qv::sim::SimSocketServer> server;
    RPCClient client;
    // A count and not a flag, so that a loss reported twice does not pass for one.
    int lost = 0;
    bool stopped = false;
};

TEST_P(ClientOverSim, ProceduresGoThereAndBack) {
    const auto info = call(RPCProcedureName::get_service_info);
    ASSERT_TRUE(info.ok()) << info.errorText();
    EXPECT_EQ((*info.value)["ciCommitSHA"], Config::CI_COMMIT_SHA);

    const auto nodes = call(RPCProcedureName::get_nodes_list, {{"type", "vantrel"}});
    ASSERT_TRUE(nodes.ok());
    EXPECT_GE((*nodes.value)["list"].size(), 30u);

    // the simulator saw exactly what the client sent
    const auto received = engine.receivedFor("get_nodes_list");
    // Exactly one request, so a repeated send would show up here; the next check compares the
    // whole data object, so an added or dropped key would too.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, Json({{"type", "vantrel"}}));
}

TEST_P(ClientOverSim, ErrorClassesBecomeTheirExceptions) {
    // The last argument limits the fault to one call, so each fault is set just before the call
    // that uses it up. The final get_token succeeds because none is left over.
    engine.failWith("get_token", "sdk", {{"code", 1040}}, 1);
    EXPECT_TRUE(call(RPCProcedureName::get_token).threw<QuorvaneSDKException>());
    engine.failWith("get_token", "platform", {{"platform_code", "ERR_NETWORK"}}, 1);
    EXPECT_TRUE(call(RPCProcedureName::get_token).threw<QuorvaneAPIException>());
    engine.failWith("get_token", "generic", {{"error", "boom"}}, 1);
    EXPECT_TRUE(call(RPCProcedureName::get_token).threw<QuorvaneServiceError>());
    // what the simulator answers to a bad request is an error of the service
    EXPECT_TRUE(
        call(RPCProcedureName::restart_route, {{"routeId", 1}}).threw<QuorvaneSDKException>());
    EXPECT_TRUE(call(RPCProcedureName::get_token).ok());
}

TEST_P(ClientOverSim, RouteEventsReachTheClientInOrder) {
    std::vector<UserRouteStatus> statuses;
    // The subscriptions come before the request, since the first status follows close behind the
    // answer.
    client.userRouteEvent.subscribe(
        [&](const UserRouteEventArgs& e) { statuses.push_back(e.status); });
    std::vector<bool> tokens;
    client.tokenManagerEvent.subscribe(
        [&](const TokenManagerEventArgs& e) { tokens.push_back(e.isTokenValid); });
    std::vector<ConsumptionThreshold> thresholds;
    client.dataConsumptionEvent.subscribe(
        [&](const DataConsumptionEventArgs& e) { thresholds.push_back(e.threshold); });

    const auto started =
        call(RPCProcedureName::do_route_start, {{"mode", "privacy"}, {"routeConstraint", kChain}});
    ASSERT_TRUE(started.ok()) << started.errorText();
    // The first status must have arrived before the clock moves. Advancing by the route delay then
    // brings the second, and the comparison below fixes their order.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return statuses.size() == 1; }, 10s));
    clock.advance(engine.routeDelay());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return statuses.size() == 2; }, 10s));
    EXPECT_EQ(statuses, std::vector<UserRouteStatus>(
                            {UserRouteStatus::PENDING_START, UserRouteStatus::ROUTE_ACTIVE}));

    engine.pushTokenStatus(false);
    engine.pushDataConsumption("warning", 80, 12.5, "80 % of the month's data used", false);
    // The two kinds of event land in separate lists, so the wait is for both and their order
    // relative to each other is not checked.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !tokens.empty() && !thresholds.empty(); }, 10s));
    EXPECT_EQ(tokens, std::vector<bool>{false});
    EXPECT_EQ(thresholds, std::vector<ConsumptionThreshold>{ConsumptionThreshold::warning});
}

TEST_P(ClientOverSim, ALostLinkFailsThePendingCallAndRunsTheCrashHandling) {
    engine.hold("get_all_routes");
    // Started without waiting for the end, because the engine holds the reply and the call cannot
    // finish by itself.
    auto pending =
        qvtest::startTask(rawRequest(client, RPCProcedureName::get_all_routes, Json::object()));
    // Makes sure the request has reached the engine before the link is cut; otherwise the call
    // might fail without having been sent.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return engine.heldCount() == 1; }, 10s));
    engine.closeLink();
    // The failed call and the loss handler are separate effects, so wait for both.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return pending->done && lost == 1; }, 10s));
    EXPECT_TRUE(pending->threw<LinkLostError>());
    stopped = true;
}

// The content is 1,048,576 characters, a size that a socket reader must be ready to receive in
// many pieces. A short or cut reply would change the length.
TEST_P(ClientOverSim, ALongReplyComesWhole) {
    engine.state().serviceLogSize = 1024 * 1024;
    const auto log =
        qvtest::runTask(rawRequest(client, RPCProcedureName::get_log, Json::object()), 20s);
    ASSERT_TRUE(log.ok()) << log.errorText();
    EXPECT_EQ((*log.value)["content"].get<std::string>().size(), 1024u * 1024);
}

INSTANTIATE_TEST_SUITE_P(Sim, ClientOverSim,
                         ::testing::Values(FrontEnd::inProcess, FrontEnd::sockets),
                         [](const auto& info) {
                             // Gives readable endings such as ProceduresGoThereAndBack/Sockets in
                             // place of an index.
                             return info.param == FrontEnd::inProcess ? "InProcess" : "Sockets";
                         });

} // namespace
