// The Pellatine Services page against the simulated service: the cards by service and route
// state, connecting and opening a service, the refresh by the chosen period, the info dialog.
#include <QAccessible>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "app/components/qv_icon.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/screens/pellatine_services/pellatine_services_panel.h"
#include "app/screens/pellatine_services/service_card.h"
#include "tests/support/link_openers.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

// Drives the services page through its widgets while a simulated engine answers its requests, and
// checks both what the user reads and which requests were sent. SetUp only signs in and moves to
// the page's route; the panel is built by open(), so a test can first set a refresh period, a
// failure or a held request. Edits to the engine's service list reach the cards through a fetch,
// hence the pairs of served() and refetch(), while route changes arrive as events that settle()
// lets through. The providers outlive the panel, which is what the tests that close and reopen the
// page build on.
const QString kWiki = QStringLiteral("65f0bb0000000000000000b1");    // online, http
const QString kGit = QStringLiteral("65f0bb0000000000000000b2");     // online, https
const QString kPayroll = QStringLiteral("65f0bb0000000000000000b6"); // offline

class PellatineServicesPanelTest : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        boot();
        // Booting this scenario lands on the access page, so the route is moved explicitly before
        // a panel is shown.
        router().navigateTo(AppRoute::pellatineServices, /*forced=*/true);
        settle();
    }

    PellatineServicesProvider& services() { return get<PellatineServicesProvider>(); }
    GlobalProvider& global() { return get<GlobalProvider>(); }
    AppRouterProvider& router() { return get<AppRouterProvider>(); }
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }

    // Builds a new panel on the shared providers and lets its opening fetch finish. When that
    // request is held or set to fail beforehand, the call returns with the loading or error view
    // showing instead of the cards.
    void open() {
        show(new PellatineServicesPanel(services(), global(), periods(), router()));
        settle();
    }
    // Leaving the page is imitated by showing an empty widget in the panel's place.
    void closePage() { show(new QWidget); }
    // Composes the object name of a widget inside one card: kGit with "info" gives
    // service-65f0bb0000000000000000b2-info.
    static QString part(const QString& id, const char* name) {
        return QStringLiteral("service-%1-%2").arg(id, QLatin1String(name));
    }
    QVButton* button(const QString& id, const char* name) { return find<QVButton>(part(id, name)); }
    // A running total, so the tests note it before a step and compare the difference.
    int fetches() const { return count(QStringLiteral("get_user_services_accesses")); }
    // The service's entry at the service, changed; the next fetch reads it.
    Json& served(const QString& id) {
        // The reference points into the engine's own list, so an edit through it changes what the
        // next fetch returns. Adding entries to the list can invalidate it.
        for (Json& s : engine->state().services)
            if (s["_id"] == id.toStdString())
                return s;
        // An unknown id ends the test here, since there is no entry a reference could point to.
        throw std::out_of_range("no such service");
    }
    // Fetches through the provider without waiting for a refresh tick, so it works whatever period
    // is chosen. A failed ASSERT leaves only this helper; the calling test goes on.
    void refetch() {
        ASSERT_TRUE(run(services().fetchData(false)).ok());
        settle();
    }
    // Connect on the card, and the route up.
    std::int64_t connectRoute(const QString& id) {
        click(part(id, "connect"));
        EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("do_route_start")) > 0; }));
        // The simulated route becomes active only after this delay; without it the card would
        // still read "Connecting...".
        advance(engine->routeDelay());
        // Takes the first route in the map, which is this service's route only while no other one
        // runs. 0 stands for no route.
        return global().routes().empty() ? 0 : global().routes().begin()->first;
    }
    // Makes the list fetch fail: "platform" carries a platform_code payload, any other class a
    // numeric code. times limits how many requests fail, and the default of -1 keeps failing until
    // another failure is set.
    void failFetch(const char* errorClass, int times = -1) {
        const Json data = QLatin1String(errorClass) == QLatin1String("platform")
                              ? Json{{"platform_code", "ERR_NETWORK"}, {"message", "no network"}}
                              : Json{{"code", 1010}, {"message", "broken"}};
        engine->failWith(QStringLiteral("get_user_services_accesses"),
                         QString::fromLatin1(errorClass), data, times);
    }
};

TEST_F(PellatineServicesPanelTest, CardsFollowTheServiceAndItsRoute) {
    open();
    EXPECT_EQ(textOf(QStringLiteral("servicesTitle")), "Pellatine Services");
    EXPECT_EQ(textOf(part(kWiki, "name")), "Intranet wiki");
    EXPECT_EQ(textOf(part(kWiki, "tenant")), "Northwind Research");
    // Offline without a route: the red mark, and neither button can be used.
    EXPECT_TRUE(has(part(kPayroll, "offlineMark")));
    EXPECT_FALSE(has(part(kPayroll, "indicator")));
    // QColor built from a QRgb ignores the alpha byte, so this is an opaque red of 170, 0, 0.
    EXPECT_EQ(find<QVIcon>(part(kPayroll, "offlineMark"))->color(), QColor(0xFFAA0000));
    EXPECT_EQ(textOf(part(kPayroll, "status")), "Offline");
    EXPECT_TRUE(button(kPayroll, "connect")->isButtonDisabled());
    EXPECT_TRUE(button(kPayroll, "open")->isButtonDisabled());

    const std::int64_t id = connectRoute(kWiki);
    using St = QVStatusIndicatorState;
    // Each row is a route status and the card expected for it. The two usable flags are separate
    // because stopping and opening follow different rules: a RECONNECTING route can be stopped but
    // not opened, and PENDING_STOP allows neither.
    const struct Row {
        const char* status;
        const char* text;
        St indicator;
        const char* label;
        QVButtonType type;
        bool connectUsable;
        bool openUsable;
    } rows[] = {
        {"ROUTE_ACTIVE", "Connected", St::active, "Disconnect", QVButtonType::secondary, true,
         true},
        {"PENDING_STOP", "Disconnecting...", St::loading, "Disconnecting...",
         QVButtonType::secondary, false, false},
        {"RECONNECTING", "Reconnecting...", St::loading, "Reconnecting...", QVButtonType::secondary,
         true, false},
        {"MAX_ATTEMPTS_REACHED", "Max reconnection attempts reached", St::loading, "Cancel",
         QVButtonType::secondary, true, false},
        {"ROUTE_INACTIVE", "Disconnected", St::inactive, "Connect", QVButtonType::primary, true,
         false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.status);
        // One route is pushed through all the statuses in turn, so each row also checks the change
        // from the row before. No list fetch is asked for: the card has to follow the route's
        // event.
        engine->setRouteStatus(id, QString::fromLatin1(r.status));
        settle();
        EXPECT_EQ(textOf(part(kWiki, "status")), r.text);
        EXPECT_EQ(find<QVStatusIndicator>(part(kWiki, "indicator"))->state(), r.indicator);
        EXPECT_EQ(textOf(part(kWiki, "connect")), r.label);
        EXPECT_EQ(button(kWiki, "connect")->buttonType(), r.type);
        EXPECT_EQ(!button(kWiki, "connect")->isButtonDisabled(), r.connectUsable);
        EXPECT_EQ(!button(kWiki, "open")->isButtonDisabled(), r.openUsable);
        // The emphasis moves between the buttons: with ROUTE_ACTIVE Open is primary and Connect
        // secondary, with ROUTE_INACTIVE it is the other way round.
        EXPECT_EQ(button(kWiki, "open")->buttonType(),
                  r.openUsable ? QVButtonType::primary : QVButtonType::secondary);
    }

    // "Cancel" after the last attempt stops the route.
    engine->setRouteStatus(id, QStringLiteral("MAX_ATTEMPTS_REACHED"));
    settle();
    click(part(kWiki, "connect"));
    // A count of exactly one also shows that walking through the rows above sent no stop by
    // itself.
    ASSERT_EQ(sent("do_route_stop").size(), 1u);
    EXPECT_EQ(sent("do_route_stop")[0]["routeId"], id);
}

TEST_F(PellatineServicesPanelTest, AServiceGoneOfflineCanStillBeStoppedAndUsed) {
    open();
    const std::int64_t id = connectRoute(kWiki);
    // Only the list entry changes while the route stays active. The status text and the mark then
    // follow the service, but both buttons keep following the route, or the user could not end it.
    served(kWiki)["status"]["active"] = false;
    refetch();
    EXPECT_EQ(textOf(part(kWiki, "status")), "Offline");
    EXPECT_TRUE(has(part(kWiki, "offlineMark")));
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Disconnect");
    EXPECT_FALSE(button(kWiki, "connect")->isButtonDisabled());
    EXPECT_FALSE(button(kWiki, "open")->isButtonDisabled());
    click(part(kWiki, "connect"));
    ASSERT_EQ(sent("do_route_stop").size(), 1u);
    EXPECT_EQ(sent("do_route_stop")[0]["routeId"], id);
}

TEST_F(PellatineServicesPanelTest, ConnectWaitsForTheFirstStatusEvenAcrossAListFetch) {
    open();
    // Empties the record, so that requests() below begins with what the click sends.
    engine->clearReceived();
    engine->hold(QStringLiteral("get_route")); // the route's events are read later
    // With the two requests held separately, the test decides when the start is answered and,
    // later, when the route's first status can be read.
    engine->hold(QStringLiteral("do_route_start"));
    click(part(kWiki, "connect"));
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Waiting...");
    EXPECT_TRUE(button(kWiki, "connect")->isButtonDisabled());
    // A fetch while the start is still being answered keeps the mark: no second start.
    refetch();
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Waiting...");
    EXPECT_TRUE(button(kWiki, "connect")->isButtonDisabled());
    // A click on the disabled button must do nothing; the counts below show neither a second start
    // nor a stop.
    click(part(kWiki, "connect"));
    engine->release(QStringLiteral("do_route_start"));
    settle();
    EXPECT_EQ(count(QStringLiteral("do_route_start")), 1);
    EXPECT_EQ(count(QStringLiteral("do_route_stop")), 0);
    QStringList order = requests();
    // The fetch made during the wait is in the record too, so list fetches are taken out before
    // the order is compared.
    order.removeAll(QStringLiteral("get_user_services_accesses"));
    ASSERT_GE(order.size(), 2);
    // The application mode has to be saved before the route is started. Only these first two
    // requests are fixed; what follows them is left open.
    EXPECT_EQ(order.mid(0, 2), (QStringList{"save_application_mode", "do_route_start"}));
    EXPECT_NE(sent("save_application_mode")[0].dump().find("pellatineServices"), std::string::npos)
        << sent("save_application_mode")[0].dump();
    EXPECT_EQ(sent("do_route_start")[0]["mode"], "tunnel");
    EXPECT_EQ(sent("do_route_start")[0]["service"]["_id"], kWiki.toStdString());
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Waiting...") << "until the first status";

    engine->release(QStringLiteral("get_route"));
    settle();
    // Three labels follow one another: "Waiting..." until a status is read, "Connecting..." while
    // the route starts, and "Disconnect" once it is active.
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Connecting...");
    advance(engine->routeDelay());
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Disconnect");
    EXPECT_FALSE(button(kWiki, "open")->isButtonDisabled());
}

TEST_F(PellatineServicesPanelTest, TheWaitEndsAfterTenSecondsWithoutAnEvent) {
    open();
    engine->hold(QStringLiteral("get_route")); // the events are never read
    click(part(kWiki, "connect"));
    ASSERT_EQ(count(QStringLiteral("do_route_start")), 1);
    // The limit is checked from both sides: after 9999 ms the wait still holds, and the next
    // millisecond completes the 10 seconds.
    advance(9999ms);
    EXPECT_EQ(textOf(part(kWiki, "connect")), "Waiting...");
    advance(1ms);
    // Only the end of the wait is fixed here, not which label replaces it. The button must be
    // usable again, or a lost event would lock the card.
    EXPECT_NE(textOf(part(kWiki, "connect")), "Waiting...");
    EXPECT_FALSE(button(kWiki, "connect")->isButtonDisabled());
}

// The client-launch link is tried first, and the local address takes over when that link is
// missing, empty, refused or taken by nobody. Each row sets up one of these cases and compares the
// links given to the opener, in order, and the notice shown.
TEST_F(PellatineServicesPanelTest, OpenHandsOnOnlyWhatTheRulesAllow) {
    open();
    connectRoute(kWiki);
    const QString local = QStringLiteral("http://10.20.0.12:8080/wiki");
    const struct Row {
        const char* name;
        Json launch;         // the service's client-launch record (null: none)
        const char* localIP; // replaces the local address when set
        // What the recorder answers for each link; a link not listed counts as handled by nobody.
        // That makes "native nobody handles" try the zoommtg link, get false, and go on to the
        // local address.
        QMap<QString, bool> handled;
        QStringList handedOn;
        const char* notice;
    } rows[] = {
        {"browser", nullptr, nullptr, {{local, true}}, {local}, ""},
        {"native client",
         Json{{"method", "os"}, {"nativeUri", "zoommtg://meet/42"}},
         nullptr,
         {{"zoommtg://meet/42", true}},
         {"zoommtg://meet/42"},
         ""},
        {"native nobody handles",
         Json{{"method", "os"}, {"nativeUri", "zoommtg://meet/42"}},
         nullptr,
         {{local, true}},
         {"zoommtg://meet/42", local},
         ""},
        {"empty native",
         Json{{"method", "os"}, {"nativeUri", ""}},
         nullptr,
         {{local, true}},
         {local},
         ""},
        {"refused native",
         Json{{"method", "os"}, {"nativeUri", "javascript:alert(1)"}},
         nullptr,
         {{local, true}},
         {local},
         ""},
        {"refused local",
         nullptr,
         "file:///etc/passwd",
         {},
         {},
         "Failed to open link: file:///etc/passwd"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Json& service = served(kWiki);
        // The served entry is shared by all rows, so a launch record left by an earlier row has to
        // be erased when this row has none.
        if (r.launch.is_null())
            service.erase("clientLaunch");
        else
            service["clientLaunch"] = r.launch;
        // The replaced address is not put back afterwards, so a row that sets localIP has to stay
        // last. localURIs is erased as well, leaving localIP as the address to use.
        if (r.localIP) {
            service.erase("localURIs");
            service["localIP"] = r.localIP;
        }
        // The edits above are at the engine; the card acts on them only after a fetch.
        refetch();
        QStringList handedOn;
        qv::shell_ports::Links links;
        // The lambda refers to this pass's handedOn and row, so a new recorder is installed on
        // every pass before the click.
        links.open = qvtest::answering([&](const QUrl& url) {
            handedOn << url.toString();
            return r.handled.value(url.toString(), false);
        });
        qv::shell_ports::install(links);
        // Notices pile up over the rows, so only those after this point are compared. Joined with
        // '|', no notice gives an empty string and two can't pass for one.
        const int noticesBefore = int(notices().size());
        click(part(kWiki, "open"));
        // A refused link must not reach the opener at all: the "refused native" row expects the
        // local address alone, and "refused local" expects nothing.
        EXPECT_EQ(handedOn, r.handedOn);
        const QStringList shown = notices().mid(noticesBefore);
        EXPECT_EQ(shown.join('|'), QString::fromLatin1(r.notice));
    }
    qv::shell_ports::install(qv::shell_ports::Links{}); // the recorder above goes with its rows
}

TEST_F(PellatineServicesPanelTest, RefreshesByThePeriodAndShowsTheLoadingView) {
    // Chosen before open(), so no periodic fetch is set up and the opening fetch is the only one
    // in the 120 seconds.
    periods().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    int before = fetches();
    open();
    advance(120s);
    EXPECT_EQ(fetches() - before, 1) << "Off: one fetch on opening";

    // A new period fetches at once behind the loading view, then at the period.
    engine->hold(QStringLiteral("get_user_services_accesses"));
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    settle();
    // A held request counts as soon as it arrives, so the total is already 2 while the page still
    // waits for the answer.
    EXPECT_EQ(fetches() - before, 2);
    EXPECT_TRUE(has(QStringLiteral("servicesLoading")));
    engine->release(QStringLiteral("get_user_services_accesses"));
    settle();
    EXPECT_FALSE(has(QStringLiteral("servicesLoading")));
    advance(10s);
    EXPECT_EQ(fetches() - before, 3);
    EXPECT_FALSE(has(QStringLiteral("servicesLoading"))) << "a tick keeps the list shown";

    closePage();
    // Noted again after closing, so the 60 seconds that follow, six periods of 10 s, are measured
    // by themselves.
    before = fetches();
    advance(60s);
    EXPECT_EQ(fetches(), before) << "nothing after the page closed";
    // Closing also drops the provider's ready state. Without that, the list kept from the last
    // visit would be shown at reopening instead of the loading view.
    EXPECT_FALSE(services().isReady());
    engine->hold(QStringLiteral("get_user_services_accesses"));
    open();
    EXPECT_TRUE(has(QStringLiteral("servicesLoading"))) << "reopened: the loading view first";
    engine->release(QStringLiteral("get_user_services_accesses"));
    settle();
    EXPECT_TRUE(has(part(kWiki, "connect")));
}

TEST_F(PellatineServicesPanelTest, APlatformOutageKeepsTheListAndAnotherErrorShowsTheErrorView) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("30s"));
    open();
    ASSERT_TRUE(has(part(kWiki, "connect")));
    failFetch("platform");
    advance(30s); // the tick that meets the outage
    std::vector<int> perFiveSeconds;
    // Six windows of 5 s span a whole 30 s period, so the next tick falls due within them. A tick
    // that fetched on its own beside the retries would turn one of the ones into a 2.
    for (int i = 0; i < 6; ++i) {
        const int before = fetches();
        advance(5s);
        perFiveSeconds.push_back(fetches() - before);
    }
    EXPECT_EQ(perFiveSeconds, std::vector<int>(6, 1)) << "one retry loop, ticks join it";
    EXPECT_TRUE(has(part(kWiki, "connect")));
    EXPECT_FALSE(has(QStringLiteral("errorView")));

    // Replaces the lasting outage with a single error of the other class, which the next retry
    // meets within 5 s.
    failFetch("sdk", 1);
    advance(5s);
    ASSERT_TRUE(has(QStringLiteral("errorView")));
    EXPECT_EQ(textOf(QStringLiteral("errorView")),
              "Application encountered an unknown error.\n\nPlease contact Quorvane if the error "
              "still persists.");
    EXPECT_FALSE(has(part(kWiki, "connect")));
}

TEST_F(PellatineServicesPanelTest, AFailedFetchShowsTheErrorViewUntilAFetchSucceeds) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("30s"));
    // The very first fetch: the error view, not a spinner that never ends.
    failFetch("sdk", 1);
    open();
    EXPECT_TRUE(has(QStringLiteral("errorView")));
    EXPECT_FALSE(has(QStringLiteral("servicesLoading")));
    // The failure was limited to one request, so the fetch at the 30 s tick succeeds and the cards
    // replace the error view without any action by the user.
    advance(30s);
    EXPECT_FALSE(has(QStringLiteral("errorView"))) << "the service answers again";
    EXPECT_TRUE(has(part(kWiki, "connect")));

    // A later fetch: the same.
    failFetch("sdk", 1);
    advance(30s);
    EXPECT_TRUE(has(QStringLiteral("errorView")));
    advance(30s);
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(part(kWiki, "connect")));
}

TEST_F(PellatineServicesPanelTest, AnIdListedTwiceIsOneCardAndLeavesNothingBehind) {
    // A copy, taken before the push_back, because adding to the list can move the entries that
    // served() refers to.
    Json twin = served(kWiki);
    twin["nickname"] = "Intranet wiki again";
    engine->state().services.push_back(twin);
    open();
    // findChildren also finds hidden widgets, so a card that was only hidden at a refresh would
    // still be counted.
    const auto cards = [&] { return window()->findChildren<ServiceCard*>().size(); };
    // One less than the number of entries, because the twin shares its id with the wiki.
    const qsizetype distinct = qsizetype(engine->state().services.size()) - 1;
    EXPECT_EQ(cards(), distinct);
    EXPECT_EQ(textOf(part(kWiki, "name")), "Intranet wiki") << "the first entry of the id";
    for (int i = 0; i < 3; ++i)
        refetch();
    EXPECT_EQ(cards(), distinct) << "no card is left over at a refresh";
}

// A keyboard user on a card's Connect keeps the card and the focus while the list is fetched
// again and while the card's route changes: the card is updated in place, never rebuilt.
TEST_F(PellatineServicesPanelTest, ACardAndTheFocusOnItsConnectOutliveARefetchAndARouteEvent) {
    open();
    // A QPointer becomes null when its object is deleted, so the assert below notices a destroyed
    // card even when a new one carries the same name.
    const QPointer<ServiceCard> card = find<ServiceCard>(QStringLiteral("service-") + kWiki);
    QVButton* connect = button(kWiki, "connect");
    connect->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), connect);

    // Reads the name a screen reader would announce, which may say more than the label drawn on
    // the button.
    const auto spoken = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    // Each card's buttons say which service they act on.
    EXPECT_EQ(spoken(connect), "Connect Intranet wiki");
    EXPECT_EQ(spoken(button(kWiki, "info")), "Service info Intranet wiki");
    served(kWiki)["nickname"] = "Wiki";
    refetch();
    EXPECT_EQ(textOf(part(kWiki, "name")), "Wiki");
    // The accessible name has to follow the new nickname, although the card itself is kept.
    EXPECT_EQ(spoken(button(kWiki, "open")), "Open Wiki");
    const std::int64_t id = connectRoute(kWiki);
    ASSERT_NE(id, 0);
    engine->setRouteStatus(id, QStringLiteral("RECONNECTING"));
    settle();
    EXPECT_EQ(textOf(part(kWiki, "status")), "Reconnecting...");
    refetch();

    ASSERT_TRUE(card);
    EXPECT_EQ(find<ServiceCard>(QStringLiteral("service-") + kWiki), card.data());
    // The raw pointer can't tell whether the button was deleted, so this comparison means
    // something only after the card's QPointer was found alive.
    EXPECT_EQ(button(kWiki, "connect"), connect);
    EXPECT_EQ(QApplication::focusWidget(), connect);
}

TEST_F(PellatineServicesPanelTest, ALongListMakesItsCardsAsTheyComeIntoView) {
    Json& list = engine->state().services;
    // Copied before the list is emptied, since list refers to the engine's own data.
    const Json model = list[0];
    list = Json::array();
    constexpr int kServices = 300;
    for (int i = 0; i < kServices; ++i) {
        Json s = model;
        // The number is padded with zeros to 18 digits, giving ids of 24 characters like the
        // others: 299 becomes 65f0cc000000000000000299.
        s["_id"] = QStringLiteral("65f0cc%1").arg(i, 18, 10, QLatin1Char('0')).toStdString();
        s["nickname"] = "Service " + std::to_string(i);
        list.push_back(s);
    }
    open();
    const auto cards = [&] { return window()->findChildren<ServiceCard*>().size(); };
    const qsizetype first = cards();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 100) << "only the head of the list at first";
    EXPECT_TRUE(has(QStringLiteral("service-65f0cc000000000000000000-name")));

    // Scrolling to the end brings the next cards, in list order, until every one is made.
    QScrollBar* bar = find<QScrollArea>(QStringLiteral("servicesScroll"))->verticalScrollBar();
    // New cards lengthen the content, so the bar's maximum is read again on every pass. The loop
    // is bounded by kServices: 300 passes suffice even at one new card each, and a page that stops
    // adding cards fails below instead of hanging.
    for (int i = 0; i < kServices && cards() < kServices; ++i) {
        bar->setValue(bar->maximum());
        settle();
    }
    EXPECT_EQ(cards(), kServices);
    const QWidget* last = find(QStringLiteral("service-65f0cc000000000000000299-name"));
    const QWidget* before = find(QStringLiteral("service-65f0cc000000000000000298-name"));
    // The two labels sit in different cards, so their positions are comparable only once both are
    // mapped to the window.
    EXPECT_GT(last->mapTo(window(), QPoint()).y(), before->mapTo(window(), QPoint()).y());
}

TEST_F(PellatineServicesPanelTest, AnEmptyListAndTheInfoDialog) {
    open();
    EXPECT_FALSE(has(QStringLiteral("noServicesText")));
    click(part(kGit, "info"));
    ASSERT_TRUE(has(QStringLiteral("serviceInfoDialog")));
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoDialog")), "Service info");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoName")), "Name: Git server");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoOrganization")),
              "Organization: Northwind Research");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoStatus")), "Status: Online");
    EXPECT_EQ(textOf(QStringLiteral("serviceInfoLocalUri")),
              "Local URI: https://git.northwind.internal:443");
    // The name comes from the service, so it must be shown literally, even when it contains
    // something that looks like markup.
    EXPECT_EQ(find<QLabel>(QStringLiteral("serviceInfoName"))->textFormat(), Qt::PlainText);
    pressEscape();
    EXPECT_FALSE(has(QStringLiteral("serviceInfoDialog")));

    engine->state().services = Json::array();
    // The same panel has to change from cards to the empty text; it is not reopened here.
    refetch();
    EXPECT_TRUE(has(QStringLiteral("noServicesText")));
    EXPECT_EQ(textOf(QStringLiteral("noServicesText")),
              "You don't yet have any service. If you want to access services, please contact "
              "the Quorvane admin.");
    EXPECT_FALSE(has(part(kWiki, "connect")));
}

} // namespace
