// The application end to end: the real transport over the simulated service's sockets in a
// temporary folder, desktop notifications on a private bus with a fake notification server, the
// interface's timers on a virtual clock. Real I/O is pumped with bounded waits; virtual time is
// moved on explicitly.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "tests/support/app_harness.h"
#include "tests/support/notification_server.h"
#include "tools/service_sim/sim_socket_server.h"
#include "tools/service_sim/sim_state.h"

using namespace std::chrono_literals;

using qvtest::kCannotConnect;
using qvtest::privacyRouteJson;

namespace {

// A test prepares the engine's state, calls listen() and then boot(). SetUp builds the server but
// leaves it silent, so that the state is in place before the first request and a test can also
// boot with no service there. Client and server find each other through the same base path.
class AppOverSockets : public ::testing::Test, protected qvtest::AppWorld {
protected:
    // The private bus is shared by a suite's tests, and each test opens its own connections to it.
    // The two table suites inherit this pair, so gtest calls it for each of them as well.
    static void SetUpTestSuite() { qvtest::SuiteBus::start(); }
    static void TearDownTestSuite() { qvtest::SuiteBus::stop(); }

    void SetUp() override {
        const QString address = qvtest::SuiteBus::address();
        // A failed ASSERT in SetUp skips the test body but TearDown still runs, so TearDown must
        // cope with holders that were not created yet.
        ASSERT_FALSE(address.isEmpty());
        setUpWorld();
        base = dir.file(QStringLiteral("quorvaned"));
        // Set before anything connects: the client takes the socket's path from here, and the
        // server below is given the same one.
        qputenv(Config::RPC_PATH_ENV, base.toLocal8Bit());
        engine = std::make_unique<qv::sim::SimEngine>();
        // The server works on this engine by reference, so the engine is made first and, in
        // TearDown, released after it.
        server = std::make_unique<qv::sim::SimSocketServer>(*engine, base);

        busServer = std::make_unique<qvtest::NotificationServerLink>();
        ASSERT_TRUE(busServer->start(address, "e2e-server", &notifications));
        // The application gets a connection of its own, apart from the fake server's, so that
        // notifications really cross the bus.
        busClient =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "e2e-client"));
        ASSERT_TRUE(busClient->isConnected());
        PushNotification().setBus(*busClient);
        QuorvaneApplication::instance(); // installs the crash handling
    }

    void TearDown() override {
        // The application object outlives the test. A reboot left pending could fall due during
        // the teardown and start connecting again.
        QuorvaneApplication::instance().cancelPendingReboot();
        // the link's end reaches both sides before the holders go
        tearDownWorld([&] { qvtest::pumpUntil([&] { return !server || !server->linked(); }, 2s); });
        // Holders go in the order of their dependence, the server before the engine it uses.
        // Resetting an empty pointer does nothing, which also covers a SetUp that stopped early.
        server.reset();
        engine.reset();
        busServer.reset();
        busClient.reset();
        // Qt keeps a named connection in its own registry even when the last handle is gone.
        // Unless the name is released, the next test's connectToBus would be given this old
        // connection.
        QDBusConnection::disconnectFromBus("e2e-client");
        qunsetenv(Config::RPC_PATH_ENV);
    }

    void listen() { ASSERT_TRUE(server->listen()) << server->errorString().toStdString(); }
    void signedInUser() {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QStringLiteral("signed-in")));
    }

    void boot() {
        // Success here means that the boot task ran to its end, not that the application is
        // usable: with no service listening it still succeeds, and the failure shows in
        // errorText() and rebootPending().
        const auto booted = qvtest::runTask(QuorvaneApplication::instance().boot(&context), 10s);
        ASSERT_TRUE(booted.ok()) << booted.errorText();
    }
    // Moves the virtual clock (a reboot falls due) and waits, in real time, for the outcome.
    bool advanceUntil(std::chrono::milliseconds d, const std::function<bool()>& done) {
        clock.advance(d);
        return qvtest::pumpUntil(done, 10s);
    }
    // Lets whatever is still on its way arrive: a reply of the service (its socket keeps the order,
    // so what was asked before is answered first), then a notification (so does the bus).
    void settleService() {
        ASSERT_TRUE(qvtest::runTask(RPCClient::instance().getServiceInfo(), 10s).ok());
        // The bus comes second because handling a service reply can raise a notification; asked in
        // the other order, that notification could still be on its way.
        ASSERT_TRUE(qvtest::busRoundTrip(*busClient));
    }

    AppRoute route() const { return qv::get<AppRouterProvider>().route(); }
    AuthStatus status() const { return qv::get<AuthProvider>().status(); }
    std::optional<QString> errorText() const { return qv::get<GlobalProvider>().errorText(); }
    bool rebootPending() const { return QuorvaneApplication::instance().isRebootPending(); }
    // Counts the requests the engine has received, starting at index from. Take received().size()
    // as a mark before an action to count only what the action caused.
    int count(const char* procedure, std::size_t from = 0) const {
        return qvtest::receivedCount(*engine, QString::fromLatin1(procedure), from);
    }
    QString base;
    // The bus link is given this object's address, so it must outlive busServer. Being declared
    // earlier, it is destroyed later.
    qvtest::FakeNotificationServer notifications;
    std::unique_ptr<qv::sim::SimEngine> engine;
    std::unique_ptr<qv::sim::SimSocketServer> server;
    std::unique_ptr<qvtest::NotificationServerLink> busServer;
    std::unique_ptr<QDBusConnection> busClient;
};

// --- the boot table ----------------------------------------------------------------------------

struct BootCase {
    const char* name;
    // Runs before the server listens, so the boot meets the finished state from its first request
    // on.
    std::function<void(qv::sim::SimEngine&)> prepare;
    AppRoute route;
    AuthStatus status;
    // Looks at the requests the engine received. It may be empty, and the test then checks the
    // page and the status alone.
    std::function<void(const qv::sim::SimEngine&)> check;
};

// gtest finds this by the argument's type and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const BootCase& c, std::ostream* os) {
    *os << c.name;
}

// Every entry is left automatic except "pr", whose country is France. That one recognisable value
// lets a test see that the saved constraint is what reached the service.
Json accessConstraint(bool startOnBoot) {
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    return Json{{"pu1", automatic},
                {"pu2", automatic},
                {"ps1", automatic},
                {"ps2", automatic},
                {"pr", {{"country", "France"}, {"ip", nullptr}, {"continent", nullptr}}},
                {"start_on_boot", startOnBoot}};
}

// The signed-in scenario is applied first, so the extra step can overwrite parts of it. The step
// may be null, and it is copied into the result because the table keeps the function long after
// this call.
std::function<void(qv::sim::SimEngine&)> userWith(std::function<void(qv::sim::SimEngine&)> more) {
    return [more](qv::sim::SimEngine& e) {
        qv::sim::applyScenario(e, QStringLiteral("signed-in"));
        if (more)
            more(e);
    };
}

// A route that is already running plus a stored mode: the boot is expected to open that mode's
// page. Only the pointer to the mode is captured, so pass a string literal.
std::function<void(qv::sim::SimEngine&)> runningInMode(const char* mode) {
    return userWith([mode](qv::sim::SimEngine& e) {
        e.addActiveRoute(privacyRouteJson());
        e.state().applicationMode = QString::fromLatin1(mode);
    });
}

// The table's checks have no fixture to call count() on, so this free function asks the engine
// directly.
std::size_t sent(const qv::sim::SimEngine& e, const char* procedure) {
    return e.receivedFor(QString::fromLatin1(procedure)).size();
}

// The first rows vary the token and the release, the middle ones the stored mode with a route
// running, and the last ones the saved access constraint. A new row needs a unique name, since the
// name becomes part of the test's name.
const BootCase kBoots[] = {
    {"no_token", [](qv::sim::SimEngine&) {}, AppRoute::signin, AuthStatus::loggedOut,
     [](const qv::sim::SimEngine& e) {
         EXPECT_EQ(sent(e, "do_route_start"), 0u);
         EXPECT_EQ(sent(e, "get_platform_user_info"), 0u);
     }},
    {"user_token", userWith(nullptr), AppRoute::pellatineAccess, AuthStatus::loggedIn,
     [](const qv::sim::SimEngine& e) {
         // The kind of token decides which question is asked: a user token leads to the user
         // query, a device token, in the next row, to the device query, and neither to both. At
         // least one is required, as the exact number is not part of the rule.
         EXPECT_GE(sent(e, "get_platform_user_info"), 1u);
         EXPECT_EQ(sent(e, "get_device_current"), 0u);
     }},
    {"device_token", [](qv::sim::SimEngine& e) { e.state().token = e.state().device.token; },
     AppRoute::pellatineAccess, AuthStatus::loggedIn,
     [](const qv::sim::SimEngine& e) {
         EXPECT_GE(sent(e, "get_device_current"), 1u);
         EXPECT_EQ(sent(e, "get_platform_user_info"), 0u);
     }},
    {"must_upgrade", userWith([](qv::sim::SimEngine& e) {
         // The releases are built around the application's own version, so the row keeps its
         // meaning when that version changes. A forced upgrade ends the boot before the access
         // constraint is asked for.
         e.state().releases = qv::sim::SimState::releasesFor(
             QString::fromLatin1(Config::APP_VERSION), QStringLiteral("must-upgrade"));
     }),
     AppRoute::signin, AuthStatus::mustUpgrade,
     [](const qv::sim::SimEngine& e) { EXPECT_EQ(sent(e, "get_access_route_constraint"), 0u); }},
    {"may_upgrade", userWith([](qv::sim::SimEngine& e) {
         // An optional upgrade also stops on the sign-in page although a valid token exists; the
         // status is what sets it apart from the forced one.
         e.state().releases = qv::sim::SimState::releasesFor(
             QString::fromLatin1(Config::APP_VERSION), QStringLiteral("may-upgrade"));
     }),
     AppRoute::signin, AuthStatus::ignoreUpgrade, nullptr},
    {"running_access", runningInMode("pellatineAccess"), AppRoute::pellatineAccess,
     AuthStatus::loggedIn, nullptr},
    {"running_services", runningInMode("pellatineServices"), AppRoute::pellatineServices,
     AuthStatus::loggedIn, nullptr},
    {"running_platform", runningInMode("anonymisationPlatform"), AppRoute::platformAccess,
     AuthStatus::loggedIn, nullptr},
    {"running_platform_services", runningInMode("anonymisationServices"),
     AppRoute::platformServices, AuthStatus::loggedIn, nullptr},
    {"running_gateway", runningInMode("lumivoss"), AppRoute::lumivoss, AuthStatus::loggedIn,
     nullptr},
    {"start_on_open", userWith([](qv::sim::SimEngine& e) {
         // The stored mode names another page on purpose. Starting the saved route wins over it:
         // the boot ends on the access page and saves the mode once.
         e.state().applicationMode = QStringLiteral("lumivoss");
         e.state().accessRouteConstraint = accessConstraint(true);
     }),
     AppRoute::pellatineAccess, AuthStatus::loggedIn,
     [](const qv::sim::SimEngine& e) {
         EXPECT_EQ(sent(e, "do_route_start"), 1u);
         EXPECT_EQ(sent(e, "save_application_mode"), 1u);
         EXPECT_EQ(e.receivedFor("do_route_start").front().data["routeConstraint"]["pr"]["country"],
                   "France");
     }},
    {"start_on_open_with_routes_running", userWith([](qv::sim::SimEngine& e) {
         // The constraint asks for a start, but a route is already running, so no second one may
         // be started.
         e.addActiveRoute(privacyRouteJson());
         e.state().accessRouteConstraint = accessConstraint(true);
     }),
     AppRoute::pellatineAccess, AuthStatus::loggedIn,
     [](const qv::sim::SimEngine& e) { EXPECT_EQ(sent(e, "do_route_start"), 0u); }},
    {"start_on_open_off", userWith([](qv::sim::SimEngine& e) {
         // The constraint is saved with its switch off: having one is not enough to start a route.
         e.state().accessRouteConstraint = accessConstraint(false);
     }),
     AppRoute::pellatineAccess, AuthStatus::loggedIn,
     [](const qv::sim::SimEngine& e) { EXPECT_EQ(sent(e, "do_route_start"), 0u); }},
};

class BootTable : public AppOverSockets, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootTable, EndsOnItsPage) {
    const BootCase& c = GetParam();
    c.prepare(*engine);
    listen();
    boot();
    EXPECT_EQ(route(), c.route);
    EXPECT_EQ(status(), c.status);
    // The streamed text is evaluated only when the check fails, that is, when the optional does
    // hold a text.
    EXPECT_FALSE(errorText()) << errorText()->toStdString();
    EXPECT_FALSE(rebootPending());
    if (c.check)
        c.check(*engine);
}

// gtest accepts only letters, digits and underscores in these names, which is why the table's
// names use underscores.
INSTANTIATE_TEST_SUITE_P(OverSockets, BootTable, ::testing::ValuesIn(kBoots),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppOverSockets, ServiceAppearingLaterIsFoundByTheReboot) {
    signedInUser();
    boot(); // nothing listens yet
    EXPECT_EQ(errorText(), QString::fromUtf8(kCannotConnect));
    EXPECT_EQ(route(), AppRoute::loading);
    ASSERT_TRUE(rebootPending());
    // Must come before the clock moves, otherwise the reboot would again find nobody listening.
    listen();
    ASSERT_TRUE(advanceUntil(5000ms, [&] { return route() == AppRoute::pellatineAccess; }));
    EXPECT_FALSE(errorText());
    EXPECT_FALSE(rebootPending());
}

TEST_F(AppOverSockets, BuildIdentifierMismatchStaysOnTheLoadingScreen) {
    engine->setBuildId(QStringLiteral("f00baa"));
    signedInUser();
    listen();
    boot();
    EXPECT_EQ(errorText(), QStringLiteral("The CI_COMMIT_SHA does not match\nValue of UI: %1\n"
                                          "Value of Service: f00baa\nHint: you may need to "
                                          "restart the quorvaned service.")
                               .arg(QString::fromLatin1(Config::CI_COMMIT_SHA)));
    EXPECT_EQ(route(), AppRoute::loading);
    // Unlike a failed connection, a mismatch schedules no further attempt.
    EXPECT_FALSE(rebootPending());
    // The identifiers are compared before any other work: neither the routes nor the token has
    // been asked for.
    EXPECT_EQ(count("get_all_routes"), 0);
    EXPECT_EQ(count("get_token"), 0);
}

// --- the failure table -------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    const char* errorClass; // nullptr: the reply cannot be read
    // The error's details when there is an error class; otherwise the whole content of a reply
    // that claims success.
    Json data;
    std::optional<const char*> text; // none: the sign-in screen
    bool reboot;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// The two rows about missing permission lead to the sign-in page without a reboot. The others stay
// on the loading page with a text and a pending reboot. Where the text carries a code, it is the
// service's own: "ERR_NETWORK" becomes "ERR_NETWORK. Please try again later!".
const FailureCase kFailures[] = {
    {"sdk_connectivity",
     "sdk",
     {{"code", qv::sim::sdk_code::connectivity_error}},
     "Network error, please check your internet connection.",
     true},
    {"sdk_permission", "sdk", {{"code", qv::sim::sdk_code::permission_error}}, std::nullopt, false},
    {"sdk_internal",
     "sdk",
     {{"code", qv::sim::sdk_code::internal_error}},
     "internal_error. Please try again later!",
     true},
    {"api_auth_required",
     "platform",
     {{"platform_code", "ERR_AUTH_REQUIRED"}},
     std::nullopt,
     false},
    {"api_network",
     "platform",
     {{"platform_code", "ERR_NETWORK"}},
     "ERR_NETWORK. Please try again later!",
     true},
    {"service_error", "generic", {{"error", "exploded"}}, kCannotConnect, true},
    {"unreadable_reply", nullptr, {{"_id", 5}}, kCannotConnect, true},
};

class FailureTable : public AppOverSockets, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTable, ClassifiedByKind) {
    const FailureCase& c = GetParam();
    signedInUser();
    if (c.errorClass) {
        // A boot with a user token makes this call, so failing it alone brings the boot to the
        // error under test.
        engine->failWith("get_platform_user_info", c.errorClass, c.data);
    } else {
        const Json reply = c.data;
        // The service reports success here, and the failure arises in the client when it reads a
        // numeric "_id".
        engine->overrideHandler(
            "get_platform_user_info",
            [reply](qv::sim::SimEngine&, const Json&) { return qv::sim::SimReply::ok(reply); });
    }
    listen();
    boot();
    if (c.text) {
        EXPECT_EQ(errorText(), QString::fromUtf8(*c.text));
        EXPECT_EQ(route(), AppRoute::loading);
    } else {
        EXPECT_EQ(route(), AppRoute::signin);
        EXPECT_EQ(status(), AuthStatus::loggedOut);
    }
    EXPECT_EQ(rebootPending(), c.reboot);
    // Converted to std::string because comparing two char pointers would compare addresses.
    if (std::string(c.name) == "api_auth_required") {
        EXPECT_TRUE(logged("User permission error: "));
    }
    // This does compare addresses. It matches the rows filled from kCannotConnect itself; a row
    // that repeats the same words as its own literal would not match.
    if (c.text == std::optional<const char*>(kCannotConnect)) {
        EXPECT_TRUE(logged("Exception on application boot: "));
    }
}

INSTANTIATE_TEST_SUITE_P(OverSockets, FailureTable, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the link and the events -------------------------------------------------------------------

TEST_F(AppOverSockets, LostLinkRebootsAndEventsAreHandledOnce) {
    signedInUser();
    listen();
    boot();
    ASSERT_EQ(route(), AppRoute::pellatineAccess);

    // Only the link is cut. The server goes on listening, so the reboot can connect again.
    engine->closeLink();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return route() == AppRoute::loading; }, 10s));
    EXPECT_EQ(errorText(), QStringLiteral("Lost connection to quorvaned service (maybe it "
                                          "crashed).\nPlease relaunch the app."));
    EXPECT_EQ(alerts.dialogCloses, 1);
    ASSERT_TRUE(rebootPending());
    ASSERT_TRUE(advanceUntil(5000ms, [&] { return route() == AppRoute::pellatineAccess; }));
    EXPECT_FALSE(errorText());

    const std::int64_t id = engine->addActiveRoute(privacyRouteJson());
    // Taken after the route is added and before the event, so that only requests caused by the
    // event are counted.
    const std::size_t mark = engine->received().size();
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !notifications.calls.isEmpty(); }, 10s));
    // The first notification alone would not show that no second one follows; this gives a
    // duplicate time to arrive.
    settleService();
    // The link has been set up twice by now. A handler left over from the first one would fetch
    // the route again and notify again, giving two in place of one.
    EXPECT_EQ(count("get_route", mark), 1);
    ASSERT_EQ(notifications.calls.size(), 1);
    EXPECT_EQ(notifications.calls[0].summary, QStringLiteral("Quorvane ZEBN"));
    EXPECT_EQ(notifications.calls[0].body, QStringLiteral("Status: Connected"));
    EXPECT_TRUE(qv::get<GlobalProvider>().routes().contains(id));
}

TEST_F(AppOverSockets, EachRouteStatusReplacesTheRoutesNotification) {
    signedInUser();
    listen();
    boot();
    const std::int64_t id = engine->addActiveRoute(privacyRouteJson());
    const char* statuses[] = {"PENDING_START", "ROUTE_ACTIVE", "PENDING_STOP",
                              "MAX_ATTEMPTS_REACHED", "ROUTE_INACTIVE"};
    for (const char* s : statuses) {
        // Each status waits for its notification before the next is pushed, which fixes the order
        // of the texts compared below.
        const int before = notifications.calls.size();
        engine->pushRouteStatus(id, QString::fromLatin1(s));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return notifications.calls.size() > before; }, 10s))
            << s;
    }
    QStringList bodies;
    for (const auto& call : notifications.calls)
        bodies.append(call.body);
    EXPECT_EQ(bodies,
              (QStringList{"Status: Connecting...", "Status: Connected", "Status: Disconnecting...",
                           "Status: Reconnecting...", "Status: Disconnected"}));
    // One notification for the route, replaced at each change.
    const uint shown = notifications.ids.value(0);
    QList<uint> replaced;
    for (const auto& call : notifications.calls)
        replaced.append(call.replacesId);
    // In the desktop notification protocol, 0 asks for a new notification and any other value
    // names the one to replace. So only the first call opens one, and the four later calls pass on
    // the id it was given.
    EXPECT_EQ(replaced, (QList<uint>{0, shown, shown, shown, shown}));
    EXPECT_EQ(notifications.ids, QList<uint>(5, shown));
}

TEST_F(AppOverSockets, NoNotificationWhileSignedOut) {
    listen();
    boot();
    ASSERT_EQ(route(), AppRoute::signin);
    const std::int64_t id = engine->addActiveRoute(privacyRouteJson());
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    // Once the route is known to the provider, the event has been handled. Without this wait, an
    // empty list of notifications could just mean that the event had not arrived yet.
    ASSERT_TRUE(
        qvtest::pumpUntil([&] { return qv::get<GlobalProvider>().routes().contains(id); }, 10s));
    settleService();
    EXPECT_TRUE(notifications.calls.isEmpty());
}

} // namespace
