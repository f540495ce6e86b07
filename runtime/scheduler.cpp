/*
 * Runs callbacks after a delay on Qt's event loop, and builds a coroutine sleep and a restartable
 * timer on top. Both look up scheduler() at each use, so a replacement serves the calls made after
 * it is set. A periodic timer repeats by arming a fresh single shot at each expiry, and a shared
 * token tells a late shot that its timer was stopped.
 */
#include "runtime/scheduler.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "runtime/async.h"

namespace qv {
namespace {

class QtScheduler final : public Scheduler {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::int64_t monotonicMs() const override {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    }
    TimerId singleShot(Millis delay, std::function<void()> fn) override {
        const TimerId id = ++next_;
        // Owned by the application, so that one still pending when it ends goes with it.
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timers_[id] = timer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, fn = std::move(fn)] {
            // The entry goes first, so a cancel of this id from inside fn finds nothing;
            // deleteLater keeps the timer, and with it this closure, alive while fn runs.
            timers_.erase(id);
            timer->deleteLater();
            fn();
        });
        // QTimer takes an int here: 30 days, 2,592,000,000 ms, is cut to 2,147,483,647 and fires
        // after about 24.8 days.
        timer->start(static_cast<int>(std::min<long long>(delay.count(), INT32_MAX)));
        return id;
    }
    void cancel(TimerId id) override {
        auto it = timers_.find(id);
        if (it == timers_.end())
            return;
        if (QTimer* timer = it->second) {
            timer->stop();
            timer->deleteLater();
        }
        timers_.erase(it);
    }

private:
    TimerId next_ = 0;
    std::unordered_map<TimerId, QPointer<QTimer>> timers_;
};

Scheduler* g_override = nullptr;

} // namespace

Scheduler& scheduler() {
    static QtScheduler real;
    return g_override ? *g_override : real;
}

void setScheduler(Scheduler* replacement) {
    g_override = replacement;
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> h) {
    // The id is dropped, so a sleep cannot be cancelled: the coroutine must still exist when the
    // delay ends.
    scheduler().singleShot(delay_, [h] { h.resume(); });
}

void Timer::start(Millis delay, std::function<void()> fn) {
    begin(delay, std::move(fn), false);
}

void Timer::startPeriodic(Millis period, std::function<void()> fn) {
    begin(period, std::move(fn), true);
}

void Timer::begin(Millis period, std::function<void()> fn, bool periodic) {
    stop();
    periodic_ = periodic;
    period_ = period;
    fn_ = std::move(fn);
    arm();
}

void Timer::arm() {
    alive_ = std::make_shared<int>(0);
    std::weak_ptr<int> alive = alive_;
    id_ = scheduler().singleShot(period_, [this, alive] {
        if (alive.expired())
            return;
        id_ = 0;
        // Copied because fn may restart or destroy this timer. A periodic one arms its next shot
        // before the call, so that stop() inside fn cancels it.
        auto fn = fn_;
        if (periodic_)
            arm();
        // The owner's code runs here straight from the event loop.
        if (fn)
            qv::guard(QStringLiteral("timer"), fn);
    });
}

void Timer::stop() {
    if (id_ != 0)
        scheduler().cancel(id_);
    id_ = 0;
    alive_.reset();
}

} // namespace qv
