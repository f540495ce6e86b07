#pragma once
// A virtual clock for tests: timers fire only when the test advances time, in due order, with the
// event queue drained between them. Installs itself as the process scheduler while it lives.

#include <map>
#include <utility>

#include "runtime/scheduler.h"

namespace qvtest {

class VirtualScheduler final : public qv::Scheduler {
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30)));
    ~VirtualScheduler() override;

    QDateTime now() const override;
    std::int64_t monotonicMs() const override { return elapsed_; }
    qv::TimerId singleShot(qv::Millis delay, std::function<void()> fn) override;
    void cancel(qv::TimerId id) override;

    // Moves the clock forward by d, firing every timer that falls due on the way.
    void advance(qv::Millis d);
    // Fires whatever is due now (delay 0 timers) after draining the event queue.
    void settle() { advance(qv::Millis(0)); }
    // Timers not yet fired.
    std::size_t pending() const { return timers_.size(); }
    // Milliseconds until the next timer, or -1 when none.
    std::int64_t nextDueIn() const;

private:
    QDateTime start_;
    std::int64_t elapsed_ = 0;
    qv::TimerId next_ = 0;
    // (due time, id) -> callback; ids keep equal due times in creation order.
    std::map<std::pair<std::int64_t, qv::TimerId>, std::function<void()>> timers_;
};

} // namespace qvtest
