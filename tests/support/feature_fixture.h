#pragma once
// The feature holders as the program has them: the registry's own holders, the global holder
// linked to the simulated service (in-process front end, virtual clock) with its route events
// subscribed, so that an event reaches the holder of the service's mode by itself.

#include <chrono>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/registry.h"
#include "tests/support/app_harness.h"
#include "tools/service_sim/sim_scenarios.h"

namespace qvtest {

template <class Holder> class FeatureTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        qv::sim::applyScenario(*engine, QStringLiteral("signed-in"));
        link();
        const auto done = run(global().init(ServiceInfo{std::nullopt, Config::CI_COMMIT_SHA}));
        ASSERT_TRUE(done.ok()) << done.errorText();
        engine->clearReceived();
    }

    Holder& holder() { return qv::get<Holder>(); }
    GlobalProvider& global() { return qv::get<GlobalProvider>(); }
    PellatineAccessProvider& access() { return qv::get<PellatineAccessProvider>(); }

    // The global route table, in table order.
    std::vector<QuorvaneRoute> routes() {
        std::vector<QuorvaneRoute> out;
        for (const auto& [id, route] : global().routes())
            out.push_back(route);
        return out;
    }
    // Keeps route statuses from reaching the holders (the global holder's reading of the route
    // is held back) until released.
    void holdStatuses() { engine->hold(QStringLiteral("get_route")); }
    void releaseStatuses() {
        engine->release(QStringLiteral("get_route"));
        drain();
        drain();
    }
    // Lets the started routes reach their next status, and the events their holders.
    void nextRouteStatus() {
        clock.advance(engine->routeDelay());
        drain();
        drain();
    }

    // A reboot 5 seconds into a start's 10-second wait: the mark goes at once, and the time-out
    // of the old link never fires afterwards.
    void rebootMidWait(const std::function<bool()>& waiting) {
        ASSERT_TRUE(waiting());
        clock.advance(std::chrono::seconds(5));
        QuorvaneApplication::instance().reboot();
        drain();
        EXPECT_FALSE(waiting());
        ChangeCount spy(&holder());
        clock.advance(std::chrono::seconds(10));
        EXPECT_EQ(spy.count(), 0) << "a time-out of the old link fired";
    }

    std::size_t sent(const char* procedure) const {
        return engine->receivedFor(QString::fromLatin1(procedure)).size();
    }
    Json lastSent(const char* procedure) const {
        const auto all = engine->receivedFor(QString::fromLatin1(procedure));
        return all.empty() ? Json() : all.back().data;
    }
    // The Pellatine Access holder's fetches (each one asks for the exit nodes once).
    int accessFetches() const {
        int fetches = 0;
        for (const auto& request : engine->receivedFor(QStringLiteral("get_nodes_list")))
            if (request.data.dump().find("vantrel") != std::string::npos)
                ++fetches;
        return fetches;
    }
    void failPlatform(const char* procedure, int times = 1) {
        engine->failWith(QString::fromLatin1(procedure), QStringLiteral("platform"),
                         Json{{"platform_code", "ERR_NETWORK"}, {"message", "no network"}}, times);
    }
    void failSdk(const char* procedure, const char* message, int times = 1) {
        engine->failWith(QString::fromLatin1(procedure), QStringLiteral("sdk"),
                         Json{{"code", 1010}, {"message", message}}, times);
    }
};

} // namespace qvtest
