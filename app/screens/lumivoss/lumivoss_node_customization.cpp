/*
 * Ties the shared node panel to the gateway: labels and the lock are read from the providers, a
 * choice is stored through the gateway's provider, and a change in either watched provider
 * refreshes the panel.
 */
#include "app/screens/lumivoss/lumivoss_node_customization.h"

#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "app/utils/node_choice_texts.h"

LumivossNodeCustomization::LumivossNodeCustomization(PellatineAccessProvider& access,
                                                     LumivossProvider& lumivoss,
                                                     GlobalProvider& global,
                                                     AppRouterProvider& router, QWidget* parent)
    : NodeCustomization(access, router, parent), lumivoss_(lumivoss), global_(global) {
    setObjectName(QStringLiteral("gatewayNodeCustomization"));
    watcher().watch(global_);
    watcher().watch(lumivoss_);
    // Called here because the base constructor can't reach this class's overrides or the two
    // references they use.
    refresh();
}

QString LumivossNodeCustomization::getNodeDisplayConstraint(NodeRole role) const {
    HopLabelInput in;
    in.hop = lumivoss_.getNodeConstraint(role);
    in.current = lumivoss_.getConnectedNodeIP(role);
    // The country is looked up only for a constraint that names an IP; otherwise the field keeps
    // its default.
    if (in.hop.ip)
        in.hopAddressCountry = access_.getNodeByIP(*in.hop.ip).country;
    return lumivossHopLabel(in);
}

bool LumivossNodeCustomization::isLocked() const {
    // Any status other than ROUTE_INACTIVE locks, not just a fully running route, unless a
    // platform route is running.
    return lumivoss_.getRouteStatus() != UserRouteStatus::ROUTE_INACTIVE &&
           !global_.platformRouteRunning();
}

void LumivossNodeCustomization::store(NodeRole role, QuorvaneNodeConstraint choice) {
    // The gateway holder saves before it notifies, and lets a failed save through.
    qv::startFromPage(this, lumivoss_.setNodeConstraint(role, std::move(choice)),
                      QStringLiteral("gateway node choice"));
}
