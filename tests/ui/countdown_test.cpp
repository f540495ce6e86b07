/*
 * Checks a button that counts down to the moment it is ready, with the seconds taken from an
 * asynchronous source and time moved by hand. Source plays the asker: it notes when it was asked,
 * waits on the virtual clock, then answers from a list or throws. The fixture's params() joins a
 * source to the button, and its fields carry the owner's state in and the presses out. Each test
 * hosts a button, which sends the first ask, then advances the clock and reads back labels, ask
 * times, pending timers or paints.
 */
#include <stdexcept>

#include <QTest>

#include "app/components/qv_countdown_button.h"
#include "runtime/async.h"
#include "tests/support/virtual_scheduler.h"
#include "tests/ui/ui_support.h"

using namespace std::chrono_literals;

namespace {

// A source of seconds answering after a short virtual delay, with a scripted list of answers.
struct Source {
    // Taken from the front, one for each ask that does not fail; once the list is empty the answer
    // is nothing.
    QList<std::optional<int>> answers;
    std::int64_t latencyMs = 100;
    QList<std::int64_t> askedAt;
    bool throwNext = false;

    std::function<QCoro::Task<std::optional<int>>()> fn() {
        return [this]() -> QCoro::Task<std::optional<int>> {
            askedAt.append(qv::scheduler().monotonicMs());
            // Read before the wait, so setting throwNext while an ask is under way affects the
            // next one.
            const bool fail = throwNext;
            co_await qv::sleepFor(qv::Millis(latencyMs));
            if (fail)
                throw std::runtime_error("no status");
            co_return answers.isEmpty() ? std::optional<int>() : answers.takeFirst();
        };
    }
};

class Countdown : public qvtest::UiTest {
protected:
    // The callbacks hold the fixture and the source by pointer, so a later change of disabled or
    // of the answers is seen without building the button anew.
    QVCountdownButtonParams params(Source& s) {
        QVCountdownButtonParams p;
        p.getSeconds = s.fn();
        p.isDisabled = [this] { return disabled; };
        p.countdownLabel = [](int n) { return QStringLiteral("Retrying in %1s").arg(n); };
        p.readyLabel = [] { return QStringLiteral("Connect"); };
        p.buttonType = [] { return QVButtonType::primary; };
        p.onPressed = [this] { ++presses; };
        return p;
    }
    qvtest::VirtualScheduler clock;
    bool disabled = false;
    int presses = 0;
};

} // namespace

TEST_F(Countdown, CountsDownByTheVirtualClockAndAsksAgainWhenRunOut) {
    Source s;
    s.answers = {5, 3};
    auto* b = new QVCountdownButton(params(s));
    EXPECT_EQ(b->label(), "Retrying in 30s"); // before the first answer
    auto w = qvtest::hostWindow(b);
    ASSERT_EQ(s.askedAt.size(), 1);
    EXPECT_EQ(b->label(), "Retrying in 30s");
    clock.advance(100ms); // the answer: 5
    EXPECT_EQ(b->label(), "Retrying in 5s");
    QStringList seen;
    // From 5 the ticks leave 4, 3, 2 and 1, and a count of 1 already shows the ready label.
    for (int i = 0; i < 4; ++i) {
        clock.advance(1000ms);
        seen << b->label();
    }
    EXPECT_EQ(seen, QStringList({"Retrying in 4s", "Retrying in 3s", "Retrying in 2s", "Connect"}));
    // The next ask comes 5 s after the answer, not earlier.
    EXPECT_EQ(s.askedAt.size(), 1);
    clock.advance(1000ms);
    ASSERT_EQ(s.askedAt.size(), 2);
    // Asked at 5100 ms: the answer came at 100 and its 5 seconds run from there.
    EXPECT_EQ(s.askedAt[1] - 100, 5000);
    clock.advance(100ms);
    EXPECT_EQ(b->label(), "Retrying in 3s");
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
}

TEST_F(Countdown, NothingOrZeroShowsReadyAndAsksEverySecondNoFaster) {
    for (std::optional<int> answer : {std::optional<int>(), std::optional<int>(0),
                                      std::optional<int>(-4), std::optional<int>(1)}) {
        Source s;
        // Six answers for the four asks expected, so the list does not run dry and turn later
        // answers into nothing.
        s.answers = {answer, answer, answer, answer, answer, answer};
        s.latencyMs = 0;
        auto* b = new QVCountdownButton(params(s));
        auto w = qvtest::hostWindow(b);
        clock.settle();
        EXPECT_EQ(b->label(), "Connect");
        // With no latency the asks fall 0, 1, 2 and 3 seconds after the start, which makes four.
        clock.advance(3000ms);
        // One ask at the start and one per second after it.
        EXPECT_EQ(s.askedAt.size(), 4) << (answer ? *answer : 999);
        for (int i = 1; i < s.askedAt.size(); ++i)
            EXPECT_GE(s.askedAt[i] - s.askedAt[i - 1], 1000);
    }
}

TEST_F(Countdown, RemovedWhileAskingLeavesNoTimer) {
    Source s;
    s.answers = {5};
    auto* b = new QVCountdownButton(params(s));
    auto w = qvtest::hostWindow(b);
    ASSERT_EQ(s.askedAt.size(), 1);
    delete b;
    clock.advance(100ms); // the answer arrives for a button that is gone
    EXPECT_EQ(clock.pending(), 0u);
    clock.advance(10000ms);
    EXPECT_EQ(s.askedAt.size(), 1);
}

TEST_F(Countdown, FailingAskLeavesCountAndTimersAsTheyWere) {
    QStringList reports;
    qv::setUnhandledObserver([&](const QString&, const QString& text) { reports << text; });
    Source s;
    s.throwNext = true;
    auto* b = new QVCountdownButton(params(s));
    auto w = qvtest::hostWindow(b);
    clock.advance(100ms);
    EXPECT_EQ(b->label(), "Retrying in 30s");
    EXPECT_EQ(reports.size(), 1);
    clock.advance(60000ms);
    EXPECT_EQ(s.askedAt.size(), 1); // no re-ask after a failure
    EXPECT_EQ(clock.pending(), 0u);

    // A later failure: the running tick takes the label down to the ready label, where it stays.
    Source t;
    t.answers = {3};
    auto* c = new QVCountdownButton(params(t));
    auto w2 = qvtest::hostWindow(c);
    clock.advance(100ms);
    t.throwNext = true;
    // The answer 3 has just come, so the next ask falls at the end of these 3 seconds. Its failure
    // comes 100 ms later, within the advance after this one.
    clock.advance(3000ms); // re-ask, which fails
    ASSERT_EQ(t.askedAt.size(), 2);
    clock.advance(10000ms);
    EXPECT_EQ(c->label(), "Connect");
    EXPECT_EQ(t.askedAt.size(), 2);
    // The observer refers to reports, so it is taken off before that list goes out of scope.
    qv::setUnhandledObserver(nullptr);
}

TEST_F(Countdown, OwnerRefreshTakesTheDisabledRuleWithoutResettingTheCount) {
    Source s;
    s.answers = {10};
    auto* b = new QVCountdownButton(params(s));
    auto w = qvtest::hostWindow(b);
    clock.advance(100ms);
    clock.advance(3000ms);
    EXPECT_EQ(b->remaining(), 7);
    disabled = true;
    b->refresh();
    EXPECT_TRUE(b->isButtonDisabled());
    EXPECT_EQ(b->remaining(), 7);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(s.askedAt.size(), 1);
}

TEST_F(Countdown, AnOwnerRedrawThatChangesNothingPaintsNothing) {
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            // The event goes on to the button, so a paint is counted and still carried out.
            return false;
        }
    } count;
    Source s;
    s.answers = {10};
    auto* b = new QVCountdownButton(params(s));
    auto w = qvtest::hostWindow(b);
    clock.advance(100ms);
    // Paints still due from the showing and the answer are let through before the counting starts.
    qvtest::pumpEvents();
    b->installEventFilter(&count);
    for (int i = 0; i < 5; ++i)
        b->refresh();
    qvtest::pumpEvents();
    EXPECT_EQ(count.paints, 0);

    // What does change is shown, and only that.
    const QString label = b->label();
    disabled = true;
    b->refresh();
    qvtest::pumpEvents();
    EXPECT_GE(count.paints, 1);
    EXPECT_TRUE(b->isButtonDisabled());
    EXPECT_EQ(b->label(), label);
    count.paints = 0;
    clock.advance(1000ms); // the tick: a new label
    qvtest::pumpEvents();
    EXPECT_GE(count.paints, 1);
    EXPECT_EQ(b->label(), "Retrying in 9s");
}
