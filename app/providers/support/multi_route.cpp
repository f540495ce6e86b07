/*
 * Holds the non-template steps of a multi-route action: clearing and checking before it, and
 * stopping the routes that no rule records.
 */
#include "app/providers/support/multi_route.h"

#include "app/providers/global_provider.h"
#include "app/providers/support/registry.h"
#include "runtime/logger.h"
#include "shared/errors.h"

namespace MultiRoute {

QCoro::Task<> begin(std::size_t selected) {
    // Comes before the check, so inactive routes are cleared even when the selection is empty.
    co_await RPCClient::instance().clearInactiveRoutes();
    if (selected == 0)
        throw QuorvaneSDKException(QuorvaneSDKError::internal_error,
                                   QStringLiteral("No route is selected"));
}

QCoro::Task<> stopHiddenRoutes(std::function<bool(std::int64_t)> recorded) {
    // The table may change while we stop: walk a copy of its ids.
    const std::vector<std::int64_t> ids = qv::get<GlobalProvider>().routes().keys();
    for (const std::int64_t id : ids) {
        // Asked at each id's turn, so a route that a rule records during an earlier stop is
        // spared.
        if (recorded(id))
            continue;
        logger().warning(QStringLiteral("Stop hidden route with id %1").arg(id));
        co_await RPCClient::instance().stopRoute(id);
    }
}

} // namespace MultiRoute
