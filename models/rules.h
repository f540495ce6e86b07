#pragma once
// The stored rules of the platform, its services and the gateway mode.

#include <cstdint>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "models/route.h"
#include "models/tenant_access.h"
#include "shared/json.h"

// One destination filter; the three parts are opaque to us and kept exactly as received.
struct QuorvanePlatformDestinationConstraints {
    std::optional<Json> protocols;
    std::optional<Json> addresses;
    std::optional<Json> ports;

    static QuorvanePlatformDestinationConstraints fromJson(const Json& json);
    // The same, the parts moved out of json.
    static QuorvanePlatformDestinationConstraints take(Json json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const QuorvanePlatformDestinationConstraints&) const = default;
};

// A rule's filters can number 100,000 and a rule is copied on its way (the table, the undo of a
// save, the request): the list is shared until changed.
using DestinationFilterList = QList<QuorvanePlatformDestinationConstraints>;

// A rule of Anonymisation Platform Access.
struct QuorvanePlatformRouteConstraint : QuorvaneConstraintBase {
    std::int64_t id = 1; // "Id"
    std::optional<QString> filterName;
    DestinationFilterList destinationFilters;

    // Only the reply of get_platform_route_constraint reads with decodeRoute.
    static QuorvanePlatformRouteConstraint fromJson(const Json& json, bool decodeRoute = false);
    // The same, the filters moved out of json.
    static QuorvanePlatformRouteConstraint take(Json& json, bool decodeRoute = false);
    Json toJson() const { return toJson(false); }
    Json toJson(bool encodeRoute) const;
    QString toString() const;
    bool operator==(const QuorvanePlatformRouteConstraint&) const = default;
};

// A service rule of Anonymisation Platform Services. The inherited quorvaneRouteConstraint is the
// chain of the privacy route; tunnelRouteConstraint that of the tunnel route.
struct QuorvaneAnonServiceConstraint : QuorvaneConstraintBase {
    QuorvaneTenantAccess quorvaneServices;
    QuorvaneRouteConstraint tunnelRouteConstraint;

    static QuorvaneAnonServiceConstraint fromJson(const Json& json);
    Json toJson() const { return toJson(false); }
    Json toJson(bool encodeRoute) const;
    QString toString() const;
    bool operator==(const QuorvaneAnonServiceConstraint&) const = default;
};

// The gateway rule.
struct LumivossRouteConstraint {
    std::optional<QuorvaneRouteConstraint> quorvaneRouteConstraint;
    std::optional<QuorvaneRoute> quorvaneRoute;
    QString dataSource;
    bool isRoutertrafficEnabled = false;
    bool startOnBoot = false;

    static LumivossRouteConstraint fromJson(const Json& json);
    Json toJson() const { return toJson(false); }
    Json toJson(bool encodeRoute) const;
    QString toString() const;
    bool operator==(const LumivossRouteConstraint&) const = default;
};
