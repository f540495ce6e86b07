// Journeys on the Pellatine Access page, through the program's main window against quorvaned-sim.
#include "tests/journeys/journey_shots.h"
#include "tests/journeys/pellatine_access_journey.h"

#include "app/components/qv_sidebar.h"

namespace {

using namespace std::chrono_literals;

using qvjourney::PellatineAccessJourney;

// The service keeps the route start's answer, and each later step of the route, until the
// journey lets it go: every step is seen however fast the link.
TEST_F(PellatineAccessJourney, ConnectToACountryWatchItConnectThenDisconnect) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
    ASSERT_TRUE(pageLoaded());
    qvjourney::shot(window.get(), QStringLiteral("j01_idle"));

    // Taken before the country is picked, so the order checked further down runs from storing the
    // choice to starting the route.
    const std::size_t mark = journal.size();
    click(QStringLiteral("selectTargetCountryButton"));
    pickRow(QStringLiteral("Germany"));
    // The choice is stored before the user goes on.
    ASSERT_TRUE(waitUntil([&] { return received("do_set_access_route_constraint", mark); }));
    command("route-steps manual");
    // Just the answer is held back. The request still reaches the journal, which is what the wait
    // after the click looks for, and the button stays at Waiting... until the release.
    command("hold do_route_start");
    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitUntil([&] { return received("do_route_start", mark); }));
    EXPECT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Waiting...")));
    qvjourney::shot(window.get(), QStringLiteral("j01_waiting"));

    // The answer brings the route into the program, but with manual steps it stays at connecting
    // until a route-status command moves it on.
    command("release do_route_start");
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connecting...")));
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Connecting...");
    const std::int64_t id = privacyRouteId();
    // privacyRouteId() gives -1 when no route is known, and the commands below need a real id.
    ASSERT_GE(id, 0);
    command(QStringLiteral("route-status %1 ROUTE_ACTIVE").arg(id));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    EXPECT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Disconnect")));
    qvjourney::shot(window.get(), QStringLiteral("j01_connected"));
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Germany");
    EXPECT_TRUE(textOf(QStringLiteral("exitFirstLine")).startsWith("Your public IP is: "))
        << textOf(QStringLiteral("exitFirstLine")).toStdString();
    // The desktop notification is waited for on its own, as it need not come together with the
    // status text.
    EXPECT_TRUE(waitUntil([&] { return notificationBodies().contains("Status: Connected"); }))
        << notificationBodies().join(" | ").toStdString();
    const auto* access = find(QStringLiteral("sideBar-pellatineAccess"));
    ASSERT_TRUE(access);
    EXPECT_TRUE(QVSidebar::itemOf(access).showDot);

    // The constraint is read back between the connection settings and the start, so the route is
    // started after the stored choice has been asked for.
    EXPECT_EQ(missingInOrder({"do_set_access_route_constraint", "save_application_mode",
                              "do_set_connection_settings", "get_access_route_constraint",
                              "do_route_start"},
                             mark),
              "");
    const auto constraint = sent("do_set_access_route_constraint", mark);
    ASSERT_FALSE(constraint.empty());
    EXPECT_EQ(constraint.back()["routeConstraint"]["pr"]["country"], Json("Germany"))
        << constraint.back().dump();
    const auto started = sent("do_route_start", mark);
    ASSERT_EQ(started.size(), 1u);
    // The start request carries the country itself, so storing the choice is not enough: both
    // requests are checked for it.
    EXPECT_EQ(started[0]["routeConstraint"]["pr"]["country"], Json("Germany")) << started[0].dump();

    // With a route running, the page change is refused: a notice appears and the access page
    // stays.
    click(QStringLiteral("sideBar-pellatineServices"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Please firstly disconnect"; }))
        << notice().toStdString();
    EXPECT_TRUE(has(QStringLiteral("pellatineAccessPage")));

    const std::size_t stopMark = journal.size();
    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Disconnecting...")));
    // Read without a further wait, so this relies on the stop having reached the service by the
    // time the button shows Disconnecting...
    const auto stopped = sent("do_route_stop", stopMark);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["routeId"], Json(id));
    command(QStringLiteral("route-status %1 ROUTE_INACTIVE").arg(id));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connect")));
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Disconnected");
}

// The service tells when its last attempt was on the program's own clock, so the count follows
// the journey's virtual seconds.
TEST_F(PellatineAccessJourney, AReconnectCountsDownReasksThenGivesUpAndCancelStopsTheRoutes) {
    startService({QStringLiteral("route-active")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    const std::int64_t id = privacyRouteId();
    ASSERT_GE(id, 0);
    const auto at = [](const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); };
    // The program's scheduler gives the time, not the system clock, because the remaining seconds
    // are reckoned against it.
    const QDateTime attempt = qv::scheduler().now();
    // The attempt was at virtual second 0 with a delay of 12000 ms, so the next is due at 12: the
    // page shows 12s now and 11s after one second.
    command(QStringLiteral("reconnecting %1 12000 %2").arg(id).arg(at(attempt)));
    const QString countdown = QStringLiteral("connectButtonCountdown");
    ASSERT_TRUE(waitForText(countdown, QStringLiteral("Retrying in 12s")));
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Reconnecting...");
    clock.advance(1s);
    EXPECT_TRUE(waitForText(countdown, QStringLiteral("Retrying in 11s")));

    // The next attempt falls when the count runs out: the re-ask finds it and counts again.
    const std::size_t asks = sent("get_auto_reconnect_status").size();
    // Counted before the next command: a further get_route shows that the program has taken the
    // event, and the clock must not move before that.
    const std::size_t lookups = sent("get_route").size();
    // This attempt is dated second 12, while the clock stands at 1. Its own count would end at 24,
    // which shows up once the program asks again at 12.
    command(QStringLiteral("reconnecting %1 12000 %2").arg(id).arg(at(attempt.addSecs(12))));
    ASSERT_TRUE(waitUntil([&] { return sent("get_route").size() > lookups; }));
    // The clock goes from 1 to 11. One second of the first count is left, the text already reads
    // Reconnecting..., and the status has not been asked for again.
    clock.advance(10s);
    EXPECT_TRUE(waitForText(countdown, QStringLiteral("Reconnecting...")));
    EXPECT_EQ(sent("get_auto_reconnect_status").size(), asks);
    // At second 12 the count has run out. One new request finds the attempt dated 12 with its
    // 12000 ms, so the text starts at 12s again.
    clock.advance(1s);
    EXPECT_TRUE(waitForText(countdown, QStringLiteral("Retrying in 12s")));
    EXPECT_EQ(sent("get_auto_reconnect_status").size(), asks + 1);

    command(QStringLiteral("route-status %1 MAX_ATTEMPTS_REACHED").arg(id));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"),
                            QStringLiteral("Status: Max reconnection attempts reached")));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Cancel")));
    // After the last attempt there is nothing left to count down to, so the countdown has to go
    // when Cancel appears.
    EXPECT_FALSE(has(countdown));

    const std::size_t mark = journal.size();
    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connect")));
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Disconnected");
    // Cancel asks for the list of routes before it stops one, and the stop must name the route
    // known since the boot.
    EXPECT_EQ(missingInOrder({"get_all_routes", "do_route_stop"}, mark), "");
    const auto stopped = sent("do_route_stop", mark);
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["routeId"], Json(id));
}

// Follows the map and the choice of single nodes: the map doubles the window's width and gives it
// back, the same node on two hops is refused before a route is started, and a valid choice
// connects and locks the hop buttons.
TEST_F(PellatineAccessJourney, CustomiseTheNodesAndUseTheMap) {
    // The values are row numbers in the first picker, so byCountry clicks selectRow-2 and
    // byAddress selectRow-3. They must follow the order of that dialog.
    enum { automatic, byContinent, byCountry, byAddress };
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(window->width(), 600);
    ASSERT_EQ(textOf(QStringLiteral("mapToggleButton")), "Show map");
    click(QStringLiteral("mapToggleButton"));
    ASSERT_TRUE(find(QStringLiteral("accessMap")));
    EXPECT_TRUE(waitUntil([&] { return window->width() == 1200; })) << window->width();
    EXPECT_EQ(textOf(QStringLiteral("mapToggleButton")), "Hide map");

    ASSERT_TRUE(nodesLoaded());
    click(QStringLiteral("customizeNodesButton"));
    ASSERT_TRUE(find(QStringLiteral("accessNodeCustomization")));
    // Done step by step and not with chooseHop(), which picks the second entry by row number; here
    // the country is picked by name.
    click(QStringLiteral("node-master"));
    ASSERT_TRUE(find(QStringLiteral("selectDialog")));
    click(QStringLiteral("selectRow-%1").arg(byCountry));
    // The second picker opens after a delay on the journey's clock, which has to be moved for it
    // to appear.
    clock.advance(50ms);
    // The simulated service has its master nodes in Germany, not in France.
    pickRow(QStringLiteral("Germany"));
    EXPECT_FALSE(chooseHop("vant", byAddress, 0).isEmpty());
    // Row 0 is taken for pu1 and again for pu2. Equal texts prove that both hops hold the same
    // node, which the next press needs in order to be refused.
    const QString pu1 = chooseHop("pu1", byAddress, 0);
    EXPECT_EQ(chooseHop("pu2", byAddress, 0), pu1);

    const std::size_t mark = journal.size();
    click(QStringLiteral("connectButton"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Error: You have duplicated nodes"; }))
        << notice().toStdString();
    // The refusal happens in the program: after the notice the service has not been asked for a
    // route.
    EXPECT_FALSE(received("do_route_start", mark));

    // Row 1 in place of row 0 gives pu2 another node and removes the duplicate.
    EXPECT_NE(chooseHop("pu2", byAddress, 1), pu1);
    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    const auto started = sent("do_route_start", mark);
    // The mark is from before the refused press, so one start covers both presses.
    ASSERT_EQ(started.size(), 1u);
    // Searching the whole dump finds the country without depending on where the hop sits in the
    // request.
    EXPECT_EQ(started[0].dump().find("Germany") != std::string::npos, true) << started[0].dump();
    for (const char* role : {"pu1", "pu2", "slave", "master", "vant"}) {
        const QString button = QStringLiteral("node-") + QString::fromLatin1(role);
        EXPECT_TRUE(textOf(button).contains("Current: "))
            << role << ": " << textOf(button).toStdString();
        const auto* shownButton = qobject_cast<QVButton*>(find(button));
        ASSERT_TRUE(shownButton) << role;
        EXPECT_TRUE(shownButton->isButtonDisabled()) << role;
    }
    qvjourney::shot(window.get(), QStringLiteral("j02_map_labels"));

    click(QStringLiteral("mapToggleButton"));
    EXPECT_TRUE(waitUntil([&] { return window->width() == 600; })) << window->width();
    EXPECT_FALSE(has(QStringLiteral("accessMap")));
}

TEST_F(PellatineAccessJourney, TheKillSwitchNeedsAutoRetryAndNothingChangesWhileConnected) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    ASSERT_TRUE(pageLoaded());
    // The checks below build on this start: auto retry on, kill switch off.
    ASSERT_TRUE(boxesRead(true, false));
    click(QStringLiteral("autoRetryBox"));
    ASSERT_TRUE(boxesRead(false, false));

    click(QStringLiteral("killSwitchBox"));
    EXPECT_TRUE(
        waitUntil([&] { return notice() == "Kill switch requires auto reconnect to be enabled"; }));
    // The refused click must leave both boxes as they were, not just show the notice.
    EXPECT_TRUE(boxesRead(false, false));

    click(QStringLiteral("autoRetryBox"));
    ASSERT_TRUE(boxesRead(true, false));
    click(QStringLiteral("killSwitchBox"));
    ASSERT_TRUE(boxesRead(true, true));
    // Switching auto retry off takes the kill switch with it, so the kill switch is not left on
    // alone.
    click(QStringLiteral("autoRetryBox"));
    EXPECT_TRUE(boxesRead(false, false));

    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    // Taken after the connect, which sends settings of its own that would otherwise fail the check
    // on set requests below.
    const std::size_t mark = journal.size();
    for (const char* box : {"autoRetryBox", "killSwitchBox", "startOnBootBox"}) {
        SCOPED_TRACE(box);
        // Compared with its own earlier value, since the start-on-boot box has no known state in
        // this journey.
        const bool before = ticked(box);
        click(QString::fromLatin1(box));
        EXPECT_TRUE(waitUntil([&] { return notice() == "Please firstly disconnect"; }));
        EXPECT_EQ(ticked(box), before);
    }
    // Matching by prefix catches a change to some other setting too, beyond the three boxes
    // clicked.
    for (const QString& r : requests(mark))
        EXPECT_FALSE(r.startsWith("do_set") || r.startsWith("set_")) << r.toStdString();
}

} // namespace
