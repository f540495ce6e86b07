#pragma once
// The global route table as the feature holders read it: whether the route a rule records is
// still known, its status and hops there, and a service's route.

#include <optional>

#include <QString>

#include "models/node_role.h"
#include "models/route.h"

namespace KnownRoutes {

// Of the route a rule records: whether the global table knows it, its status there (none when
// it is not known), and its address at a role's hop while it is known.
bool isKnown(const std::optional<QuorvaneRoute>& recorded);
std::optional<UserRouteStatus> statusOf(const std::optional<QuorvaneRoute>& recorded);
std::optional<QString> connectedHop(const std::optional<QuorvaneRoute>& recorded, NodeRole role);
// The service's route as the global holder's service-route map has it.
std::optional<QuorvaneRoute> ofService(const QString& serviceId);

} // namespace KnownRoutes
