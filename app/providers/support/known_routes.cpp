/*
 * Answers questions about a route that a rule recorded by looking up its id in the global table.
 * The recorded copy supplies the id and the hops, the table supplies the current status.
 */
#include "app/providers/support/known_routes.h"

#include "app/providers/global_provider.h"
#include "app/providers/support/registry.h"

namespace KnownRoutes {

namespace {
// Null both when nothing is recorded and when the table lacks the id.
const QuorvaneRoute* known(const std::optional<QuorvaneRoute>& recorded) {
    return recorded ? qv::get<GlobalProvider>().routes().find(recorded->id) : nullptr;
}
} // namespace

bool isKnown(const std::optional<QuorvaneRoute>& recorded) {
    return known(recorded) != nullptr;
}

std::optional<UserRouteStatus> statusOf(const std::optional<QuorvaneRoute>& recorded) {
    if (const QuorvaneRoute* route = known(recorded))
        return route->status;
    return std::nullopt;
}

std::optional<QString> connectedHop(const std::optional<QuorvaneRoute>& recorded, NodeRole role) {
    if (!isKnown(recorded))
        return std::nullopt;
    return hopOf(*recorded, role);
}

std::optional<QuorvaneRoute> ofService(const QString& serviceId) {
    // Kept in a local so that the pointer from find() stays valid until the route is copied out.
    const qv::OrderedMap<QString, QuorvaneRoute> routes =
        qv::get<GlobalProvider>().getServiceRoutes();
    if (const QuorvaneRoute* route = routes.find(serviceId))
        return *route;
    return std::nullopt;
}

} // namespace KnownRoutes
