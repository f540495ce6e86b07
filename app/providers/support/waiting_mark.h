#pragma once
// Waiting marks: a feature holder's "a route I started awaits its first status", set at a start
// and cleared by the first status, a failure, a refusal, a reset, or the one-shot time-out of
// Config::TIMEOUT_FOR_WAITING_STATUS, which runs onTimeout.

#include <functional>
#include <memory>

#include "config/config.h"
#include "runtime/scheduler.h"
#include "shared/ordered_map.h"

// One waiting mark.
class WaitingMark {
public:
    explicit WaitingMark(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}

    // A running time-out is cancelled first, so only the latest start counts.
    void set();
    // The mark and its time-out go.
    void clear();
    bool isSet() const { return set_; }

private:
    bool set_ = false;
    qv::Timer timer_;
    std::function<void()> onTimeout_;
};

// One waiting mark per key (service id, rule key), each with its own time-out.
template <class Key> class WaitingMarks {
public:
    explicit WaitingMarks(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}
    WaitingMarks(const WaitingMarks&) = delete;
    WaitingMarks& operator=(const WaitingMarks&) = delete;

    // An earlier time-out of the same key is cancelled: it must not end the new wait early.
    void set(const Key& key) {
        marks_.insertOrAssign(key, true);
        auto timer = std::make_shared<qv::Timer>();
        timer->start(Config::TIMEOUT_FOR_WAITING_STATUS, [this, key] {
            timers_.erase(key);
            if (bool* mark = marks_.find(key); mark && *mark) {
                *mark = false;
                if (onTimeout_)
                    onTimeout_();
            }
        });
        timers_.insertOrAssign(key, std::move(timer));
    }
    void clear(const Key& key) {
        clearMarkOnly(key);
        timers_.erase(key);
    }
    // The mark goes, its time-out keeps running (a list refresh does this).
    void clearMarkOnly(const Key& key) {
        if (bool* mark = marks_.find(key))
            *mark = false;
    }
    // Every mark and time-out gone.
    void reset() {
        marks_.clear();
        timers_.clear();
    }
    bool isWaiting(const Key& key) const {
        const bool* mark = marks_.find(key);
        return mark && *mark;
    }
    bool any() const {
        for (const auto& [key, mark] : marks_)
            if (mark)
                return true;
        return false;
    }

private:
    qv::OrderedMap<Key, bool> marks_;
    qv::OrderedMap<Key, std::shared_ptr<qv::Timer>> timers_;
    std::function<void()> onTimeout_;
};
