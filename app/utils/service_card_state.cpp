/*
 * Works out everything a service card shows from its three inputs in one pass and keeps no state
 * of its own. A missing route status is taken as inactive first, so the later choices need no
 * separate case for it.
 */
#include "app/utils/service_card_state.h"

#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

ServiceCardState serviceCardState(bool online, std::optional<UserRouteStatus> routeStatus,
                                  bool waiting) {
    const UserRouteStatus status = routeStatus.value_or(UserRouteStatus::ROUTE_INACTIVE);
    const bool inactive = status == UserRouteStatus::ROUTE_INACTIVE;
    const bool connected = status == UserRouteStatus::ROUTE_ACTIVE;
    ServiceCardState s;
    if (!online) {
        s.indicator = ServiceIndicator::offline;
        s.statusText = t().pellatine_services.offline();
    } else {
        s.indicator = connected  ? ServiceIndicator::active
                      : inactive ? ServiceIndicator::inactive
                                 : ServiceIndicator::loading;
        s.statusText = getCurrentStatusText(status);
    }
    s.connectLabel = getButtonLabel(status, waiting);
    s.connectPrimary = inactive;
    // Being offline blocks only the start of a route: offline with ROUTE_INACTIVE disables the
    // button, offline with ROUTE_ACTIVE leaves it enabled for stopping.
    s.connectEnabled =
        !((inactive && !online) || status == UserRouteStatus::PENDING_STOP || waiting);
    s.openEnabled = connected;
    return s;
}
