// The reconnection countdown on the access column's connect button.
#include "app/screens/pellatine_access/pellatine_access_panel.h"
#include "tests/screens/pellatine_access_support.h"

namespace {

using namespace std::chrono_literals;

// Starts each test with the access panel on screen and a connected route. A test then sends that
// route into reconnection with startReconnection() and follows two things as time advances: the
// label of the countdown button and the number of status requests behind it.
class Countdown : public qvtest::PellatineAccessScreenTest {
protected:
    void SetUp() override {
        PellatineAccessScreenTest::SetUp();
        show(new PellatineAccessPanel(access(), global(), router()));
        id = connectRoute();
    }
    QVCountdownButton* countdown() {
        return find<QVCountdownButton>(QStringLiteral("connectButtonCountdown"));
    }
    // Counts from the start of the test, as the record is not cleared here.
    int asks() const { return count(QStringLiteral("get_auto_reconnect_status")); }
    std::int64_t id = 0;
};

} // namespace

TEST_F(Countdown, CountsTheSecondsToTheNextAttempt) {
    // The label rounds up to whole seconds: 12.2 s left reads 13, and one second later 11.2 s left
    // reads 12.
    engine->startReconnection(id, 3, 12200ms);
    settle();
    ASSERT_TRUE(has(QStringLiteral("connectButtonCountdown")));
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(countdown()->label(), "Retrying in 13s");
    EXPECT_EQ(countdown()->buttonType(), QVButtonType::secondary);
    advance(1s);
    EXPECT_EQ(countdown()->label(), "Retrying in 12s");
    // A notification of the holders redraws the same button: the count goes on, nothing is asked.
    access().toggleCustomNodes();
    settle();
    EXPECT_EQ(countdown()->label(), "Retrying in 12s");
    EXPECT_EQ(asks(), 1);
}

TEST_F(Countdown, AFailedAskShowsTheReadyLabelAndAsksAgainASecondLater) {
    engine->failWith(QStringLiteral("get_auto_reconnect_status"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "no state"}}, 1);
    // The failure is set up before this, so that it meets the first ask.
    engine->startReconnection(id, 3, 20s);
    settle();
    EXPECT_EQ(asks(), 1);
    EXPECT_EQ(countdown()->label(), "Reconnecting...");
    // Stops one millisecond short of the second, to show that the repeat comes at 1000 ms and not
    // before.
    advance(999ms);
    EXPECT_EQ(asks(), 1);
    advance(1ms);
    EXPECT_EQ(asks(), 2);
    // The answer gives the time still left, so the label starts at 20 - 1 = 19 and not at the full
    // wait.
    EXPECT_EQ(countdown()->label(), "Retrying in 19s");
}

TEST_F(Countdown, BackToActiveEndsTheAsking) {
    engine->startReconnection(id, 1, 4s);
    settle();
    ASSERT_TRUE(has(QStringLiteral("connectButtonCountdown")));
    // One attempt: RECONNECTING, PENDING_RECONNECTION for 4 s, RECONNECTING, ROUTE_ACTIVE.
    advance(engine->routeDelay() + 4s + engine->routeDelay());
    ASSERT_EQ(access().status(), UserRouteStatus::ROUTE_ACTIVE);
    EXPECT_FALSE(has(QStringLiteral("connectButtonCountdown")));
    EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Disconnect");
    // Taken once the route is active again; a full minute later the number must be the same.
    const int asked = asks();
    advance(60s);
    EXPECT_EQ(asks(), asked);
}

TEST_F(Countdown, APressStopsEveryRoute) {
    engine->startReconnection(id, 3, 20s);
    settle();
    click(countdown());
    // One route is running, so one stop request is expected.
    EXPECT_EQ(count(QStringLiteral("do_route_stop")), 1);
}
