#pragma once
// Routes and the constraints that choose their nodes.

#include <cstdint>
#include <optional>

#include <QString>

#include "models/tenant_access.h"
#include "models/user_route_status.h"
#include "shared/enum_names.h"
#include "shared/json.h"

// The kind of a route; on the wire its bare name.
enum class QuorvaneMode { privacy, tunnel };

template <> struct EnumNames<QuorvaneMode> {
    static constexpr std::array<std::string_view, 2> names{"privacy", "tunnel"};
};

// A route as the service reports it. The hops pu1, pu2, ps1, ps2, pr hold the node the service
// chose for each; pr is the exit.
struct QuorvaneRoute {
    std::int64_t id = -1;
    UserRouteStatus status = UserRouteStatus::PENDING_START;
    std::optional<QuorvaneTenantAccess> service; // the service a tunnel route reaches
    std::optional<QString> pu1;
    std::optional<QString> pu2;
    std::optional<QString> ps1;
    std::optional<QString> ps2;
    std::optional<QString> pr;
    QuorvaneMode mode = QuorvaneMode::privacy;

    static QuorvaneRoute fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const QuorvaneRoute&) const = default;
};

// The wish for one hop; all three absent means automatic choice.
struct QuorvaneNodeConstraint {
    std::optional<QString> country;
    std::optional<QString> ip;
    std::optional<QString> continent;

    static QuorvaneNodeConstraint fromJson(const Json& json);
    Json toJson() const;
    QString toDisplayString() const;
    bool operator==(const QuorvaneNodeConstraint&) const = default;
};

// The wish for a whole chain.
struct QuorvaneRouteConstraint {
    QuorvaneNodeConstraint pu1;
    QuorvaneNodeConstraint pu2;
    QuorvaneNodeConstraint ps1;
    QuorvaneNodeConstraint ps2;
    QuorvaneNodeConstraint pr;
    bool startOnBoot = false;

    static QuorvaneRouteConstraint fromJson(const Json& json);
    Json toJson() const { return toJson(false); }
    // "start_on_boot" is written only with encodeStartOnBoot (do_set_access_route_constraint).
    Json toJson(bool encodeStartOnBoot) const;
    // True when two or more hops ask for the same node address.
    bool hasDuplicatedNodes() const;
    // A copy of the five hops made through the JSON form (startOnBoot is not carried).
    QuorvaneRouteConstraint clone() const;
    QString toString() const;
    bool operator==(const QuorvaneRouteConstraint&) const = default;
};

// The common part of the stored platform and service rules.
struct QuorvaneConstraintBase {
    std::optional<QuorvaneRouteConstraint> quorvaneRouteConstraint;
    std::optional<QuorvaneRoute> route; // the route the service currently runs for the rule
    QString refreshPeriod = QStringLiteral("Off");
    bool startOnBoot = false;
    QString dataSource;
    QString dataSourceFilter;

    // Without encodeRoute: "Route" {}, "refreshPeriod" "Off" and "startOnBoot" false, whatever
    // the fields hold.
    Json toJsonBase(bool encodeRoute) const;
    bool operator==(const QuorvaneConstraintBase&) const = default;
};
