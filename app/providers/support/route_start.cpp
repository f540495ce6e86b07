/*
 * Covers a route start from the checks before it to the bookkeeping after it: storing the mode,
 * refusing duplicated nodes, entering the new route in the global table and saving it into its
 * rule. The steps do not call each other; the feature's start calls them.
 */
#include "app/providers/support/route_start.h"

#include "app/providers/global_provider.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace RouteStart {

QCoro::Task<> storeApplicationMode(ApplicationMode mode) {
    // The service comes first: if the save throws, the global holder keeps its old mode.
    co_await RPCClient::instance().saveApplicationMode(mode);
    qv::get<GlobalProvider>().setApplicationMode(mode);
}

bool refuseDuplicatedNodes(const QuorvaneRouteConstraint& constraint) {
    if (!constraint.hasDuplicatedNodes())
        return false;
    showAlert(t().error.error_you_have_duplicated_nodes());
    return true;
}

QuorvaneRoute recordStartedRoute(const RouteStartResponse& response, QuorvaneMode mode,
                                 std::optional<QuorvaneTenantAccess> service, bool logResponse) {
    QuorvaneRoute route;
    // The response supplies only the id; mode and service come from the caller, and the status
    // stays pending until something updates the table.
    route.id = response.routeId;
    route.status = UserRouteStatus::PENDING_START;
    route.mode = mode;
    route.service = std::move(service);
    qv::get<GlobalProvider>().putRoute(route);
    if (logResponse)
        logger().debug(QStringLiteral("routeInfo = ") + json::kvText(response.toJson()));
    return route;
}

// The arguments are taken by value because the coroutine still uses them after it has waited for
// save().
QCoro::Task<> recordInRule(std::function<QCoro::Task<>()> save, bool pageShown, QString logPrefix) {
    std::exception_ptr failure;
    try {
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only a lost link reaches the caller; after any other failure the coroutine completes
    // normally.
    if (isLinkLost(failure))
        std::rethrow_exception(failure);
    logger().error(logPrefix + qv::describe(failure));
    if (pageShown)
        showAlert(t().error.unknown_error_please_try_again());
}

} // namespace RouteStart
