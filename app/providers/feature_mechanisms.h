#pragma once
// The mechanisms that every feature state holder shares: the waiting mark with its start
// time-out, the common steps of a route start, the error alerts, the auto-retry rule and the
// fetch loop with its retry.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/ordered_map.h"
#include "config/config.h"
#include "models/route.h"
#include "models/service_settings.h"
#include "models/tenant_access.h"
#include "runtime/completer.h"
#include "runtime/scheduler.h"
#include "shared/procedures/rules_mode.h"

// A: one waiting mark. Set at a start; cleared by the first status, a failure, a refusal, or the
// one-shot time-out of Config::TIMEOUT_FOR_WAITING_STATUS, which runs onTimeout.
class WaitingMark {
public:
    explicit WaitingMark(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}

    // A running time-out is cancelled first, so only the latest start counts.
    void set();
    void clear();
    bool isSet() const { return set_; }

private:
    bool set_ = false;
    qv::Timer timer_;
    std::function<void()> onTimeout_;
};

// A: one waiting mark per key (service id, rule key), each with its own time-out.
template <class Key> class WaitingMarks {
public:
    explicit WaitingMarks(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}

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
        if (bool* mark = marks_.find(key))
            *mark = false;
        timers_.erase(key);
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
    const qv::OrderedMap<Key, bool>& marks() const { return marks_; }

private:
    qv::OrderedMap<Key, bool> marks_;
    qv::OrderedMap<Key, std::shared_ptr<qv::Timer>> timers_;
    std::function<void()> onTimeout_;
};

// B: the common steps of a route start.
namespace RouteStart {

// Stores the feature's mode in the service, then in the global holder (which notifies).
QCoro::Task<> storeApplicationMode(ApplicationMode mode);
// True, after the alert "Error: You have duplicated nodes", when two hops name the same node.
bool refuseDuplicatedNodes(const QuorvaneRouteConstraint& constraint);
// The started route enters the global table as PENDING_START (the global holder notifies); the
// "routeInfo = " debug line follows.
void recordStartedRoute(const RouteStartResponse& response, QuorvaneMode mode,
                        std::optional<QuorvaneTenantAccess> service = std::nullopt);

} // namespace RouteStart

// C: shows a caught error. A service or platform error shows "Error: {message}"; a lost link is
// silent (the crash handling tells the user); anything else is logged and shows "Unknown error,
// please try again.".
void showHolderError(std::exception_ptr error);

// D: the auto-retry rule's requests, through the feature's own setter procedure.
using RetrySetter = std::function<QCoro::Task<>(AutoRetryParams, AutoRetrySettingType)>;
// {autoRetry false, killSwitch v} as killSwitchOnly.
QCoro::Task<> sendKillSwitch(RetrySetter send, bool killSwitch);
// Off: the kill switch goes off first ({false, false} killSwitchOnly); then {v, false}
// autoRetryOnly.
QCoro::Task<> sendAutoRetry(RetrySetter send, bool autoRetry);

// E: a fetch repeated until it succeeds. A platform error is logged as a warning and retried 5
// seconds later, without limit; any other error ends the loop and reaches its callers. One loop
// runs at a time: a call while one runs joins it and completes with it. cancel() ends the running
// loop at its next step and releases its callers.
class FetchLoop {
public:
    using Body = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::milliseconds RETRY_DELAY{5000};

    FetchLoop();
    ~FetchLoop();
    FetchLoop(const FetchLoop&) = delete;
    FetchLoop& operator=(const FetchLoop&) = delete;

    QCoro::Task<> run(Body body);
    void cancel();
    bool isRunning() const { return static_cast<bool>(*slot_); }

private:
    struct Run {
        bool cancelled = false;
        std::vector<qv::Completer<bool>> joiners;
    };
    static void finish(const std::shared_ptr<Run>& run, std::exception_ptr failure);

    // Shared with the running coroutine, which may outlive the holder.
    std::shared_ptr<std::shared_ptr<Run>> slot_;
};
