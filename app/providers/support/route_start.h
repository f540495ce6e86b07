#pragma once
// The steps that every feature's route start shares.

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "models/route.h"
#include "models/service_settings.h"
#include "models/tenant_access.h"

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
