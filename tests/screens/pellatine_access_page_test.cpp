// The Pellatine Access page: its refresh by the chosen period, a platform outage, the error view,
// the closing, and the layout by the window's width.
#include "app/screens/common/error_view.h"
#include "app/screens/pellatine_access/pellatine_access_map.h"
#include "app/screens/pellatine_access/pellatine_access_page.h"
#include "app/screens/pellatine_access/pellatine_access_panel.h"
#include "tests/screens/pellatine_access_support.h"

namespace {

using namespace std::chrono_literals;

// Drives the page through time and window sizes and judges it by the requests that reach the
// simulated service and the widgets on screen. A test sets the period or a failure, calls open(),
// moves time on with advance(), then reads fetches() or looks widgets up by name. The holder from
// access() outlives the page, so closing and reopening can be tested against the same state. The
// page pointer is not reset by closePage(), so open() must run before it is used again.
class PellatineAccessPageTest : public qvtest::PellatineAccessScreenTest {
protected:
    // The count is taken before the page is built, so the fetch made on opening is included:
    // fetches() is 1 right after open().
    PellatineAccessPage* open(QSize size = kWindowSize) {
        fetchesBefore = accessFetches();
        page = show(new PellatineAccessPage(access(), global(), periods(), router()), size);
        return page;
    }
    int fetches() const { return accessFetches() - fetchesBefore; }
    void closePage() {
        show(new QWidget); // the page's window goes, as the shell swaps pages
    }
    // A "platform" error is the kind the page retries. With times at -1 the failure outlasts the
    // 90 s of retries in the outage test, until failOtherwise() takes its place.
    void failPlatform(int times = -1) {
        engine->failWith(QStringLiteral("get_nodes_list"), QStringLiteral("platform"),
                         Json{{"platform_code", "ERR_NETWORK"}, {"message", "no network"}}, times);
    }
    // An "sdk" error ends the retries instead. The times count single requests, and a fetch sends
    // three, so 3 fails one whole attempt and leaves the next to succeed.
    void failOtherwise(int times = 1) {
        engine->failWith(QStringLiteral("get_nodes_list"), QStringLiteral("sdk"),
                         Json{{"code", 1010}, {"message", "broken"}}, times);
    }
    PellatineAccessPage* page = nullptr;
    int fetchesBefore = 0;
};

} // namespace

TEST_F(PellatineAccessPageTest, RefreshesByThePeriod) {
    struct Row {
        const char* period;
        std::vector<std::pair<std::chrono::milliseconds, int>> timeline; // after, fetches so far
    };
    // Steps add up while the fetch counts are totals: Auto stands at 1 after 29 s, 2 at 30 s and 3
    // at 60 s, a period of 30 s. Off keeps the opening fetch alone.
    const Row rows[] = {
        {"Auto", {{0ms, 1}, {29s, 1}, {1s, 2}, {30s, 3}}},
        {"10s", {{0ms, 1}, {10s, 2}, {10s, 3}, {10s, 4}}},
        {"Off", {{0ms, 1}, {120s, 1}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.period);
        // Set before open(), because a change while the page is shown fetches at once and would
        // add one to the counts.
        periods().updateSelectedRefreshPeriod(QString::fromLatin1(r.period));
        open();
        for (const auto& [after, expected] : r.timeline) {
            advance(after);
            EXPECT_EQ(fetches(), expected) << "after " << after.count() << " ms more";
        }
        closePage();
        const int atClose = accessFetches();
        // 120 s spans four Auto periods and twelve of 10 s, so a timer that survived the page
        // would show.
        advance(120s);
        EXPECT_EQ(accessFetches(), atClose) << "nothing after the page closed";
    }
}

TEST_F(PellatineAccessPageTest, APeriodChangeWhileShownFetchesAtOnce) {
    open();
    ASSERT_EQ(fetches(), 1);
    advance(10s);
    periods().updateSelectedRefreshPeriod(QStringLiteral("5s"));
    settle();
    // The change came 10 s into the period, before a tick was due, so the second fetch is the
    // change's own. The third comes a full 5 s later, and switching to Off adds none.
    EXPECT_EQ(fetches(), 2);
    advance(5s);
    EXPECT_EQ(fetches(), 3);
    periods().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    settle();
    advance(60s);
    EXPECT_EQ(fetches(), 3);
}

TEST_F(PellatineAccessPageTest, APlatformOutageKeepsTheContentAndOneRetryLoop) {
    open();
    ASSERT_EQ(fetches(), 1);
    const QString country = textOf(QStringLiteral("exitCountry"));
    failPlatform();
    advance(30s); // the tick that meets the outage
    // Each attempt asks for the three node lists; one loop retries every 5 s, ticks join it.
    std::vector<std::size_t> perTick;
    for (int tick = 0; tick < 3; ++tick) {
        const std::size_t before = sent("get_nodes_list").size();
        advance(30s);
        perTick.push_back(sent("get_nodes_list").size() - before);
    }
    // In 30 s a loop with a 5 s wait makes 6 attempts of 3 requests, 18 in all. If ticks started
    // loops of their own, the later entries would grow.
    EXPECT_EQ(perTick, (std::vector<std::size_t>(3, 6 * 3)));
    EXPECT_TRUE(logged(QStringLiteral("Quorvane API error: no network. Retrying in 5 seconds.")));
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(QStringLiteral("connectButton")));
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), country);

    // Another error ends the loop in the error view; the next success removes it.
    failOtherwise(3);
    advance(5s);
    EXPECT_TRUE(has(QStringLiteral("errorView")));
    EXPECT_EQ(textOf(QStringLiteral("errorView")), "Application encountered an unknown error.");
    EXPECT_FALSE(has(QStringLiteral("connectButton")));
    const std::size_t afterError = sent("get_nodes_list").size();
    // Four retries would fit in these 20 s. The refresh timer still runs: its next tick falls 30 s
    // after the last one, within the 10 s that follow, and that fetch succeeds.
    advance(20s);
    EXPECT_EQ(sent("get_nodes_list").size(), afterError) << "no retry after the error";
    advance(10s);
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(QStringLiteral("connectButton")));

    // The loop ends with the page.
    failPlatform();
    advance(30s);
    closePage();
    const std::size_t atClose = sent("get_nodes_list").size();
    // Long enough for twelve retries and two ticks, so both the loop and the timer must have
    // stopped.
    advance(60s);
    EXPECT_EQ(sent("get_nodes_list").size(), atClose);
}

TEST_F(PellatineAccessPageTest, TheFetchOfPeriodOffShowsNoError) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    // One failed request of the three is enough to fail the fetch; with the period off, the
    // failure goes to the log and the content stays.
    failOtherwise();
    open();
    EXPECT_EQ(fetches(), 1);
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(logged(QStringLiteral("Exception on updating node list")));
}

TEST_F(PellatineAccessPageTest, ClosingClearsTheReadyStateUnlessReopenedAtOnce) {
    open();
    access().toggleCustomNodes();
    settle();
    ASSERT_TRUE(access().showCustomNodes());
    const int rereads = count(QStringLiteral("get_pel_access_auto_retry"));
    closePage();
    // 9 ms and then 1 ms pin the delay of the clear at 10 ms after closing.
    advance(9ms);
    EXPECT_TRUE(access().showCustomNodes());
    advance(1ms);
    EXPECT_FALSE(access().showCustomNodes()); // folded, and the options read again
    EXPECT_EQ(count(QStringLiteral("get_pel_access_auto_retry")), rereads + 1);

    open();
    access().toggleCustomNodes();
    settle();
    closePage();
    advance(5ms);
    open(); // reopened within 10 ms: the late clear is dropped
    // Waits well past the 10 ms, so a clear that was merely postponed by the reopening would still
    // be caught.
    advance(50ms);
    EXPECT_TRUE(access().showCustomNodes());
    EXPECT_TRUE(has(QStringLiteral("accessNodeCustomization")));
}

TEST_F(PellatineAccessPageTest, LayoutFollowsTheWindowsWidth) {
    // 801 is the narrowest width with a map; at 800 the column has the window to itself.
    open(QSize(801, 720));
    EXPECT_TRUE(page->showsMap());
    EXPECT_TRUE(has(QStringLiteral("accessMap")));
    EXPECT_EQ(page->column()->width(), 380 - 2); // the border line lies inside the 380 px
    PellatineAccessPanel* column = page->column();
    window()->resize(800, 720);
    settle();
    EXPECT_FALSE(page->showsMap());
    EXPECT_FALSE(has(QStringLiteral("accessMap")));
    // The same object must survive the switch, since a rebuilt column would lose its state.
    EXPECT_EQ(page->column(), column);
    EXPECT_EQ(column->width(), 800);
}

TEST_F(PellatineAccessPageTest, TheMapToggleResizesTheWindow) {
    open();
    EXPECT_EQ(textOf(QStringLiteral("mapToggleButton")), "Show map");
    EXPECT_EQ(find<QVButton>(QStringLiteral("mapToggleButton"))->params().icon, MaterialIcon::map);
    click(QStringLiteral("mapToggleButton"));
    // The toggle works through the width: 1200 is above the 800 limit and brings the map, 600 is
    // below it and removes it.
    EXPECT_EQ(window()->width(), 1200);
    EXPECT_EQ(window()->height(), 720);
    EXPECT_TRUE(has(QStringLiteral("accessMap")));
    EXPECT_EQ(textOf(QStringLiteral("mapToggleButton")), "Hide map");
    EXPECT_FALSE(find<QVButton>(QStringLiteral("mapToggleButton"))->params().icon);
    click(QStringLiteral("mapToggleButton"));
    EXPECT_EQ(window()->width(), 600);
    EXPECT_FALSE(has(QStringLiteral("accessMap")));

    access().setCanToggleMap(false); // the window was maximised
    settle();
    EXPECT_FALSE(has(QStringLiteral("mapToggleButton")));
    access().setCanToggleMap(true);
    settle();
    EXPECT_TRUE(has(QStringLiteral("mapToggleButton")));
}

TEST_F(PellatineAccessPageTest, TheColumnKeepsItsStateAcrossTheSwitch) {
    open();
    click(QStringLiteral("customizeNodesButton"));
    ASSERT_TRUE(has(QStringLiteral("accessNodeCustomization")));
    const std::int64_t id = connectRoute();
    engine->startReconnection(id, 3, 20s);
    settle();
    ASSERT_TRUE(has(QStringLiteral("connectButtonCountdown")));
    auto* countdown = find<QVCountdownButton>(QStringLiteral("connectButtonCountdown"));
    advance(3s);
    const QString label = countdown->label();
    // Taken before the switch: an equal count afterwards shows that the countdown did not have to
    // ask the service for its state again.
    const int asks = count(QStringLiteral("get_auto_reconnect_status"));
    click(QStringLiteral("mapToggleButton"));
    ASSERT_TRUE(page->showsMap());
    EXPECT_EQ(find<QVCountdownButton>(QStringLiteral("connectButtonCountdown")), countdown);
    EXPECT_EQ(countdown->label(), label);
    EXPECT_EQ(count(QStringLiteral("get_auto_reconnect_status")), asks);
    EXPECT_TRUE(has(QStringLiteral("accessNodeCustomization")));
}
