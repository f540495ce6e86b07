/*
 * Keeps time as a millisecond count that starts at zero and that advance() alone moves; now() adds
 * it to the start date. singleShot() files a callback under its due time and id, so the map's
 * first entry is the next to fire. The constructor registers the object with qv::setScheduler()
 * and the destructor clears that again.
 */
#include "tests/support/virtual_scheduler.h"

#include "tests/support/run_task.h"

namespace qvtest {

VirtualScheduler::VirtualScheduler(QDateTime start) : start_(std::move(start)) {
    qv::setScheduler(this);
}

VirtualScheduler::~VirtualScheduler() {
    qv::setScheduler(nullptr);
}

QDateTime VirtualScheduler::now() const {
    return start_.addMSecs(elapsed_);
}

qv::TimerId VirtualScheduler::singleShot(qv::Millis delay, std::function<void()> fn) {
    const qv::TimerId id = ++next_;
    const std::int64_t due = elapsed_ + std::max<std::int64_t>(0, delay.count());
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    return id;
}

void VirtualScheduler::cancel(qv::TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            timers_.erase(it);
            return;
        }
    }
}

std::int64_t VirtualScheduler::nextDueIn() const {
    if (timers_.empty())
        return -1;
    return timers_.begin()->first.first - elapsed_;
}

void VirtualScheduler::advance(qv::Millis d) {
    const std::int64_t target = elapsed_ + std::max<std::int64_t>(0, d.count());
    pumpEvents();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto it = timers_.begin();
        elapsed_ = std::max(elapsed_, it->first.first);
        // The callback is moved out and its entry erased before the call, because the callback may
        // schedule or cancel timers itself. One it adds that is due by the target still fires in
        // this same advance.
        auto fn = std::move(it->second);
        timers_.erase(it);
        fn();
        pumpEvents();
    }
    elapsed_ = target;
    pumpEvents();
}

} // namespace qvtest
