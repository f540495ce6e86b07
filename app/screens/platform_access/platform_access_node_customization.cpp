/*
 * Ties the shared node customisation panel to one rule: the labels combine the form's route
 * constraint with the nodes of the rule's running route, and a choice goes back to the same
 * constraint in the platform provider. The country data comes from the access provider.
 */
#include "app/screens/platform_access/platform_access_node_customization.h"

#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/node_choice_texts.h"
#include "app/utils/platform_access_texts.h"

PlatformAccessNodeCustomization::PlatformAccessNodeCustomization(
    PellatineAccessProvider& access, PlatformAccessProvider& platform, AppRouterProvider& router,
    std::optional<std::int64_t> routeKey, QWidget* parent)
    : NodeCustomization(access, router, parent), platform_(platform), routeKey_(routeKey) {
    setObjectName(QStringLiteral("platformNodeCustomization"));
    // The overrides below are in force only once the base constructor has finished, so the watch
    // and the first refresh are made here.
    watcher().watch(platform_);
    refresh();
}

QString PlatformAccessNodeCustomization::getNodeDisplayConstraint(NodeRole role) const {
    HopLabelInput in;
    in.hop = hopOf(platform_.routeConstraint(), role);
    if (routeKey_)
        in.current = platform_.getConnectedNodeIP(role, *routeKey_);
    in.currentCountry = countryInPool(access_.getNodePool(role), in.current);
    if (in.hop.ip)
        in.hopAddressCountry = access_.getNodeByIP(*in.hop.ip).country;
    // The rule editor's labels read as the access panel's.
    return accessHopLabel(in);
}

bool PlatformAccessNodeCustomization::isLocked() const {
    // A new rule has no key and is never locked. Any status other than inactive locks.
    return routeKey_ &&
           platform_.getRouteStatusByKey(*routeKey_) != UserRouteStatus::ROUTE_INACTIVE;
}

void PlatformAccessNodeCustomization::store(NodeRole role, QuorvaneNodeConstraint choice) {
    platform_.setTempNodeConstraint(role, std::move(choice));
}
