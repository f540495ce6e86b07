// Journeys on the Pellatine Access page, through the program's main window against quorvaned-sim.
#include "tests/journeys/journey_fixture.h"
#include "tests/journeys/journey_shots.h"

#include "app/components/qv_checkbox.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_sidebar.h"
#include "app/providers/pellatine_access_provider.h"

namespace {

using namespace std::chrono_literals;

// Adds to the journey fixture the steps that the tests on this page share: waiting for its data,
// choosing in the list dialogs, and reading boxes and notices. Widgets are reached by object name,
// and what the program asked of the service is read from the journal. Delays inside the program
// are passed by advancing the test clock, while answers from the service are awaited with
// waitUntil.
class AccessJourney : public qvtest::JourneyTest {
protected:
    // As a user waits for the page to have its nodes before choosing among them.
    bool nodesLoaded() {
        // The pool of one role is taken as the sign that the node lists have arrived.
        return waitUntil([] {
            return !qv::get<PellatineAccessProvider>().getCountryPool(NodeRole::vant).isEmpty();
        });
    }
    // The page's first fetch answered: the service has seen its last request (the options, after
    // the node lists), and the program has taken the answer; a click before it would be undone.
    bool pageLoaded() {
        if (!nodesLoaded())
            return false;
        const bool asked = waitUntil([&] {
            const QStringList r = requests();
            // Counts from the last node list, so an options request that came before a later list
            // does not pass. With list, list, options the last list is at 1 and the options at 2,
            // which is accepted.
            const qsizetype nodes = r.lastIndexOf(QStringLiteral("get_nodes_list"));
            // The first test has to come first: with no list yet nodes is -1, and indexOf would
            // take that as counting from the end.
            return nodes >= 0 &&
                   r.indexOf(QStringLiteral("get_pel_access_auto_retry"), nodes) > nodes;
        });
        // The journal only proves that the request arrived. The answer still has to travel back
        // and be handled, so the event loop is run until idle before the caller may click.
        qvtest::pumpUntilIdle(2s);
        clock.settle();
        return asked;
    }
    // Picks the row of the open list dialog that reads the text.
    void pickRow(const QString& text) {
        clock.advance(100ms); // the dialog opens a moment after the press
        // An ASSERT leaves only this helper and not the test that called it, so after a failure
        // here the test goes on, already marked as failed.
        ASSERT_TRUE(find(QStringLiteral("selectDialog")));
        ASSERT_TRUE(find(QStringLiteral("selectRow-0")));
        // No upper bound is needed: rows are numbered without gaps, so the first missing number
        // ends the search. With three rows and no match, the check for selectRow-3 fails and
        // returns.
        for (int i = 0;; ++i) {
            const QString row = QStringLiteral("selectRow-%1").arg(i);
            ASSERT_TRUE(has(row)) << "no row reads " << text.toStdString();
            if (textOf(row) == text) {
                click(row);
                clock.advance(100ms); // the choice lands once the dialog has gone
                ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("selectDialog")); }));
                return;
            }
        }
    }
    // A hop's two pickers: the kind, then (after the first has gone) the choice; returns its text.
    QString chooseHop(const char* role, int kind, int row) {
        click(QStringLiteral("node-") + QString::fromLatin1(role));
        // ASSERT needs a function that returns nothing, so a dialog that did not open is reported
        // as an empty text for the caller to check.
        if (!find(QStringLiteral("selectDialog")))
            return {};
        click(QStringLiteral("selectRow-%1").arg(kind));
        clock.advance(50ms); // the second picker opens once the first has gone
        const QString name = QStringLiteral("selectRow-%1").arg(row);
        // Read before the click, since the row goes away with the dialog.
        const QString text = textOf(name);
        click(name);
        waitUntil([&] { return !has(QStringLiteral("selectDialog")); });
        return text;
    }
    bool ticked(const char* box) {
        // The cast gives null for a missing widget or one of another type, and both then read as
        // not ticked.
        const auto* b = qobject_cast<QVCheckbox*>(find(QString::fromLatin1(box)));
        return b && b->value();
    }
    // Waits until both boxes show these values.
    bool boxesRead(bool autoRetry, bool killSwitch) {
        return waitUntil([&] {
            return ticked("autoRetryBox") == autoRetry && ticked("killSwitchBox") == killSwitch;
        });
    }
    QString notice() const {
        // With no window, no bar or a hidden bar this is empty, so a message that is no longer
        // showing does not count.
        QVNoticeBar* bar = window ? QVNoticeBar::of(window.get()) : nullptr;
        return bar && bar->isShowing() ? bar->message() : QString();
    }
};

// Off: over the link that reads on the main loop the whole connect can pass within one pump, and
// now and then "Waiting..." and "Connecting..." are not seen; being worked on.
TEST_F(AccessJourney, DISABLED_ConnectToACountryWatchItConnectThenDisconnect) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
    qvjourney::shot(window.get(), QStringLiteral("j01_idle"));

    ASSERT_TRUE(nodesLoaded());
    // Marks the journal before the first action, so the later queries see only what this
    // connection asked for and not the requests from start-up.
    const std::size_t mark = journal.size();
    click(QStringLiteral("selectTargetCountryButton"));
    pickRow(QStringLiteral("Germany"));
    // The choice is stored before the user goes on.
    ASSERT_TRUE(waitUntil([&] { return received("do_set_access_route_constraint", mark); }));
    click(QStringLiteral("connectButton"));
    EXPECT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Waiting...")));
    qvjourney::shot(window.get(), QStringLiteral("j01_waiting"));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connecting...")));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    qvjourney::shot(window.get(), QStringLiteral("j01_connected"));
    EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Disconnect");
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Germany");
    EXPECT_TRUE(textOf(QStringLiteral("exitFirstLine")).startsWith("Your public IP is: "))
        << textOf(QStringLiteral("exitFirstLine")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return notificationBodies().contains("Status: Connected"); }));

    const auto* access = find(QStringLiteral("sideBar-pellatineAccess"));
    ASSERT_TRUE(access);
    EXPECT_TRUE(QVSidebar::itemOf(access).showDot);

    // In this order, whatever else is asked between them.
    const QStringList wanted{"do_set_access_route_constraint", "save_application_mode",
                             "do_set_connection_settings", "get_access_route_constraint",
                             "do_route_start"};
    const QStringList all = requests(mark);
    qsizetype at = 0;
    // Each search starts where the last one was found, which allows other requests in between but
    // none of these out of order. The five names differ, so starting on the last find itself
    // cannot match it twice.
    for (const QString& r : wanted) {
        at = all.indexOf(r, at);
        // Has to stop the test here, as a position of -1 would make the next search start from the
        // end of the list.
        ASSERT_GE(at, 0) << r.toStdString() << " missing or out of order in "
                         << all.join(' ').toStdString();
    }
    const auto constraint = sent("do_set_access_route_constraint", mark);
    ASSERT_FALSE(constraint.empty());
    // Takes the last constraint sent, the one in force when the route starts.
    EXPECT_EQ(constraint.back()["routeConstraint"]["pr"]["country"], Json("Germany"))
        << constraint.back().dump();

    // While connected, the other page is refused: a notice appears and this page stays.
    click(QStringLiteral("sideBar-pellatineServices"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Please firstly disconnect"; }));
    EXPECT_TRUE(has(QStringLiteral("pellatineAccessPage")));

    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connect")));
    EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Disconnected");
    EXPECT_TRUE(received("do_route_stop", mark));
}

TEST_F(AccessJourney, CustomiseTheNodesAndUseTheMap) {
    // The values are the row numbers in a hop's first picker, from automatic at 0 to byAddress at
    // 3, so they have to follow the order of that dialog.
    enum { automatic, byContinent, byCountry, byAddress };
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(window->width(), 600);
    ASSERT_EQ(textOf(QStringLiteral("mapToggleButton")), "Show map");
    click(QStringLiteral("mapToggleButton"));
    ASSERT_TRUE(find(QStringLiteral("accessMap")));
    // Showing the map doubles the window from 600 to 1200, and hiding it at the end has to bring
    // it back.
    EXPECT_TRUE(waitUntil([&] { return window->width() == 1200; })) << window->width();
    EXPECT_EQ(textOf(QStringLiteral("mapToggleButton")), "Hide map");

    ASSERT_TRUE(nodesLoaded());
    click(QStringLiteral("customizeNodesButton"));
    ASSERT_TRUE(find(QStringLiteral("accessNodeCustomization")));
    // Done step by step and not with chooseHop, which picks by row number: here the country has to
    // be found by its text.
    click(QStringLiteral("node-master"));
    ASSERT_TRUE(find(QStringLiteral("selectDialog")));
    click(QStringLiteral("selectRow-%1").arg(byCountry));
    clock.advance(50ms);
    // The simulated service has its master nodes in Germany, not in France.
    pickRow(QStringLiteral("Germany"));
    EXPECT_FALSE(chooseHop("vant", byAddress, 0).isEmpty());
    const QString pu1 = chooseHop("pu1", byAddress, 0);
    // The same row for both hops creates the duplicate that the next step needs. The comparison
    // confirms that the two lists really begin with the same node.
    EXPECT_EQ(chooseHop("pu2", byAddress, 0), pu1);

    const std::size_t mark = journal.size();
    click(QStringLiteral("connectButton"));
    EXPECT_TRUE(waitUntil([&] { return notice() == "Error: You have duplicated nodes"; }))
        << notice().toStdString();
    // The check for duplicates has to come before the start request, so the service must not have
    // been asked at all.
    EXPECT_FALSE(received("do_route_start", mark));

    // The second row gives pu2 another node, which clears the duplicate; the others keep their
    // choice.
    EXPECT_NE(chooseHop("pu2", byAddress, 1), pu1);
    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    const auto started = sent("do_route_start", mark);
    // Counted from the mark set before the refused attempt, so exactly one start also shows that
    // the first click never sent one.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].dump().find("Germany") != std::string::npos, true) << started[0].dump();
    for (const char* role : {"pu1", "pu2", "slave", "master", "vant"}) {
        const QString button = QStringLiteral("node-") + QString::fromLatin1(role);
        // Once connected, each hop button shows the node in use and is locked, so a route cannot
        // be changed while it is running.
        EXPECT_TRUE(textOf(button).contains("Current: "))
            << role << ": " << textOf(button).toStdString();
        const auto* shownButton = qobject_cast<QVButton*>(find(button));
        // Stops here because the pointer is used on the next line.
        ASSERT_TRUE(shownButton) << role;
        EXPECT_TRUE(shownButton->isButtonDisabled()) << role;
    }
    qvjourney::shot(window.get(), QStringLiteral("j02_map_labels"));

    click(QStringLiteral("mapToggleButton"));
    EXPECT_TRUE(waitUntil([&] { return window->width() == 600; })) << window->width();
    EXPECT_FALSE(has(QStringLiteral("accessMap")));
}

TEST_F(AccessJourney, TheKillSwitchNeedsAutoRetryAndNothingChangesWhileConnected) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    // Clicking any earlier would be pointless: the answer to the first fetch would set the boxes
    // again and undo the click.
    ASSERT_TRUE(pageLoaded());
    // The state the page shows once the fetch is answered: auto retry on, kill switch off. The
    // clicks below count from there.
    ASSERT_TRUE(boxesRead(true, false));
    click(QStringLiteral("autoRetryBox"));
    ASSERT_TRUE(boxesRead(false, false));

    click(QStringLiteral("killSwitchBox"));
    EXPECT_TRUE(
        waitUntil([&] { return notice() == "Kill switch requires auto reconnect to be enabled"; }));
    // The refused click must leave both boxes as they were, besides showing the notice.
    EXPECT_TRUE(boxesRead(false, false));

    click(QStringLiteral("autoRetryBox"));
    ASSERT_TRUE(boxesRead(true, false));
    click(QStringLiteral("killSwitchBox"));
    ASSERT_TRUE(boxesRead(true, true));
    click(QStringLiteral("autoRetryBox"));
    // One click cleared both boxes: switching auto retry off takes the kill switch with it, since
    // the switch may not be on alone.
    EXPECT_TRUE(boxesRead(false, false));

    click(QStringLiteral("connectButton"));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    // Set only after the connection stands, because connecting sends settings of its own that
    // would match the prefixes checked at the end.
    const std::size_t mark = journal.size();
    for (const char* box : {"autoRetryBox", "killSwitchBox", "startOnBootBox"}) {
        // Adds the name of the box to a failure, as all three run through the same lines.
        SCOPED_TRACE(box);
        const bool before = ticked(box);
        click(QString::fromLatin1(box));
        EXPECT_TRUE(waitUntil([&] { return notice() == "Please firstly disconnect"; }));
        // Compared with the state just before the click, so the test need not know how each box
        // stood.
        EXPECT_EQ(ticked(box), before);
    }
    // An unchanged box is not enough: the service must not have been sent a setting either. Both
    // prefixes are checked because its requests use the two forms.
    for (const QString& r : requests(mark))
        EXPECT_FALSE(r.startsWith("do_set") || r.startsWith("set_")) << r.toStdString();
}

} // namespace
