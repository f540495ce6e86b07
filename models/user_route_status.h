#pragma once

#include "shared/enum_names.h"

// The state of a route, sent and read by its exact name.
enum class UserRouteStatus {
    PENDING_START,
    ROUTE_ACTIVE,
    PENDING_STOP,
    ROUTE_INACTIVE,
    RECONNECTING,
    RECONNECTING_WITH_KILLSW,
    PENDING_RECONNECTION,
    MAX_ATTEMPTS_REACHED,
};

template <> struct EnumNames<UserRouteStatus> {
    static constexpr std::array<std::string_view, 8> names{
        "PENDING_START",        "ROUTE_ACTIVE",         "PENDING_STOP",
        "ROUTE_INACTIVE",       "RECONNECTING",         "RECONNECTING_WITH_KILLSW",
        "PENDING_RECONNECTION", "MAX_ATTEMPTS_REACHED",
    };
};
