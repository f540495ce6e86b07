#pragma once
// The steps of a multi-route action, shared by the two Anonymisation Platform holders.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/support/known_routes.h"
#include "app/rpc_client/rpc_client.h"
#include "models/route.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"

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
