/*
 * Maps a route's status to its translated status word and to the label of its connect button. The
 * button label starts from the waiting mark, then from the action a press would take, and
 * otherwise reuses the status word.
 */
#include "app/utils/route_status_text.h"

#include "i18n/translations.h"

QString getCurrentStatusText(UserRouteStatus status) {
    const Translations& tr = t();
    switch (status) {
    case UserRouteStatus::PENDING_START:
        return tr.status.connecting();
    case UserRouteStatus::ROUTE_ACTIVE:
        return tr.status.connected();
    case UserRouteStatus::PENDING_STOP:
        return tr.status.disconnecting();
    case UserRouteStatus::ROUTE_INACTIVE:
        return tr.status.disconnected();
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW:
        return tr.status.reconnecting();
    // A pending reconnection has its own word here; the gateway column replaces it with its
    // reconnecting label.
    case UserRouteStatus::PENDING_RECONNECTION:
        return tr.anonymisation_platform.retrying();
    case UserRouteStatus::MAX_ATTEMPTS_REACHED:
        return tr.status.max_reconnection_attempts_reached();
    }
    // A value outside the enumerators reads as disconnected.
    return tr.status.disconnected();
}

QString getButtonLabel(UserRouteStatus status, bool waiting) {
    const Translations& tr = t();
    // Waiting wins over the status: an inactive route whose start is awaited must not still offer
    // to connect.
    if (waiting)
        return tr.status.waiting();
    // Only three states label the button differently from the status they show.
    switch (status) {
    case UserRouteStatus::ROUTE_ACTIVE:
        return tr.common.disconnect();
    case UserRouteStatus::ROUTE_INACTIVE:
        return tr.common.connect();
    case UserRouteStatus::MAX_ATTEMPTS_REACHED:
        return tr.common.cancel();
    // A pending start, for example, has its status word on the button.
    default:
        return getCurrentStatusText(status);
    }
}
