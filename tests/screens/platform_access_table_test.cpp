// The platform rules table as the user sees it, against the simulated service: the row of every
// route state, the tick rules and the multi-route button, the texts of a row, the destination
// cell and its cache, Delete and the refresh icon. Rows are kept by key through every refresh.
#include <QAccessible>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_table.h"
#include "tests/screens/platform_access_support.h"

namespace {

using namespace std::chrono_literals;
using S = UserRouteStatus;

// These tests act on the rules table inside a shown panel and compare its cells and buttons with
// the simulated engine. A test changes a rule or a route in the engine, lets the change arrive
// through a fetch or a status event, settles, and then reads the row by its key. Calls to
// clearCheckBox serve as notifications that redraw the rows without changing a rule. Counts of
// rows made, of requests and of announcements show that a redraw reuses what is there and does no
// work twice.
class PlatformTable : public qvtest::PlatformAccessScreenTest {
protected:
    void SetUp() override {
        PlatformAccessScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the panel would be built on rules or data that were never fetched.
        if (HasFatalFailure())
            return;
        panel = showPanel();
    }
    PlatformRulesTable* table() { return panel->rulesTable(); }
    // Stays null when the base SetUp fails, and then the test body is not run.
    PlatformAccessPanel* panel = nullptr;
};

} // namespace

TEST_F(PlatformTable, ARowFollowsEveryStateOfItsRouteInPlace) {
    // The number is compared again at the end; a row built anew during any state would raise it.
    const int made = table()->rowsMade();
    // Holding the start request keeps the row between the click and the engine's answer, so that
    // "Waiting..." and the three disabled buttons can be seen.
    engine->hold(QStringLiteral("do_set_user_route_from_config"));
    click(row(1, "connect"));
    EXPECT_EQ(rowButton(1, "connect")->label(), "Waiting...");
    EXPECT_TRUE(rowButton(1, "connect")->isButtonDisabled());
    EXPECT_TRUE(rowButton(1, "edit")->isButtonDisabled());
    EXPECT_TRUE(rowButton(1, "delete")->isButtonDisabled());
    engine->release(QStringLiteral("do_set_user_route_from_config"));
    ASSERT_TRUE(waitUntil([&] { return platform().getRouteId(1).has_value(); }));
    const std::int64_t id = *platform().getRouteId(1);

    // The states are played in this order on one route. The two rows with a null label are
    // neighbours so that one countdown can be followed from one to the next, and
    // MAX_ATTEMPTS_REACHED comes last because the click after the loop needs its "Cancel" button.
    const struct {
        const char* status;
        const char* word;
        const char* label; // nullptr: the countdown shows
        QVButtonType type;
        bool connectDisabled;
    } rows[] = {
        {"PENDING_START", "Connecting...", "Connecting...", QVButtonType::secondary, false},
        {"ROUTE_ACTIVE", "Connected", "Disconnect", QVButtonType::secondary, false},
        {"RECONNECTING", "Reconnecting...", nullptr, QVButtonType::secondary, false},
        {"PENDING_RECONNECTION", "Retrying", nullptr, QVButtonType::secondary, false},
        {"PENDING_STOP", "Disconnecting...", "Disconnecting...", QVButtonType::secondary, true},
        {"MAX_ATTEMPTS_REACHED", "Max reconnection attempts reached", "Cancel",
         QVButtonType::secondary, false},
    };
    // A QPointer turns null when its widget is destroyed, so a countdown that was deleted and made
    // again cannot pass for the first one, even at the same address.
    QPointer<QVCountdownButton> countdown;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.status);
        const QString spoken = QStringLiteral("Status: ") + QLatin1String(r.word);
        const qsizetype saidBefore = qv::a11y::announced(window()).count(spoken);
        // When the word is already on show, for instance "Connecting..." because the start has got
        // that far, setting the same status is no change and must not be announced.
        const bool changes = textOf(row(1, "status")) != QLatin1String(r.word);
        engine->setRouteStatus(id, QString::fromLatin1(r.status));
        settle();
        EXPECT_EQ(textOf(row(1, "status")), r.word);
        EXPECT_EQ(has(row(1, "connectCountdown")), r.label == nullptr);
        // The countdown takes the place of the plain button and is named differently, so the
        // widget to check depends on the state.
        QVButton* shown = r.label ? rowButton(1, "connect") : rowButton(1, "connectCountdown");
        if (r.label) {
            EXPECT_EQ(shown->label(), r.label);
            EXPECT_EQ(shown->width(), 125);
        } else {
            EXPECT_EQ(shown->width(), 175);
            EXPECT_EQ(shown->height(), 30);
            // As the row's other buttons: it says which rule it acts on.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Name),
                      shown->label() + QStringLiteral(" Office traffic via Germany"));
            // The first reconnecting row stores the countdown; later rows and redraws must find
            // that same widget.
            if (!countdown)
                countdown = find<QVCountdownButton>(row(1, "connectCountdown"));
            // Through the three reconnect states and every notification: one countdown.
            EXPECT_EQ(countdown.data(), shown);
            platform().clearCheckBox();
            settle();
            EXPECT_EQ(countdown.data(), find<QVCountdownButton>(row(1, "connectCountdown")));
        }
        EXPECT_EQ(shown->buttonType(), r.type);
        EXPECT_EQ(shown->isButtonDisabled(), r.connectDisabled);
        // Said to a screen reader once for a change, whatever the redraws since.
        platform().clearCheckBox();
        settle();
        // The count is taken as a difference, since the same words may have been announced earlier
        // in the test.
        EXPECT_EQ(qv::a11y::announced(window()).count(spoken), saidBefore + (changes ? 1 : 0));
        // Edit stays disabled in all six states, also while stopping and after the last attempt.
        EXPECT_TRUE(rowButton(1, "edit")->isButtonDisabled());
        EXPECT_EQ(rowButton(1, "edit")->buttonType(), QVButtonType::secondary);
    }
    // "Cancel" after the last attempt stops the route.
    const std::size_t stops = sent("do_route_stop").size();
    click(row(1, "connect"));
    ASSERT_TRUE(waitUntil([&] { return sent("do_route_stop").size() == stops + 1; }));
    EXPECT_EQ(sent("do_route_stop").back()["routeId"], id);
    EXPECT_EQ(table()->rowsMade(), made) << "no row was made again";
}

TEST_F(PlatformTable, AStartOnBootRuleWithoutAKnownRouteShowsItsStoredStatus) {
    // The engine has no running route with this id, so the status stored with the rule is all the
    // row can show.
    Json route{
        {"id", 4242},       {"pu1", nullptr}, {"pu2", nullptr},           {"ps1", nullptr},
        {"ps2", nullptr},   {"pr", nullptr},  {"status", "ROUTE_ACTIVE"}, {"service", nullptr},
        {"mode", "privacy"}};
    // The stored route sits inside rule 2 in the engine and reaches the table only with the fetch
    // below.
    engine->state().platformRouteConstraints["2"]["Route"] = route;
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    settle();
    EXPECT_EQ(textOf(row(2, "status")), "Connected");
    EXPECT_EQ(rowButton(2, "connect")->label(), "Disconnect");
    // Not in the route table: no active reference.
    EXPECT_FALSE(has(row(2, "activeReference")));
}

TEST_F(PlatformTable, TicksFollowTheFirstTickedStatusAndHoldTheirOwnConnect) {
    const std::int64_t id = connectRule(2);
    EXPECT_EQ(textOf(row(2, "activeReference")), QStringLiteral("Active reference ID: %1").arg(id));
    // Rule 1 is idle and is ticked first, so only idle rules may join it, and the active rule 2
    // cannot be ticked. Its own Connect stays usable because it is not ticked.
    tick(row(1, "select"));
    EXPECT_TRUE(box(row(1, "select"))->isChecked());
    EXPECT_FALSE(box(row(2, "select"))->isCheckboxEnabled()) << "an active rule beside an idle one";
    EXPECT_TRUE(rowButton(1, "connect")->isButtonDisabled()) << "a ticked row's own Connect";
    EXPECT_FALSE(rowButton(2, "connect")->isButtonDisabled());
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Connect Selected");
    // Removing the last tick lifts the restriction and hides the multi-route button. Ticking rule
    // 2 next makes an active rule the first, which turns the button to disconnecting.
    tick(row(1, "select"));
    EXPECT_TRUE(box(row(2, "select"))->isCheckboxEnabled());
    EXPECT_FALSE(has(QStringLiteral("multiRouteButton")));
    tick(row(2, "select"));
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Disconnect Selected");
    EXPECT_EQ(find<QVButton>(QStringLiteral("multiRouteButton"))->buttonType(),
              QVButtonType::secondary);
    tick(row(2, "select"));

    // The header picks exactly the rules whose routes are known.
    tick(QStringLiteral("selectAllBox"));
    // Rule 1 has no known route and is left out as long as some other rule has one. When no rule
    // has a route, the header picks all of them, as the next test shows.
    EXPECT_EQ(platform().selectedKeys(), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(box(QStringLiteral("selectAllBox"))->isChecked());
    EXPECT_TRUE(box(row(2, "select"))->isChecked());
    tick(QStringLiteral("selectAllBox"));
    EXPECT_TRUE(platform().selectedKeys().empty());
    EXPECT_FALSE(box(row(2, "select"))->isChecked());
}

TEST_F(PlatformTable, ConnectAllClearsInactiveRoutesFirstAndStartsEach100MsApart) {
    // The third rule is a copy of rule 1 under a new key. Its Id is changed to 3 so that it agrees
    // with the key.
    engine->state().platformRouteConstraints["3"] = storedRule(1);
    engine->state().platformRouteConstraints["3"]["Id"] = 3;
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    settle();
    tick(QStringLiteral("selectAllBox")); // no route known: every rule
    EXPECT_EQ(platform().selectedKeys(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Connect all");
    // Earlier requests are dropped so that the order and the counts below belong to this click.
    engine->clearReceived();
    click(QStringLiteral("multiRouteButton"));
    const auto starts = [&] { return sent("do_set_user_route_from_config").size(); };
    ASSERT_TRUE(waitUntil([&] { return starts() == 1; }));
    // The list is taken as soon as the first start is seen, which leaves the clearing request to
    // be found before it.
    const QStringList order = requests();
    EXPECT_LT(order.indexOf("clear_inactive_routes"),
              order.indexOf("do_set_user_route_from_config"));
    // indexOf gives -1 for a request that was not sent, which would also pass the comparison
    // above. This count proves that the clearing did happen, and just once for all three rules.
    EXPECT_EQ(order.count("clear_inactive_routes"), 1);
    // The first start goes at once and the others 100 ms apart: one at 99 ms, two at 100 ms, three
    // at 200 ms.
    advance(99ms);
    EXPECT_EQ(starts(), 1u);
    advance(1ms);
    EXPECT_EQ(starts(), 2u);
    advance(100ms);
    EXPECT_EQ(starts(), 3u);
    advance(engine->routeDelay());
    settle();
    // The ticks are gone once the routes have started, so the next action needs a new selection.
    EXPECT_TRUE(platform().selectedKeys().empty());
    EXPECT_FALSE(box(QStringLiteral("selectAllBox"))->isChecked());
    EXPECT_EQ(textOf(QStringLiteral("totalActiveRoutes")), "Total number of active routes: 3");

    tick(QStringLiteral("selectAllBox"));
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Disconnect all");
    click(QStringLiteral("multiRouteButton"));
    // Three stops must have been sent after 300 ms; their spacing is not checked.
    advance(300ms);
    EXPECT_EQ(sent("do_route_stop").size(), 3u);
}

TEST_F(PlatformTable, ARowReadsItsRuleAndItsRunningNodes) {
    EXPECT_EQ(textOf(row(1, "name")), "Office traffic via Germany");
    EXPECT_EQ(textOf(row(1, "source")), "local_traffic_capture");
    EXPECT_EQ(textOf(row(2, "source")), "eth0 (Ethernet)");
    EXPECT_EQ(textOf(row(2, "sourceFilter")), "src 10.20.0.0/16");
    EXPECT_EQ(textOf(row(1, "refreshPeriod")), "1h");
    EXPECT_TRUE(has(row(2, "startOnBoot")));
    // The comparison is exact to the blank: four spaces lead each line, and the text ends with a
    // line break and four more.
    EXPECT_EQ(textOf(row(1, "route")),
              "    Pu1: Automatic\n    Pu2: Automatic\n    Master: Automatic\n"
              "    Slave: Automatic\n    Vant: Germany\n    ");
    // The destination text is made by the engine on request, so the cell is empty until the answer
    // comes.
    ASSERT_TRUE(waitUntil([&] { return !textOf(row(1, "destination")).isEmpty(); }));
    EXPECT_EQ(textOf(row(1, "destination")), "Protocol: tcp; Address: any; Port: !80");

    const std::int64_t id = connectRule(1);
    // The addresses are read from the engine's route after it is active, as this test does not fix
    // them itself.
    const Json& running = *engine->state().findRoute(id);
    const auto addr = [&](const char* hop) {
        return QString::fromStdString(running[hop].get<std::string>());
    };
    const QString route = textOf(row(1, "route"));
    EXPECT_TRUE(route.startsWith(QStringLiteral("    Pu1: Automatic\n    Current: ") + addr("pu1")))
        << route;
    // A node left on Automatic gets its current address on a line of its own. The one with a
    // chosen country shows the address on the same line, with the country in brackets.
    EXPECT_TRUE(route.contains(QStringLiteral("    Vant:  Current: ") + addr("pr") + " (Germany)"))
        << route;
}

TEST_F(PlatformTable, TheDestinationCellAsksOncePerFiltersAndAFailureAlertsOnce) {
    const auto asks = [&] { return sent("do_serialise_dest_filter").size(); };
    ASSERT_TRUE(waitUntil([&] { return !textOf(row(2, "destination")).isEmpty(); }));
    const std::size_t first = asks();
    EXPECT_EQ(first, 2u) << "one per rule";
    // Ten redraws with unchanged filters must be served from the text already received, so the
    // count stays at 2.
    for (int i = 0; i < 10; ++i) {
        platform().clearCheckBox(); // a notification: every row redraws
        settle();
    }
    EXPECT_EQ(asks(), first);

    // New filters for a rule are asked for again; a refusal alerts once.
    engine->failWith(QStringLiteral("do_serialise_dest_filter"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "cannot serialise"}});
    // Only rule 1's filters change, so one more request is expected, 3 in all, and rule 2 keeps
    // its text.
    engine->state()
        .platformRouteConstraints["1"]["destinationFilters"][0]["protocols"]["protocol"] = "udp";
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    settle();
    // A refusal has to be remembered like a result. Otherwise each of these ten redraws would ask
    // and alert again.
    for (int i = 0; i < 10; ++i) {
        platform().clearCheckBox();
        settle();
    }
    EXPECT_EQ(asks(), first + 1);
    EXPECT_EQ(notices().count("Error: cannot serialise"), 1);
    // The cell is emptied, since the old text would describe filters the rule no longer has.
    EXPECT_EQ(textOf(row(1, "destination")), "");
    EXPECT_EQ(textOf(row(2, "destination")),
              "Protocol: udp; Address: 10.20.0.1-10.20.0.99; Port: 53");
}

TEST_F(PlatformTable, TheDestinationCellOfAThousandFiltersShowsItsFirstLines) {
    // This is a reference into the engine's rules, so what is added here comes back with the next
    // fetch.
    Json& filters = engine->state().platformRouteConstraints["1"]["destinationFilters"];
    // The model is a copy, because adding to the list may move its elements. Starting at 1 counts
    // the filter already there and gives 1000 in all.
    const Json model = filters[0];
    for (int i = 1; i < 1000; ++i)
        filters.push_back(model);
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    ASSERT_TRUE(waitUntil([&] { return textOf(row(1, "destination")).endsWith("…"); }));
    const QStringList lines = textOf(row(1, "destination")).split('\n');
    // The six lines include the closing ellipsis.
    EXPECT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.first(), "Protocol: tcp; Address: any; Port: !80");
    // Ten times the filters, the same cell.
    settle();
    // The height is taken after settling, when the layout is done, to compare it with the cell of
    // 10,000 filters.
    const int height = find(row(1, "destination"))->height();
    for (int i = 1000; i < 10000; ++i)
        filters.push_back(model);
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    settle();
    EXPECT_EQ(textOf(row(1, "destination")).split('\n').size(), 6);
    EXPECT_EQ(find(row(1, "destination"))->height(), height);
}

TEST_F(PlatformTable, DeleteAsksFirstAndTheRowGoes) {
    click(row(2, "delete"));
    ASSERT_TRUE(has(QStringLiteral("deleteConfirmation")));
    EXPECT_EQ(textOf(QStringLiteral("deleteConfirmation")), "Delete confirmation");
    click(QStringLiteral("cancelDeleteButton"));
    EXPECT_FALSE(has(QStringLiteral("deleteConfirmation")));
    // Cancelling closes the question without sending anything, so the count of 1 below belongs to
    // the confirmed delete.
    EXPECT_TRUE(sent("do_set_platform_route_constraint").empty());

    click(row(2, "delete"));
    click(QStringLiteral("confirmDeleteButton"));
    ASSERT_TRUE(waitUntil([&] { return !has(row(2, "name")); }));
    EXPECT_FALSE(has(QStringLiteral("deleteConfirmation")));
    ASSERT_EQ(sent("do_set_platform_route_constraint").size(), 1u);
    // The whole request is compared: the key goes as a number, and nothing is sent beside it and
    // the command.
    EXPECT_EQ(sent("do_set_platform_route_constraint")[0],
              (Json{{"key", 2}, {"command", "delete"}}));
    EXPECT_EQ(table()->table()->displayedKeys(), QStringList{"1"});
    EXPECT_TRUE(has(row(1, "name")));
}

TEST_F(PlatformTable, TheRefreshIconRestartsTheRulesRouteOnly) {
    // With no route to restart, the click must send nothing.
    click(row(1, "refresh"));
    EXPECT_TRUE(sent("restart_route").empty()) << "a rule without a route";
    const std::int64_t id = connectRule(1);
    click(row(1, "refresh"));
    ASSERT_TRUE(waitUntil([&] { return sent("restart_route").size() == 1; }));
    // This request spells its field routeID, while do_route_stop uses routeId. JSON names are
    // case-sensitive, so the two cannot be swapped.
    EXPECT_EQ(sent("restart_route")[0]["routeID"], id);
    EXPECT_EQ(lastNotice(), "");
}
