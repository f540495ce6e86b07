// The program's window as the user meets it: which page the route shows, the side bar and its
// refusal, the user menu, the window state and the map toggle, and the shut-down sequence.
#include <csignal>

#include <QSignalSpy>

#include "app/components/qv_sidebar.h"
#include "app/components/qv_topbar.h"
#include "app/main_app.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "tests/support/screen_fixture.h"

using namespace std::chrono_literals;

namespace {

// Nothing is started in a SetUp here: each test picks its scenario or engine state first and then
// shows the window, because the boot depends on both.
class Shell : public qvtest::ScreenTest {
protected:
    AppRoute route() { return get<AppRouterProvider>().route(); }
    MainApp* shell() { return find<MainApp>(QStringLiteral("mainApp")); }
    // Boots into the main view of a signed-in user.
    MainAppOnDesktop* signedIn(const char* scenarioName = "signed-in") {
        // The wait below uses EXPECT and not ASSERT, because a fatal assertion can only stand in a
        // function that returns void and this one returns the window.
        scenario(scenarioName);
        MainAppOnDesktop* main = showMainWindow();
        EXPECT_TRUE(waitUntil([&] { return has(QStringLiteral("pellatineAccessPage")); }));
        settle(); // the page's first fetch
        return main;
    }
    bool highlighted(const char* entry) {
        return QVSidebar::isHighlighted(find(QString::fromLatin1(entry)));
    }
    bool dotted(const char* entry) { return QVSidebar::hasDot(find(QString::fromLatin1(entry))); }
    // The entries live inside the menu, so the user button has to be clicked first. "settings",
    // for example, is clicked as "QVTopbarMenu.settings".
    void openMenuEntry(const char* entry) {
        click(QStringLiteral("QVTopbar.user"));
        click(QStringLiteral("QVTopbarMenu.") + QLatin1String(entry));
    }
};

} // namespace

TEST_F(Shell, ThePageFollowsTheRoute) {
    scenario("no-token");
    showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("authCard")); }));
    EXPECT_TRUE(has(QStringLiteral("welcomeFrame")));
    EXPECT_FALSE(has(QStringLiteral("mainView")));

    // Each row gives a route, the object name of the page it must show, and whether that page sits
    // inside the main view with its bars or fills the window alone.
    const struct {
        AppRoute route;
        const char* page;
        bool mainView;
    } rows[] = {
        {AppRoute::loading, "loadingScreen", false},
        {AppRoute::pellatineAccess, "pellatineAccessPage", true},
        {AppRoute::pellatineServices, "pellatineServicePage", true},
        {AppRoute::platformAccess, "anonymisationPlatformPage", true},
        {AppRoute::platformServices, "anonymisationServicePage", true},
        {AppRoute::lumivoss, "lumivossPage", true},
        {AppRoute::auditLogs, "emptyPage", true},
        {AppRoute::webAuthLogin, "webAuthPage", false},
        {AppRoute::signin, "authScreen", false},
    };
    // A QPointer turns null by itself when its widget is destroyed. That is how the loop can tell
    // a deleted page from one that is only hidden; a plain pointer would dangle here.
    QPointer<QWidget> previous = shell()->page();
    for (const auto& row : rows) {
        get<AppRouterProvider>().navigateTo(row.route, /*forced=*/true);
        settle();
        const QString name = QString::fromLatin1(row.page);
        EXPECT_TRUE(has(name)) << row.page;
        EXPECT_EQ(has(QStringLiteral("mainView")), row.mainView) << row.page;
        EXPECT_EQ(shell()->page()->objectName(), name);
        // One page lives at a time: the one left is gone.
        EXPECT_TRUE(previous.isNull()) << row.page;
        // Taken after the checks, so that the next round looks at the page this round has shown.
        previous = shell()->page();
    }
    // The main view's bars stay while the pages change under them.
    EXPECT_EQ(find<QVTopbar>(QStringLiteral("QVTopbar"))->userName(), "User");
}

TEST_F(Shell, SideBarDotsFollowTheRoutesAndTheMode) {
    signedIn();
    GlobalProvider& global = get<GlobalProvider>();
    // The order matters: the first row needs an empty route table, and the route added for the
    // second stays for the rows after it. The third and fourth rows therefore change only the
    // mode, which moves the dot to services and then removes both.
    const struct {
        bool running;
        ApplicationMode mode;
        bool accessDot;
        bool servicesDot;
    } rows[] = {
        {false, ApplicationMode::pellatineAccess, false, false},
        {true, ApplicationMode::pellatineAccess, true, false},
        {true, ApplicationMode::pellatineServices, false, true},
        {true, ApplicationMode::lumivoss, false, false},
    };
    for (const auto& row : rows) {
        // This runs once, in the second row. From then on routes() is not empty, so the later rows
        // do not add a second route. The fetch is what brings the engine's new route into the
        // provider.
        if (row.running && global.routes().empty()) {
            engine->addActiveRoute(qvtest::privacyRouteJson());
            ASSERT_TRUE(run(global.fetchRouteTable()).ok());
        }
        global.setApplicationMode(row.mode);
        settle();
        EXPECT_EQ(dotted("sideBar-pellatineAccess"), row.accessDot) << int(row.mode);
        EXPECT_EQ(dotted("sideBar-pellatineServices"), row.servicesDot) << int(row.mode);
    }
}

TEST_F(Shell, OnAnotherFeaturesPageAccessShowsSelectedAndItsTapDoesNothing) {
    signedIn();
    EXPECT_TRUE(highlighted("sideBar-pellatineAccess"));
    get<AppRouterProvider>().navigateTo(AppRoute::platformAccess);
    settle();
    EXPECT_TRUE(highlighted("sideBar-pellatineAccess"));
    EXPECT_FALSE(highlighted("sideBar-pellatineServices"));
    // The engine's tally is kept so that the tap can be shown to send no request, besides leaving
    // the route alone.
    const std::size_t before = engine->received().size();
    click(QStringLiteral("sideBar-pellatineAccess"));
    EXPECT_EQ(route(), AppRoute::platformAccess);
    EXPECT_EQ(engine->received().size(), before);

    // The services entry still works from the same page, so the dead tap above belongs to the
    // selected entry and not to the whole side bar.
    click(QStringLiteral("sideBar-pellatineServices"));
    EXPECT_EQ(route(), AppRoute::pellatineServices);
    EXPECT_TRUE(has(QStringLiteral("pellatineServicePage")));
    EXPECT_TRUE(highlighted("sideBar-pellatineServices"));
}

TEST_F(Shell, ServicesWhileConnectedIsRefusedAndThePageStays) {
    signedIn("route-active");
    // The refusal depends on a connected route. Without this check a scenario that failed to load
    // one would surface only as a puzzling navigation further down.
    ASSERT_TRUE(get<GlobalProvider>().getPrivacyRoute().has_value());
    click(QStringLiteral("sideBar-pellatineServices"));
    EXPECT_EQ(route(), AppRoute::pellatineAccess);
    EXPECT_TRUE(has(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(lastNotice(), "Please firstly disconnect");
}

TEST_F(Shell, TheUserMenuEntriesDoWhatTheySay) {
    signedIn();
    // The bar's name is compared with the provider's, with an empty string standing for a user
    // without a name.
    EXPECT_EQ(find<QVTopbar>(QStringLiteral("QVTopbar"))->userName(),
              get<AuthProvider>().userName().value_or(QString()));
    // myAccount opens a link and no dialog, so its check here passes at once; the link itself is
    // checked after the loop.
    const struct {
        const char* entry;
        std::function<bool(qvtest::ScreenTest&)> done;
    } rows[] = {
        {"myAccount", [](qvtest::ScreenTest&) { return true; }},
        {"settings", [](qvtest::ScreenTest& t) { return t.has(QStringLiteral("settingsDialog")); }},
        {"changeLanguage",
         [](qvtest::ScreenTest& t) { return t.has(QStringLiteral("languagePicker")); }},
        {"reportBug",
         [](qvtest::ScreenTest& t) { return t.has(QStringLiteral("logViewerDialog")); }},
    };
    for (const auto& row : rows) {
        openMenuEntry(row.entry);
        EXPECT_TRUE(row.done(*this)) << row.entry;
        EXPECT_FALSE(has(QStringLiteral("QVTopbarMenu"))) << row.entry;
        // The dialog has to go before the next round, where it would otherwise still be open when
        // the user menu is clicked.
        find<QVModalHost>(QStringLiteral("QVModalHost"))->closeAll();
        settle();
    }
    // The whole list is compared: myAccount opened exactly one link and the dialog entries opened
    // none.
    EXPECT_EQ(links(), QStringList{"https://console.quorvane.example/dashboard/profile/"});

    // Signing out comes last because it leaves the main view, and the user menu goes with it.
    openMenuEntry("signOut");
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("get_all_routes")) > 0; }));
    advance(1s); // the pause while routes may still be in the table
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("authCard")); }));
    EXPECT_EQ(route(), AppRoute::signin);
    EXPECT_EQ(get<AuthProvider>().status(), AuthStatus::loggedOut);
    // The logout request is waited for on its own, as the sign-in page may appear before the
    // request has gone out. It must be sent exactly once.
    EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("do_platform_user_logout")) == 1; }));
}

TEST_F(Shell, TheLostLinkClosesTheDialogsAndTheUserMenu) {
    signedIn();
    openMenuEntry("settings");
    ASSERT_TRUE(has(QStringLiteral("settingsDialog")));
    // The link is cut while the dialog is open. The route falls back to loading, and the dialog
    // must not stay above the loading screen.
    engine->closeLink();
    ASSERT_TRUE(waitUntil([&] { return route() == AppRoute::loading; }));
    EXPECT_FALSE(has(QStringLiteral("settingsDialog")));
    EXPECT_TRUE(has(QStringLiteral("loadingScreen")));

    // Once the delay has passed the application boots again and returns to the access page. The
    // second half needs that fresh main view to open the user menu in.
    advance(QuorvaneApplication::REBOOT_DELAY);
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("pellatineAccessPage")); }));
    click(QStringLiteral("QVTopbar.user"));
    ASSERT_TRUE(has(QStringLiteral("QVTopbarMenu")));
    engine->closeLink();
    ASSERT_TRUE(waitUntil([&] { return route() == AppRoute::loading; }));
    EXPECT_FALSE(has(QStringLiteral("QVTopbarMenu")));
}

TEST_F(Shell, MaximisingTurnsTheMapToggleOffAndRestoringOn) {
    MainAppOnDesktop* main = signedIn();
    PellatineAccessProvider& access = get<PellatineAccessProvider>();
    // The counter starts after signedIn() has settled, so the notifications of the page's first
    // fetch are not in it. Maximising brings it to 1, restoring to 2, and minimising leaves it at
    // 2.
    qvtest::ChangeCount changes(&access);
    main->setWindowState(Qt::WindowMaximized);
    settle();
    EXPECT_FALSE(access.canToggleMap());
    EXPECT_EQ(changes.count(), 1);
    main->setWindowState(Qt::WindowNoState);
    settle();
    EXPECT_TRUE(access.canToggleMap());
    EXPECT_EQ(changes.count(), 2);
    main->setWindowState(Qt::WindowMinimized);
    settle();
    EXPECT_EQ(changes.count(), 2); // minimising is not watched
}

// --- shut-down ------------------------------------------------------------------------------

namespace {

// The sequence these tests walk through: closing hides the window and asks for the routes, a pause
// of 200 ms follows, then IPv6 is switched back on if the preference allows it, and
// shutDownFinished ends it.
class ShutDown : public Shell {
protected:
    void close(MainAppOnDesktop* main) {
        // The spy has to exist before close(), or a signal sent during the call would be missed.
        // Each call replaces the spy of the window before.
        finished = std::make_unique<QSignalSpy>(main, &MainAppOnDesktop::shutDownFinished);
        main->close();
        settle();
    }
    // The requests that switch IPv6 back on (the boot's own one switches it off).
    int ipv6Requests() {
        // The whole payload is compared and the result added as 0 or 1: {"ipv6Enabled": true}
        // counts, while the boot's request with false does not.
        int n = 0;
        for (const Json& data : sent("set_ipv6"))
            n += data == Json{{"ipv6Enabled", true}};
        return n;
    }
    // Empty until close() or the test itself sets it; a test may read its count only after that.
    std::unique_ptr<QSignalSpy> finished;
};

} // namespace

TEST_F(ShutDown, ByTheIpv6Preference) {
    // A missing preference behaves like true: both expect one request that switches IPv6 back on.
    // Only a stored false expects none.
    const struct {
        const char* name;
        std::optional<bool> stored;
        int ipv6;
    } rows[] = {{"absent", std::nullopt, 1}, {"true", true, 1}, {"false", false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the requests and the preference of the row before are
        // cleared first. Otherwise "absent" could find a stored value.
        engine->clearReceived();
        QuorvanePreferences::prefs().remove(
            QStringLiteral("quorvane_SET_IPV6_MANUAL_MODE_PREF_KEY"));
        if (row.stored)
            QuorvanePreferences::setIpv6ManualMode(*row.stored);
        // A scenario with an active route, so that the shut-down has something to stop; the last
        // check of the loop looks for that stop request.
        MainAppOnDesktop* main = signedIn("route-active");
        // Cleared a second time because the boot has sent requests of its own, and the counts
        // below must belong to the shut-down alone.
        engine->clearReceived();
        close(main);
        EXPECT_FALSE(main->isVisible()); // hidden at once
        EXPECT_GE(count(QStringLiteral("get_all_routes")), 1);
        EXPECT_EQ(ipv6Requests(), 0); // not before the pause
        // The pause is pinned to the millisecond: at 199 ms nothing has finished, and one more
        // completes the 200 ms.
        advance(199ms);
        EXPECT_EQ(finished->count(), 0);
        advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return finished->count() == 1; }));
        EXPECT_EQ(ipv6Requests(), row.ipv6);
        EXPECT_GE(count(QStringLiteral("do_route_stop")), 1);
    }
}

TEST_F(ShutDown, EndsWhenTheServiceNeverAnswersAndRunsOnce) {
    MainAppOnDesktop* main = signedIn();
    engine->clearReceived();
    // Held only after the sign-in, which needs its answers. From here on requests arrive and are
    // counted, but no reply comes back.
    engine->hold();
    close(main);
    main->close(); // a second close changes nothing
    // The unanswered route request does not hold up the sequence: after the pause the IPv6 request
    // goes out all the same.
    advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return ipv6Requests() == 1; }));
    // The IPv6 request gets two seconds for its answer. At 1999 ms the sequence still waits, and
    // one millisecond later it ends without the reply.
    advance(1999ms);
    EXPECT_EQ(finished->count(), 0);
    advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return finished->count() == 1; }));
    // One request of each kind shows that the second close() joined the running sequence and did
    // not start another.
    EXPECT_EQ(ipv6Requests(), 1);
    EXPECT_EQ(count(QStringLiteral("get_all_routes")), 1);
}

TEST_F(ShutDown, WithoutAServiceCancelsTheRebootAndEndsAfterThePause) {
    // An hour is far longer than the test ever advances, so no connection succeeds and the
    // application stays between reboot attempts.
    engine->refuseConnections(std::chrono::hours(1));
    MainAppOnDesktop* main = showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return QuorvaneApplication::instance().isRebootPending(); }));
    close(main);
    // Checked right after closing: the pending reboot is dropped at the start of the sequence and
    // not at its end.
    EXPECT_FALSE(QuorvaneApplication::instance().isRebootPending());
    advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return finished->count() == 1; }));
    // The time at which the reboot would have run is passed on purpose. Still no request has
    // reached the engine, so the cancelled reboot did not come back.
    advance(QuorvaneApplication::REBOOT_DELAY);
    EXPECT_EQ(engine->received().size(), 0u);
}

TEST_F(ShutDown, SigtermRunsTheSameSequence) {
    MainAppOnDesktop* main = signedIn();
    // This has to come before raise(): by default SIGTERM ends the process, and the test run with
    // it.
    main->handleTerminationSignals();
    // close() of the fixture is not used here, since the signal must do the closing, so the spy is
    // set by hand, again before the sequence can start.
    finished = std::make_unique<QSignalSpy>(main, &MainAppOnDesktop::shutDownFinished);
    ::raise(SIGTERM);
    // Waited for because raise() may return before the window has acted on the signal.
    ASSERT_TRUE(waitUntil([&] { return main->isShuttingDown(); }));
    EXPECT_FALSE(main->isVisible());
    advance(200ms);
    ASSERT_TRUE(waitUntil([&] { return finished->count() == 1; }));
    EXPECT_EQ(ipv6Requests(), 1);
}
