#pragma once
// What the card of an organisation service shows: the status line and the two buttons, from the
// service's own state (online or not), its route's status and its waiting mark.

#include <optional>

#include <QString>

#include "models/user_route_status.h"

// The mark before the status text; `offline` is the red close mark.
enum class ServiceIndicator { inactive, active, loading, offline };

struct ServiceCardState {
    ServiceIndicator indicator = ServiceIndicator::inactive;
    QString statusText;
    QString connectLabel;
    bool connectPrimary = true;
    bool connectEnabled = true;
    // The Open button is primary exactly while it is enabled.
    bool openEnabled = false;
};

// `status` is none while the service has no route. An offline service reads "Offline" whatever
// its route does, yet a running route to it can still be stopped and used.
ServiceCardState serviceCardState(bool online, std::optional<UserRouteStatus> status, bool waiting);
