/*
 * Guards the change of page: navigateTo() asks refuses(), which combines the route table and mode
 * from GlobalProvider with the waiting state of four features. The page changes and changed() is
 * emitted after those checks pass or are bypassed by force.
 */
#include "app/providers/app_router_provider.h"

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/registry.h"
#include "runtime/async.h"

namespace {

bool holderWaits(ApplicationMode mode) {
    // Asking must not create a provider; a feature without a holder counts as not waiting.
    const FeatureHolder* holder = FeatureHolders::find(mode, /*create=*/false);
    return holder && holder->isWaitingForRoute();
}

} // namespace

bool AppRouterProvider::isWaitingToConnect(AppRoute route) const {
    switch (route) {
    case AppRoute::pellatineAccess:
        return holderWaits(ApplicationMode::pellatineAccess);
    case AppRoute::pellatineServices:
        return holderWaits(ApplicationMode::pellatineServices);
    case AppRoute::platformAccess:
        return holderWaits(ApplicationMode::anonymisationPlatform);
    case AppRoute::platformServices:
        return holderWaits(ApplicationMode::anonymisationServices);
    default:
        return false;
    }
}

// A running route counts when both page and mode match: on platformAccess with a privacy route but
// mode pellatineAccess, that clause is false. Waiting counts whatever page is shown. The lumivoss
// page has just the route test.
bool AppRouterProvider::refuses() const {
    const GlobalProvider& global = qv::get<GlobalProvider>();
    const ApplicationMode mode = global.applicationMode();
    const bool privacyRoute = global.getPrivacyRoute().has_value();
    const bool serviceRoute = global.isAnyServiceActive();
    return (route_ == AppRoute::pellatineAccess && privacyRoute &&
            mode == ApplicationMode::pellatineAccess) ||
           isWaitingToConnect(AppRoute::pellatineAccess) ||
           (route_ == AppRoute::pellatineServices && serviceRoute &&
            mode == ApplicationMode::pellatineServices) ||
           isWaitingToConnect(AppRoute::pellatineServices) ||
           (route_ == AppRoute::platformAccess && privacyRoute &&
            mode == ApplicationMode::anonymisationPlatform) ||
           isWaitingToConnect(AppRoute::platformAccess) ||
           (route_ == AppRoute::platformServices && serviceRoute &&
            mode == ApplicationMode::anonymisationServices) ||
           isWaitingToConnect(AppRoute::platformServices) ||
           (route_ == AppRoute::lumivoss && privacyRoute && mode == ApplicationMode::lumivoss);
}

void AppRouterProvider::navigateTo(AppRoute target, bool forced) {
    // Comes before the guard, so asking for the current page does not throw even while a route
    // runs.
    if (target == route_)
        return;
    if (!forced && refuses())
        throw NavigateError();
    // Spawned, as this function is no coroutine and cannot await it.
    if (target == AppRoute::pellatineAccess)
        qv::spawn(qv::get<PellatineAccessProvider>().clearReadyState(),
                  QStringLiteral("clearing the access page's ready state"));
    // Set before the signal, so listeners that call route() see the new page.
    route_ = target;
    emit changed();
}
