#pragma once
// What the four route-feature holders (Pellatine Services, Anonymisation Platform Access and
// Services, the Lumivoss gateway) share: an insertion-ordered map, the per-key waiting marks with
// their start time-out, the error alerts, the fetch loop with its retry, and the small host
// through which they reach the global holder's route table and the Pellatine Access holder.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/ordered_map.h"
#include "models/route.h"
#include "models/service_settings.h"
#include "runtime/scheduler.h"

namespace qv {

// One waiting mark per key, each with its own start time-out. A newer start of a key replaces
// (and cancels) the earlier timer of that key, so an old time-out cannot clear a newer wait.
template <class K> class WaitingMarks {
public:
    explicit WaitingMarks(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}
    ~WaitingMarks() {
        for (const auto& [key, id] : timers_)
            scheduler().cancel(id);
    }
    WaitingMarks(const WaitingMarks&) = delete;
    WaitingMarks& operator=(const WaitingMarks&) = delete;

    void set(const K& key, Millis timeout);
    // Mark false and its timer cancelled.
    void clear(const K& key) {
        marks_.insertOrAssign(key, false);
        cancelTimer(key);
    }
    // Mark false, the timer left running (a list refresh does this).
    void clearMarkOnly(const K& key) { marks_.insertOrAssign(key, false); }
    bool isWaiting(const K& key) const {
        const bool* mark = marks_.find(key);
        return mark && *mark;
    }
    bool any() const {
        return std::any_of(marks_.begin(), marks_.end(), [](const auto& e) { return e.second; });
    }
    const OrderedMap<K, bool>& marks() const { return marks_; }
    bool hasTimer(const K& key) const { return timers_.contains(key); }

private:
    void cancelTimer(const K& key) {
        if (const TimerId* id = timers_.find(key)) {
            scheduler().cancel(*id);
            timers_.erase(key);
        }
    }

    std::function<void()> onTimeout_;
    OrderedMap<K, bool> marks_;
    OrderedMap<K, TimerId> timers_;
};

template <class K> void WaitingMarks<K>::set(const K& key, Millis timeout) {
    marks_.insertOrAssign(key, true);
    cancelTimer(key);
    TimerId id = 0;
    id = scheduler().singleShot(timeout, [this, key] {
        timers_.erase(key);
        if (isWaiting(key)) {
            marks_.insertOrAssign(key, false);
            if (onTimeout_)
                onTimeout_();
        }
    });
    timers_.insertOrAssign(key, id);
}

// Ends a superseded fetch loop: every loop takes a ticket; a newer loop or a cancel makes the
// older tickets stale, and a stale loop ends at its next step.
class FetchLoopGate {
public:
    std::uint64_t enter() { return ++generation_; }
    bool current(std::uint64_t ticket) const { return ticket == generation_; }
    void cancel() { ++generation_; }

private:
    std::uint64_t generation_ = 0;
};

// Runs body until it succeeds. A platform error is logged and the whole body runs again after
// 5 seconds; a lost link ends the loop silently; any other error goes to onOtherError (or, when
// that is empty, to the caller). Returns false when the loop was superseded or cancelled.
QCoro::Task<bool> runFetchLoop(FetchLoopGate& gate, std::function<QCoro::Task<>()> body,
                               std::function<void(std::exception_ptr)> onOtherError);

// The error alerts of a feature holder: a service or platform error shows "Error: {message}";
// anything else is logged at error level (prefixed with logPrefix) and shows the generic text.
// With platformToo false, a platform error counts as "anything else".
void alertFeatureError(std::exception_ptr error, const QString& logPrefix = {},
                       bool platformToo = true);
// The generic alert with a log line of its own.
void alertUnknownError(std::exception_ptr error, const QString& logPrefix = {});
// True when the error is a lost link, which every catch site leaves alone.
bool isLinkLost(std::exception_ptr error);
// True for QuorvaneSDKException (and, with platformToo, QuorvaneAPIException).
bool isServiceError(std::exception_ptr error, bool platformToo = true);
QString errorMessage(std::exception_ptr error);

// The hop of a constraint or a route at a node-role index (the order of NodeRole); indexes past
// the last role give the vant hop.
QuorvaneNodeConstraint& hopOf(QuorvaneRouteConstraint& constraint, int role);
std::optional<QString> hopOf(const QuorvaneRoute& route, int role);

} // namespace qv

// What the feature holders need of the global holder and of the Pellatine Access holder. Without
// one installed they reach those two holders themselves; tests install their own.
class FeatureHost {
public:
    virtual ~FeatureHost() = default;

    // The global route table, in table order.
    virtual std::vector<QuorvaneRoute> knownRoutes() const = 0;
    virtual bool areAllRoutesActive() const = 0;
    virtual bool isanyAnonPlatformRouteActive() const = 0;
    // Puts the route under its id and notifies the global holder.
    virtual void putRoute(const QuorvaneRoute& route) = 0;
    virtual void setApplicationMode(ApplicationMode mode) = 0;
    virtual void setPlatformRouteRunning(bool running) = 0;

    // The Pellatine Access holder: node lists and pools, its shown constraint, its panel flag.
    virtual QCoro::Task<> fetchAccessData() = 0;
    virtual void resetAccessRouteConstraint() = 0;
    virtual void hideAccessCustomNodes() = 0;

    std::optional<QuorvaneRoute> knownRoute(std::int64_t id) const;
    // The latest known route carrying that service's access.
    std::optional<QuorvaneRoute> serviceRoute(const QString& serviceId) const;
};

FeatureHost& featureHost();
void setFeatureHost(FeatureHost* host);
