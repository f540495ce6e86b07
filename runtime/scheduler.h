#pragma once
// Every timer, delay and "now" of the program goes through one injectable scheduler, so that
// tests run timed behaviour on a virtual clock.

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>

#include <QDateTime>

#include <qcoro/qcorotask.h>

namespace qv {

using Millis = std::chrono::milliseconds;
using TimerId = std::uint64_t;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Wall-clock time (shown to users, compared with dates).
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds, for durations.
    virtual std::int64_t monotonicMs() const = 0;
    // Runs fn once on the main loop after delay; never synchronously inside this call.
    virtual TimerId singleShot(Millis delay, std::function<void()> fn) = 0;
    // Cancels a pending timer; unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
};

// The process-wide scheduler (Qt timers and the system clock unless replaced).
Scheduler& scheduler();
// Replaces it (tests); nullptr restores the real one. The caller keeps ownership.
void setScheduler(Scheduler* replacement);

// Awaitable delay on the current scheduler.
class SleepAwaiter {
public:
    explicit SleepAwaiter(Millis delay) : delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const noexcept {}

private:
    Millis delay_;
};

inline SleepAwaiter sleepFor(Millis delay) {
    return SleepAwaiter(delay);
}

// A restartable one-shot or periodic timer owned by an object; cancels itself on destruction.
class Timer {
public:
    Timer() = default;
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(Millis delay, std::function<void()> fn);
    void startPeriodic(Millis period, std::function<void()> fn);
    void stop();
    bool isActive() const { return id_ != 0; }

private:
    void begin(Millis period, std::function<void()> fn, bool periodic);
    void arm();
    TimerId id_ = 0;
    Millis period_{0};
    bool periodic_ = false;
    std::function<void()> fn_;
    std::shared_ptr<int> alive_;
};

} // namespace qv
