#pragma once
// The records of the service's three real-time events.

#include <optional>

#include <QString>

#include "models/user_route_status.h"
#include "shared/enum_names.h"
#include "shared/json.h"

enum class ConsumptionThreshold { normal, warning, critical, exceeded, severly_exceeded };

template <> struct EnumNames<ConsumptionThreshold> {
    static constexpr std::array<std::string_view, 5> names{"normal", "warning", "critical",
                                                           "exceeded", "severly_exceeded"};
};

// Upper-cased and matched against the wire names; no text or no match gives normal.
ConsumptionThreshold thresholdFromString(const std::optional<QString>& text);

// "UserRouteStatus": a route's status changed.
struct UserRouteEventArgs {
    int routeId = 0;
    UserRouteStatus status = UserRouteStatus::ROUTE_INACTIVE;

    static UserRouteEventArgs fromJson(const Json& data);
    Json toJson() const;
};

// "UserTokenStatus": the service's verdict on the stored token.
struct TokenManagerEventArgs {
    bool isTokenValid = false;

    static TokenManagerEventArgs fromJson(const Json& data);
    Json toJson() const;
};

// "UserDataConsumptionStatus": a data-consumption threshold was reached.
struct DataConsumptionEventArgs {
    ConsumptionThreshold threshold = ConsumptionThreshold::normal;
    double monthlyPercentUsed = 0;
    double dailyPercentUsed = 0;
    QString message;
    bool isDaily = false;

    static DataConsumptionEventArgs fromJson(const Json& data);
    Json toJson() const;
};
