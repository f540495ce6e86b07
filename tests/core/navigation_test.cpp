// Navigation: the refusal rules, the side bar, and the sign-out sequence with its pause.
#include <gtest/gtest.h>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/main_shell_actions.h"
#include "tests/support/app_harness.h"
#include "tests/support/fake_feature_holders.h"

using namespace std::chrono_literals;
using qvtest::FakeFeatures;

namespace {

// What the route table holds in a case. inactivePrivacy is a route that has stopped but has not
// been removed from the table.
enum class Table { empty, privacy, inactivePrivacy, service };
// Which feature is busy in a case. For access the real provider is made to wait; the other three
// only set a flag on their fake.
enum class Waiting { none, access, services, platform, platformServices };

// The starting page, the state around it and the requested change. When refused is true the router
// must throw and stay on current, otherwise it must arrive at target.
struct RefusalCase {
    const char* name;
    AppRoute current;
    Table table;
    ApplicationMode mode;
    Waiting waiting;
    AppRoute target;
    bool forced;
    bool refused;
};

// The id is 5 unless the caller changes it, and the side bar test removes its route by that
// number. Table::empty would end up in the privacy branch, so callers test for it first.
QuorvaneRoute routeOf(Table table) {
    QuorvaneRoute route;
    route.id = 5;
    route.status = table == Table::inactivePrivacy ? UserRouteStatus::ROUTE_INACTIVE
                                                   : UserRouteStatus::ROUTE_ACTIVE;
    if (table == Table::service) {
        route.mode = QuorvaneMode::tunnel;
        route.service = qvtest::serviceAccess("svc-1");
    } else {
        route.mode = QuorvaneMode::privacy;
        route.pr = QStringLiteral("10.0.0.9");
    }
    return route;
}

using AR = AppRoute;
using AM = ApplicationMode;

// Two things refuse an unforced change. The first is a route of the kind the current page runs,
// service for the two services pages and privacy for the others, while the application mode is
// that page's own; its status does not matter, so an inactive route still blocks until it leaves
// the table. The second is a waiting feature, whichever page is open: from signin, the waiting
// services block the way to access. A forced change passes both.
const RefusalCase kRefusals[] = {
    {"access_connected", AR::pellatineAccess, Table::privacy, AM::pellatineAccess, Waiting::none,
     AR::pellatineServices, false, true},
    {"access_connected_forced", AR::pellatineAccess, Table::privacy, AM::pellatineAccess,
     Waiting::none, AR::signin, true, false},
    {"access_inactive_still_in_table", AR::pellatineAccess, Table::inactivePrivacy,
     AM::pellatineAccess, Waiting::none, AR::pellatineServices, false, true},
    {"access_route_of_other_mode", AR::pellatineAccess, Table::privacy, AM::lumivoss, Waiting::none,
     AR::pellatineServices, false, false},
    {"access_nothing_running", AR::pellatineAccess, Table::empty, AM::pellatineAccess,
     Waiting::none, AR::pellatineServices, false, false},
    {"access_service_route_only", AR::pellatineAccess, Table::service, AM::pellatineAccess,
     Waiting::none, AR::pellatineServices, false, false},
    {"loading_while_access_waits", AR::loading, Table::empty, AM::pellatineAccess, Waiting::access,
     AR::signin, false, true},
    {"signin_while_services_wait", AR::signin, Table::empty, AM::pellatineAccess, Waiting::services,
     AR::pellatineAccess, false, true},
    {"access_while_platform_waits", AR::pellatineAccess, Table::empty, AM::pellatineAccess,
     Waiting::platform, AR::pellatineServices, false, true},
    {"access_while_platform_services_wait", AR::pellatineAccess, Table::empty, AM::pellatineAccess,
     Waiting::platformServices, AR::pellatineServices, false, true},
    {"forced_while_waiting", AR::pellatineAccess, Table::empty, AM::pellatineAccess,
     Waiting::access, AR::signin, true, false},
    {"services_connected", AR::pellatineServices, Table::service, AM::pellatineServices,
     Waiting::none, AR::pellatineAccess, false, true},
    {"services_privacy_route_only", AR::pellatineServices, Table::privacy, AM::pellatineServices,
     Waiting::none, AR::pellatineAccess, false, false},
    {"platform_connected", AR::platformAccess, Table::privacy, AM::anonymisationPlatform,
     Waiting::none, AR::pellatineServices, false, true},
    {"platform_services_connected", AR::platformServices, Table::service, AM::anonymisationServices,
     Waiting::none, AR::pellatineAccess, false, true},
    {"gateway_connected", AR::lumivoss, Table::privacy, AM::lumivoss, Waiting::none,
     AR::pellatineAccess, false, true},
    {"gateway_service_route_only", AR::lumivoss, Table::service, AM::lumivoss, Waiting::none,
     AR::pellatineAccess, false, false},
};

// Runs the real router and access provider against the simulated service, with fakes standing in
// for the other features. A start that is being held must be let go before the base class tears
// the application down.
class Navigation : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        link();
    }
    // The access holder waits for real: its start is held at the mode's save.
    void accessWaits() {
        engine->hold(QStringLiteral("save_application_mode"));
        // The outcome is kept in a member so that it lives on while the start is pending, after
        // this method has returned.
        accessStart = qvtest::startTask(qv::get<PellatineAccessProvider>().connectOrDisconnect());
        drain();
        ASSERT_TRUE(qv::get<PellatineAccessProvider>().isWaiting());
    }
    void TearDown() override {
        // Also needed when a test stops at a failed ASSERT with a request still held; the drain
        // then lets the start finish.
        engine->release();
        drain();
        AppTest::TearDown();
    }

    FakeFeatures fakes;
    std::shared_ptr<qvtest::Outcome<void>> accessStart;
};

TEST_F(Navigation, RefusalRules) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        AppRouterProvider& router = qv::get<AppRouterProvider>();
        GlobalProvider& global = qv::get<GlobalProvider>();
        // The rows share one application, so routes left by the row before must go first.
        global.reset();
        // Forced, because reaching the starting page must not depend on the rules under test.
        router.navigateTo(c.current, /*forced=*/true);
        // An empty table gets no route at all, since routeOf would return a privacy route for it.
        if (c.table != Table::empty)
            global.putRoute(routeOf(c.table));
        global.setApplicationMode(c.mode);
        fakes.of(AM::pellatineServices).waiting = c.waiting == Waiting::services;
        fakes.of(AM::anonymisationPlatform).waiting = c.waiting == Waiting::platform;
        fakes.of(AM::anonymisationServices).waiting = c.waiting == Waiting::platformServices;
        if (c.waiting == Waiting::access)
            accessWaits();

        // Set in the handler only, so a change that goes through without an exception leaves it
        // false.
        bool refused = false;
        try {
            router.navigateTo(c.target, c.forced);
        } catch (const NavigateError& e) {
            refused = true;
            EXPECT_EQ(e.message, QStringLiteral("Please firstly disconnect"));
        }
        EXPECT_EQ(refused, c.refused);
        // A refusal must leave the page as it was, not merely report an error.
        EXPECT_EQ(router.route(), c.refused ? c.current : c.target);

        qv::get<PellatineAccessProvider>().onStatusChanged();
        // Lets a held start run to its end here, so that its late effects do not reach the next
        // row.
        engine->release();
        drain();
    }
}

TEST_F(Navigation, SamePageChangesNothingEvenWhileWaiting) {
    AppRouterProvider& router = qv::get<AppRouterProvider>();
    router.navigateTo(AppRoute::pellatineServices, true);
    // A waiting feature would refuse a change to another page, so the call passes only if the same
    // page is recognised before the rules are applied.
    fakes.of(AM::pellatineServices).waiting = true;
    qvtest::ChangeCount spy(&router);
    EXPECT_NO_THROW(router.navigateTo(AppRoute::pellatineServices));
    // No change was signalled either, so listeners are not made to rebuild for nothing.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(Navigation, OpeningAccessRereadsItsRetrySettings) {
    engine->state().pelAccessRetry = Json{{"autoRetry", true}, {"killSwitch", true}};
    // Starts from another page, because opening the page already shown does nothing and would not
    // reread the settings.
    qv::get<AppRouterProvider>().navigateTo(AppRoute::signin, true);
    // The number of requests so far; requests(mark) then lists only those that came later.
    const std::size_t mark = engine->received().size();
    qv::get<AppRouterProvider>().navigateTo(AppRoute::pellatineAccess);
    drain();
    EXPECT_EQ(requests(mark), QStringList{"get_pel_access_auto_retry"});
    EXPECT_TRUE(qv::get<PellatineAccessProvider>().autoRetry());
    EXPECT_TRUE(qv::get<PellatineAccessProvider>().killSwitch());
}

TEST_F(Navigation, SideBarSelectionAndRefusalNotice) {
    AppRouterProvider& router = qv::get<AppRouterProvider>();
    GlobalProvider& global = qv::get<GlobalProvider>();
    router.navigateTo(AppRoute::platformAccess, true);
    // No entry of its own: "Access" stands selected, and tapping it does nothing.
    EXPECT_EQ(MainShellActions::selectedSideBarRoute(), AppRoute::pellatineAccess);
    // The tap is compared with the selected entry, not with the route, so it is ignored although
    // the page shown is a different one.
    MainShellActions::selectSideBarEntry(AppRoute::pellatineAccess);
    EXPECT_EQ(router.route(), AppRoute::platformAccess);

    router.navigateTo(AppRoute::pellatineAccess, true);
    global.putRoute(routeOf(Table::privacy));
    global.setApplicationMode(AM::pellatineAccess);
    MainShellActions::selectSideBarEntry(AppRoute::pellatineServices);
    EXPECT_EQ(router.route(), AppRoute::pellatineAccess);
    // The router throws on a refusal; the side bar action catches that and shows its text as a
    // notice.
    EXPECT_EQ(alerts.notices, QStringList{"Please firstly disconnect"});

    // Once the route has gone from the table the change goes through.
    global.removeRoute(5);
    MainShellActions::selectSideBarEntry(AppRoute::pellatineServices);
    EXPECT_EQ(router.route(), AppRoute::pellatineServices);
}

// A dot needs at least one route that is not inactive, together with the application mode of that
// entry. In the fourth row the inactive route does not hide the active one beside it, and a
// privacy route is enough for the services dot, so the kind of route plays no part here, unlike in
// the refusal rules. The gateway mode lights neither dot, as it has no entry.
TEST_F(Navigation, SideBarDots) {
    struct Row {
        std::vector<UserRouteStatus> statuses;
        AM mode;
        bool accessDot;
        bool servicesDot;
    };
    const Row rows[] = {
        {{}, AM::pellatineAccess, false, false},
        {{UserRouteStatus::ROUTE_INACTIVE}, AM::pellatineAccess, false, false},
        {{UserRouteStatus::PENDING_START}, AM::pellatineAccess, true, false},
        {{UserRouteStatus::ROUTE_INACTIVE, UserRouteStatus::ROUTE_ACTIVE},
         AM::pellatineServices,
         false,
         true},
        {{UserRouteStatus::ROUTE_ACTIVE}, AM::lumivoss, false, false},
    };
    GlobalProvider& global = qv::get<GlobalProvider>();
    for (const Row& row : rows) {
        global.reset();
        std::int64_t id = 1;
        for (UserRouteStatus status : row.statuses) {
            QuorvaneRoute route = routeOf(Table::privacy);
            // Counts up from 1 so that several routes of a row stand side by side in the table
            // instead of sharing the id 5.
            route.id = id++;
            route.status = status;
            global.putRoute(route);
        }
        global.setApplicationMode(row.mode);
        const auto entries = MainShellActions::sideBarEntries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].label, QStringLiteral("Access"));
        EXPECT_EQ(entries[0].dot, row.accessDot);
        EXPECT_EQ(entries[1].label, QStringLiteral("Services"));
        EXPECT_EQ(entries[1].dot, row.servicesDot);
    }
}

// --- sign-out -----------------------------------------------------------------------------------

class SignOutSequence : public Navigation {
protected:
    // Brings both sides into step: the scenario prepares the service, init signs the user in on
    // the application's side, and only then is the access page opened.
    void signedIn() {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QStringLiteral("signed-in")));
        co_signIn();
        qv::get<AppRouterProvider>().navigateTo(AppRoute::pellatineAccess, true);
    }
    // ASSERT needs a function that returns nothing, and a failure here ends only this helper.
    void co_signIn() {
        const auto done =
            run(qv::get<AuthProvider>().init(std::optional<AuthEntity>(QuorvaneUser{})));
        ASSERT_TRUE(done.ok());
    }
    // Starts the sequence from the menu and lets the service answer what it can at once.
    std::shared_ptr<qvtest::Outcome<void>> signOut() {
        auto out = qvtest::startTask(MainShellActions::handleUserMenu(UserMenuChoice::signOut));
        settleQueue();
        return out;
    }
    // Runs the queued work that can proceed without moving the clock, so a task waiting on a timer
    // stays where it is.
    void settleQueue() { EXPECT_TRUE(qvtest::pumpUntilIdle()); }
};

TEST_F(SignOutSequence, PausesOneSecondWhileRoutesAreKnown) {
    signedIn();
    const std::int64_t id = engine->addActiveRoute(qvtest::privacyRouteJson());
    // The route was added on the service's side; the application has to read the table before it
    // counts as known.
    run(qv::get<GlobalProvider>().fetchRouteTable());
    const std::size_t mark = engine->received().size();

    auto out = signOut();
    // The table is read again before anything is stopped, and the sign-out request is not sent
    // yet.
    EXPECT_EQ(requests(mark), (QStringList{"get_all_routes", "do_route_stop"}));
    EXPECT_EQ(engine->receivedFor("do_route_stop").front().data["routeId"], id);
    // One millisecond short of the pause: the user must still be signed in. The single millisecond
    // added below makes 1000 and lets the sequence go on.
    clock.advance(999ms);
    settleQueue();
    EXPECT_FALSE(out->done);
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedIn);
    clock.advance(1ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    settleQueue();
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedOut);
    EXPECT_EQ(qv::get<AppRouterProvider>().route(), AppRoute::signin);
    // Skips the two requests already checked above, the table read and the stop.
    EXPECT_EQ(requests(mark + 2),
              (QStringList{"do_platform_user_logout", "do_set_access_route_constraint",
                           "set_pel_access_auto_retry"}));
    const Json retry = engine->receivedFor("set_pel_access_auto_retry").back().data;
    EXPECT_EQ(retry["settingType"], "setBoth");
    // Both flags are switched off in one request, so the next user does not inherit them.
    EXPECT_EQ(retry["autoRetryParams"], (Json{{"autoRetry", false}, {"killSwitch", false}}));
    EXPECT_TRUE(alerts.notices.isEmpty());
}

TEST_F(SignOutSequence, NoPauseWithAnEmptyTable) {
    signedIn();
    auto out = signOut();
    // The test never advances the clock, so reaching the end shows that the sequence did not wait
    // on it.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_EQ(qv::get<AppRouterProvider>().route(), AppRoute::signin);
    EXPECT_EQ(clock.monotonicMs(), 0);
}

// The user still ends on the signin page when the service refuses, but the error is shown and the
// step that resets the retry settings is left out.
TEST_F(SignOutSequence, ServiceRefusingTheSignOutIsShown) {
    signedIn();
    engine->failWith("do_platform_user_logout", "sdk",
                     Json{{"code", qv::sim::sdk_code::internal_error}, {"message", "busy"}});
    auto out = signOut();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    settleQueue();
    EXPECT_EQ(qv::get<AppRouterProvider>().route(), AppRoute::signin);
    EXPECT_EQ(alerts.notices, QStringList{"Error: busy"});
    EXPECT_EQ(count("set_pel_access_auto_retry"), 0);
}

// The failure comes at the first step, reading the routes, and ends the sequence before the
// sign-out request. User and page therefore stay as they were.
TEST_F(SignOutSequence, RoutesThatCannotBeStoppedKeepTheUserSignedIn) {
    signedIn();
    engine->failWith("get_all_routes", "platform",
                     Json{{"platform_code", "ERR_NETWORK"}, {"message", "offline"}});
    auto out = signOut();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    // The error becomes a notice inside the menu action, so the task itself ends normally.
    EXPECT_TRUE(out->ok());
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedIn);
    EXPECT_EQ(qv::get<AppRouterProvider>().route(), AppRoute::pellatineAccess);
    EXPECT_EQ(alerts.notices, QStringList{"Error: offline"});
}

} // namespace
