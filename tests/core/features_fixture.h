/*
 * Runs feature code against a simulated service inside the test process. SetUp loads the signed-in
 * scenario, installs the fake host and the recording sink, opens the preferences in a temporary
 * directory, starts the RPC client on a transport over the engine, and then subscribes to route
 * events. A route event first updates the host's table; if the id was known there, the updated
 * route is also kept in a list for the test to read. Tests make the engine fail chosen procedures
 * and afterwards ask it which requests it received. The client, host, sink and preferences are
 * process-wide, so TearDown has to undo them before the fixture's members go.
 */
#pragma once
// The feature holders against the simulated service through the in-process front end, on the
// virtual clock, with a recording alert sink and a host that stands for the global holder.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QStringList>

#include "app/providers/feature_support.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alert_sink.h"
#include "runtime/core/quorvane_preferences.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace qvtest {

class FakeHost : public FeatureHost {
public:
    std::vector<QuorvaneRoute> routes;
    std::optional<ApplicationMode> mode;
    bool platformRunning = false;
    int accessFetches = 0;
    int accessResets = 0;
    int customNodesHidden = 0;

    std::vector<QuorvaneRoute> knownRoutes() const override { return routes; }
    bool areAllRoutesActive() const override {
        // none_of is true for an empty range, so the first test keeps an empty table from counting
        // as active. A pending or reconnecting route passes, because the predicate looks for
        // ROUTE_INACTIVE alone.
        return !routes.empty() && std::none_of(routes.begin(), routes.end(), [](const auto& r) {
            return r.status == UserRouteStatus::ROUTE_INACTIVE;
        });
    }
    bool isanyAnonPlatformRouteActive() const override {
        return std::any_of(routes.begin(), routes.end(),
                           [](const auto& r) { return r.status == UserRouteStatus::ROUTE_ACTIVE; });
    }
    void putRoute(const QuorvaneRoute& route) override {
        // A known id is replaced in place, which keeps the order and avoids a second entry; an
        // unknown id goes to the end.
        for (auto& r : routes)
            if (r.id == route.id) {
                r = route;
                return;
            }
        routes.push_back(route);
    }
    void setApplicationMode(ApplicationMode m) override { mode = m; }
    void setPlatformRouteRunning(bool running) override { platformRunning = running; }
    QCoro::Task<> fetchAccessData() override {
        // The request really goes to the simulated service, and the counter rises after the call
        // has resumed, so a counted fetch is one that came back.
        co_await RPCClient::instance().getListVant();
        ++accessFetches;
    }
    void resetAccessRouteConstraint() override { ++accessResets; }
    void hideAccessCustomNodes() override { ++customNodesHidden; }

    // The route event as the global holder takes it: the status into the table.
    std::optional<QuorvaneRoute> applyEvent(std::int64_t id, UserRouteStatus status) {
        for (auto& r : routes)
            if (r.id == id) {
                r.status = status;
                return r;
            }
        // An unknown id changes nothing, and the empty result keeps the subscriber in SetUp from
        // recording the event.
        return std::nullopt;
    }
};

class RecordingSink : public AlertSink {
public:
    QStringList notices;
    void showNotice(const QString& message, const QString&, std::function<void()>) override {
        // The other two arguments are dropped, so a callback passed with a notice is not run.
        notices << message;
    }
    void closeAllDialogs() override {}
};

class FeatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
        setFeatureHost(&host);
        setAlertSink(&sink);
        QuorvanePreferences::init(dir.file(QStringLiteral("prefs.ini")));
        ASSERT_TRUE(
            runTask(RPCClient::instance().start(std::make_unique<qv::sim::SimTransport>(engine)))
                .ok());
        // The handler captures this, so the id is kept for TearDown to unsubscribe before the
        // fixture is destroyed.
        subscription =
            RPCClient::instance().userRouteEvent.subscribe([this](const UserRouteEventArgs& e) {
                if (auto route = host.applyEvent(e.routeId, e.status))
                    events.push_back(*route);
            });
    }
    void TearDown() override {
        // Unsubscribing comes first so that nothing raised while the client stops can reach the
        // handler. The sink and host stay installed until the client has stopped.
        RPCClient::instance().userRouteEvent.unsubscribe(subscription);
        runTask(RPCClient::instance().stop());
        setAlertSink(nullptr);
        setFeatureHost(nullptr);
        QuorvanePreferences::close();
    }

    template <class T> Outcome<T> run(QCoro::Task<T> task) { return runTask(std::move(task)); }

    std::size_t sent(const char* procedure) const {
        return engine.receivedFor(QString::fromLatin1(procedure)).size();
    }
    Json lastSent(const char* procedure) const {
        const auto all = engine.receivedFor(QString::fromLatin1(procedure));
        // A procedure that was never received gives a null value, since back() on an empty list is
        // undefined.
        return all.empty() ? Json() : all.back().data;
    }
    void failPlatform(const char* procedure, int times = 1) {
        // With the default of one failure, a retry gets the normal answer.
        engine.failWith(QString::fromLatin1(procedure), QStringLiteral("platform"),
                        Json{{"platform_code", "ERR_NETWORK"}, {"message", "no network"}}, times);
    }
    void failSdk(const char* procedure, const char* message, int times = 1) {
        engine.failWith(QString::fromLatin1(procedure), QStringLiteral("sdk"),
                        Json{{"code", 1010}, {"message", message}}, times);
    }

    // Members are destroyed in reverse order, so the clock and the directory outlive the engine,
    // host and sink below them.
    VirtualScheduler clock;
    TempDir dir;
    qv::sim::SimEngine engine;
    FakeHost host;
    RecordingSink sink;
    std::vector<QuorvaneRoute> events;
    qv::Event<UserRouteEventArgs>::Id subscription{};
};

} // namespace qvtest
