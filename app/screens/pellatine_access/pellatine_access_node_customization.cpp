/*
 * Ties the general node customisation panel to the access route: the overrides supply the label
 * for a role, decide whether the choice is locked and pass a new choice to the provider. They
 * cache nothing, so each call reads the holders' current state.
 */
#include "app/screens/pellatine_access/pellatine_access_node_customization.h"

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/node_choice_texts.h"

PellatineAccessNodeCustomization::PellatineAccessNodeCustomization(PellatineAccessProvider& access,
                                                                   GlobalProvider& global,
                                                                   AppRouterProvider& router,
                                                                   QWidget* parent)
    : NodeCustomization(access, router, parent), global_(global) {
    setObjectName(QStringLiteral("accessNodeCustomization"));
    // isLocked() depends on this holder too, so its changes must lead to a refresh.
    watcher().watch(global_);
    // Called here because a virtual call made in the base constructor would not reach these
    // overrides.
    refresh();
}

QString PellatineAccessNodeCustomization::getNodeDisplayConstraint(NodeRole role) const {
    HopLabelInput in;
    in.hop = hopOf(access_.routeConstraint(), role);
    in.current = access_.getConnectedNodeIP(role);
    // The connected address is looked up in the role's pool; when no node matches, currentCountry
    // keeps its default.
    if (in.current)
        for (const QuorvaneNode& node : access_.getNodePool(role))
            if (node.address == *in.current) {
                in.currentCountry = node.country;
                break;
            }
    if (in.hop.ip)
        in.hopAddressCountry = access_.getNodeByIP(*in.hop.ip).country;
    return accessHopLabel(in);
}

bool PellatineAccessNodeCustomization::isLocked() const {
    return access_.status() != UserRouteStatus::ROUTE_INACTIVE && !global_.platformRouteRunning();
}

void PellatineAccessNodeCustomization::store(NodeRole role, QuorvaneNodeConstraint choice) {
    // Shown at once; the holder saves it in the background.
    access_.setNodeConstraint(role, std::move(choice));
}
