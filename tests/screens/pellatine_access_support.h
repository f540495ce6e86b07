#pragma once
// What the Pellatine Access screen tests share: the signed-in user on the access page, the node
// lists fetched, and reading the column as the user sees it.

#include "app/components/qv_countdown_button.h"
#include "app/components/qv_icon.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "runtime/async.h"
#include "tests/support/screen_fixture.h"

namespace qvtest {

class PellatineAccessScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        boot(); // lands on the access page
        ASSERT_EQ(router().route(), AppRoute::pellatineAccess);
        fetch();
    }

    PellatineAccessProvider& access() { return get<PellatineAccessProvider>(); }
    GlobalProvider& global() { return get<GlobalProvider>(); }
    AppRouterProvider& router() { return get<AppRouterProvider>(); }
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }

    // The access holder's data as the page's fetch leaves it.
    void fetch() {
        const auto out = run(access().fetchData());
        ASSERT_TRUE(out.ok()) << out.errorText();
        settle();
    }
    // Whole fetches of the access data the service has seen (each asks once for the exit nodes).
    int accessFetches() const {
        int fetches = 0;
        for (const auto& request : engine->receivedFor(QStringLiteral("get_nodes_list")))
            fetches += request.data.dump().find("vantrel") != std::string::npos;
        return fetches;
    }
    // Starts the access route with Connect (through the holder when the column is not shown)
    // and lets it become active.
    std::int64_t connectRoute() {
        if (has(QStringLiteral("connectButton")))
            click(QStringLiteral("connectButton"));
        else
            qv::spawn(access().connectOrDisconnect(), QStringLiteral("test connect"));
        EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("do_route_start")) > 0; }));
        advance(engine->routeDelay());
        settle();
        EXPECT_EQ(access().status(), UserRouteStatus::ROUTE_ACTIVE);
        return global().routes().empty() ? 0 : global().routes().begin()->first;
    }
    // The running route's address at a hop, as the service chose it.
    QString runningHop(const char* hop) {
        const std::int64_t id = global().routes().begin()->first;
        return QString::fromStdString((*engine->state().findRoute(id))[hop].get<std::string>());
    }
    // Puts the stored access constraint at the service (the next fetch reads it).
    void storeConstraint(const Json& constraint) {
        engine->state().accessRouteConstraint = constraint;
    }
    static Json hop(const char* key = nullptr, const char* value = nullptr) {
        Json h{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
        if (key)
            h[key] = value;
        return h;
    }
    static Json constraint(Json pu1 = hop(), Json pu2 = hop(), Json ps1 = hop(), Json ps2 = hop(),
                           Json pr = hop()) {
        return Json{{"pu1", pu1}, {"pu2", pu2}, {"ps1", ps1},
                    {"ps2", ps2}, {"pr", pr},   {"start_on_boot", false}};
    }
};

} // namespace qvtest
