#pragma once
// The mechanisms that every feature state holder shares: the waiting mark with its start
// time-out, the common steps of a route start, the error alerts, the auto-retry rule, the fetch
// loop with its retry, the route-table lookups and the steps of a multi-route action.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/node_role.h"
#include "app/providers/ordered_map.h"
#include "app/rpc_client/rpc_client.h"
#include "config/config.h"
#include "models/route.h"
#include "models/service_settings.h"
#include "models/tenant_access.h"
#include "runtime/async.h"
#include "runtime/completer.h"
#include "runtime/scheduler.h"
#include "procedures/rules_mode.h"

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

// B: the common steps of a route start.
namespace RouteStart {

// Stores the feature's mode in the service, then in the global holder (which notifies).
QCoro::Task<> storeApplicationMode(ApplicationMode mode);
// True, after the alert "Error: You have duplicated nodes", when two hops name the same node.
bool refuseDuplicatedNodes(const QuorvaneRouteConstraint& constraint);
// The started route enters the global table as PENDING_START (the global holder notifies); the
// "routeInfo = " debug line follows unless logResponse is false. Gives the recorded entry.
QuorvaneRoute recordStartedRoute(const RouteStartResponse& response, QuorvaneMode mode,
                                 std::optional<QuorvaneTenantAccess> service = std::nullopt,
                                 bool logResponse = true);

// Saves a started route into its rule. A failure other than a lost link is logged and, while
// the page is still shown, alerted; it does not undo the start.
QCoro::Task<> recordInRule(std::function<QCoro::Task<>()> save, bool pageShown, QString logPrefix);

} // namespace RouteStart

// C: the error alerts. Which service errors show their own message: some steps give a platform
// error the generic text.
enum class ServiceErrors { sdkAndPlatform, sdkOnly };

// Shows a caught error. A service error of the given kinds shows "Error: {message}"; a lost link
// is silent (the crash handling tells the user); anything else is logged (after logPrefix) and
// shows "Unknown error, please try again.".
void showHolderError(std::exception_ptr error, ServiceErrors kinds = ServiceErrors::sdkAndPlatform,
                     const QString& logPrefix = {});
// The generic alert with a log line of its own.
void showUnknownError(std::exception_ptr error, const QString& logPrefix = {});
// The end of a fetch loop that nobody awaits: a lost link is silent, anything else is logged.
void logFetchFailure(std::exception_ptr error);
bool isLinkLost(std::exception_ptr error);
bool isServiceError(std::exception_ptr error, ServiceErrors kinds);
// The service's message, or the error's description for any other error.
QString errorMessage(std::exception_ptr error);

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

private:
    struct Run {
        bool cancelled = false;
        std::vector<qv::Completer<bool>> joiners;
    };
    static void finish(const std::shared_ptr<Run>& run, std::exception_ptr failure);

    // Shared with the running coroutine, which may outlive the holder.
    std::shared_ptr<std::shared_ptr<Run>> slot_;
};

// The node choices of the Pellatine Access form go back to automatic (the platform holders' forms
// share it), without notifying.
void resetAccessRouteConstraint();
// The service's data sources in display form and order; a failure reaches the caller.
QCoro::Task<QStringList> serviceDataSourcePool();

// F: the global route table as the feature holders read it.
namespace KnownRoutes {

// Of the route a rule records: whether the global table knows it, its status there (none when
// it is not known), and its address at a role's hop while it is known.
bool isKnown(const std::optional<QuorvaneRoute>& recorded);
std::optional<UserRouteStatus> statusOf(const std::optional<QuorvaneRoute>& recorded);
std::optional<QString> connectedHop(const std::optional<QuorvaneRoute>& recorded, NodeRole role);
// The service's route as the global holder's service-route map has it.
std::optional<QuorvaneRoute> ofService(const QString& serviceId);

} // namespace KnownRoutes

// H: a rule table that shows only what the service keeps.
namespace RuleTable {

// Puts the rule into the table at once (notifying) and sends it. When the service refuses, the
// table takes back its earlier rule, or drops the new one, unless the entry changed meanwhile;
// the error goes on to the caller.
template <class Key, class Rule>
QCoro::Task<> saveOrUndo(qv::OrderedMap<Key, Rule>& rules, Key key, Rule rule,
                         std::function<QCoro::Task<>()> send, std::function<void()> notify) {
    std::optional<Rule> before;
    if (const Rule* existing = rules.find(key))
        before = *existing;
    rules.insertOrAssign(key, rule);
    notify();
    std::exception_ptr failure;
    try {
        co_await send();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    const Rule* now = rules.find(key);
    if (now && *now == rule) {
        if (before)
            rules.insertOrAssign(key, *before);
        else
            rules.erase(key);
        notify();
    }
    std::rethrow_exception(failure);
}

} // namespace RuleTable

// G: the steps of a multi-route action, shared by the two Anonymisation Platform holders.
namespace MultiRoute {

constexpr std::chrono::milliseconds STEP{100};

// Which action the multi-route button offers (Status is the holder's own enum) over the
// selected keys of a rule table; statusOf gives a key's route status.
template <class Status, class Key, class StatusOf>
Status buttonMessage(const std::vector<Key>& selected, std::size_t rules, StatusOf statusOf,
                     bool allRoutesActive) {
    if (selected.size() == rules && allRoutesActive)
        return Status::disconnectAll;
    if (selected.size() != rules && !selected.empty())
        return statusOf(selected[0]) == UserRouteStatus::ROUTE_INACTIVE
                   ? Status::connectSelected
                   : Status::disconnectSelected;
    return Status::connectAll;
}

// True when some rule of the table records the route.
template <class Rules> bool recordsRoute(const Rules& rules, std::int64_t routeId) {
    for (const auto& [key, rule] : rules)
        if (rule.route && rule.route->id == routeId)
            return true;
    return false;
}

// True when some rule's recorded route is in the global table.
template <class Rules> bool anyRecordedRouteKnown(const Rules& rules) {
    for (const auto& [key, rule] : rules)
        if (KnownRoutes::isKnown(rule.route))
            return true;
    return false;
}

// The first steps of a multi-route action: the service forgets its inactive routes, and an
// empty selection is refused.
QCoro::Task<> begin(std::size_t selected);

// Stops every route of the table that no rule records.
QCoro::Task<> stopHiddenRoutes(std::function<bool(std::int64_t routeId)> recorded);

// Runs step for each key, each one in the background, 100 ms apart; after each, `after`.
template <class Key>
QCoro::Task<> stepThrough(std::vector<Key> keys, std::function<QCoro::Task<>(Key)> step,
                          std::function<void()> after) {
    for (const Key& key : keys) {
        qv::spawn(step(key), QStringLiteral("multi-route start or stop"));
        co_await qv::sleepFor(STEP);
        after();
    }
}

// Stops, one after the other, each rule's recorded route that still runs (running gives its id),
// then forgets it in the rule.
template <class Key>
QCoro::Task<> stopRecordedRoutes(std::vector<Key> keys,
                                 std::function<std::optional<std::int64_t>(const Key&)> running,
                                 std::function<QCoro::Task<>(Key)> forget) {
    for (const Key& key : keys) {
        const std::optional<std::int64_t> routeId = running(key);
        if (!routeId)
            continue;
        co_await RPCClient::instance().stopRoutes(*routeId);
        co_await forget(key);
    }
}

} // namespace MultiRoute
