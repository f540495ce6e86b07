/*
 * Ties the hop controls of RouteConstraintCustomization to one service and one of its two chains,
 * tunnel or privacy. A hop's text is worked out from the choice held in services_ and the
 * connected node of serviceId_, and a new choice goes back to that holder as a temporary
 * constraint. Watching the holder keeps the hops in step with it.
 */
#include "app/screens/platform_services/service_node_customization.h"

#include "app/components/qv_button.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/service_route_texts.h"
#include "shared/enum_names.h"

ServiceNodeCustomization::ServiceNodeCustomization(PellatineAccessProvider& access,
                                                   AnonymizationServiceProvider& services,
                                                   AppRouterProvider& router, QString serviceId,
                                                   RouteConstraintType type, QWidget* parent)
    : RouteConstraintCustomization(access, router, parent), services_(services),
      serviceId_(std::move(serviceId)), type_(type) {
    const QString chain =
        type_ == RouteConstraintType::tunnel ? QStringLiteral("tunnel") : QStringLiteral("privacy");
    setObjectName(chain + QStringLiteral("NodeCustomization"));
    // Two panels share the dialog: the chain tells their buttons apart.
    for (NodeRole role : kNodeRoles)
        roleButton(role)->setObjectName(chain + QStringLiteral("-node-") + enumQName(role));
    if (type_ == RouteConstraintType::tunnel)
        withoutVant();
    watcher().watch(services_);
    refresh();
}

// The choice is read by role and chain, the connected address by role and service; the pool and
// address lookups go along as callbacks.
QString ServiceNodeCustomization::getNodeDisplayConstraint(NodeRole role) const {
    service_route::NodeLookup nodes;
    nodes.pool = [this](NodeRole r) { return access_.getNodePool(r); };
    nodes.nodeByIP = [this](const QString& address) { return access_.getNodeByIP(address); };
    return service_route::getNodeDisplayConstraint(
        service_route::hopInput(services_.getNodeConstraint(role, type_),
                                services_.getConnectedNodeIP(role, serviceId_), role, nodes));
}

// Every status but ROUTE_INACTIVE locks. The status is looked up by service, not by chain, so both
// panels of a service lock together.
bool ServiceNodeCustomization::isLocked() const {
    return services_.getRouteStatusByKey(serviceId_) != UserRouteStatus::ROUTE_INACTIVE;
}

void ServiceNodeCustomization::store(NodeRole role, QuorvaneNodeConstraint choice) {
    services_.setTempNodeConstraint(role, std::move(choice), type_);
}
