/*
 * Declares the calls that ask for the service's identity, its nodes and its routes, and those that
 * start, stop and restart routes. A request record names its procedure at compile time and writes
 * its data object with toJson; a reply record derives from ProcedureResponseOf for the same
 * procedure and is built by its static fromJson. Calls without content of their own are aliases of
 * PEmptyRequest and PNoDataResponse. Requests that address one route carry its number, but the
 * spelling of that key differs between procedures.
 */
#pragma once
// Procedures of the service's identity, the node lists, the connection settings and the routes.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "models/node.h"
#include "models/route.h"
#include "models/rules.h"
#include "models/service_settings.h"
#include "models/tenant_access.h"
#include "procedures/procedure.h"

// What get_service_info tells the boot.
struct ServiceInfo {
    // Optional, so that "no error" can be held apart from an error with an empty text.
    std::optional<QString> preBootError;
    QString ciCommitSHA; // "" when the service sends none
    bool operator==(const ServiceInfo&) const = default;
};

// get_service_info
using PServiceInfoRequest = PEmptyRequest<RPCProcedureName::get_service_info>;
// fromJson takes data by value, here and in the other replies: a caller that is done with a large
// reply can move it in, while a const object is copied, which still satisfies the
// ProcedureResponse concept.
struct PServiceInfoResponse : ProcedureResponseOf<RPCProcedureName::get_service_info> {
    ServiceInfo info;
    static PServiceInfoResponse fromJson(Json data);
    Json toJson() const override;
};

// get_nodes_list
struct PGetNodeListRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_nodes_list;
    // Sent by its enumerator's name. A request left as built asks for pu.
    QuorvaneNodeCompat type = QuorvaneNodeCompat::pu;
    Json toJson() const;
};
struct PGetNodeListResponse : ProcedureResponseOf<RPCProcedureName::get_nodes_list> {
    std::vector<QuorvaneNode> list;
    static PGetNodeListResponse fromJson(Json data);
    Json toJson() const override;
};

// get_nodes_country (never sent)
struct PGetNodeCountryListResponse : ProcedureResponseOf<RPCProcedureName::get_nodes_country> {
    // Plain texts, unlike the node records of get_nodes_list.
    QStringList list;
    static PGetNodeCountryListResponse fromJson(Json data);
    Json toJson() const override;
};

// get_connection_settings (never sent)
struct PGetConnSettingsResponse : ProcedureResponseOf<RPCProcedureName::get_connection_settings> {
    QuorvaneSDKConnSettings settings;
    static PGetConnSettingsResponse fromJson(Json data);
    Json toJson() const override;
};

// do_set_connection_settings
struct PSetConnSettingsRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_set_connection_settings;
    // These settings form the whole data object; they are not nested under a key.
    QuorvaneSDKConnSettings settings;
    Json toJson() const { return settings.toJson(); }
};
using PSetConnSettingsResponse = PNoDataResponse<RPCProcedureName::do_set_connection_settings>;

// get_all_routes
using PGetAllRoutesRequest = PEmptyRequest<RPCProcedureName::get_all_routes>;
struct PGetAllRoutesResponse : ProcedureResponseOf<RPCProcedureName::get_all_routes> {
    // In the order of the reply's "routes" list.
    std::vector<QuorvaneRoute> routes;
    static PGetAllRoutesResponse fromJson(Json data);
    Json toJson() const override;
};

// get_route
struct PGetRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_route;
    // Written as it stands, so a request whose id was not set asks for route 0.
    std::int64_t routeId = 0;
    Json toJson() const { return Json{{"routeId", routeId}}; }
};
struct PGetRouteResponse : ProcedureResponseOf<RPCProcedureName::get_route> {
    // Empty when the reply has no route object; callers must test it before use.
    std::optional<QuorvaneRoute> route;
    static PGetRouteResponse fromJson(Json data);
    Json toJson() const override;
};

// do_route_start: a privacy route on a chain, or a tunnel route to a service, given either by
// its service rule or by the reachable service itself.
struct PStartRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_route_start;
    // Decides which of the optionals below toJson looks at. The fields can be set freely, and a
    // mismatch shows only when the request is written.
    QuorvaneMode mode = QuorvaneMode::privacy;
    // Required in privacy mode and ignored in tunnel mode.
    std::optional<QuorvaneRouteConstraint> routeConstraint;
    // Used in tunnel mode, ahead of service.
    std::optional<QuorvaneAnonServiceConstraint> serviceConstraints;
    // Used in tunnel mode when serviceConstraints is empty. With neither set, toJson throws.
    std::optional<QuorvaneTenantAccess> service;

    static PStartRouteRequest privacy(QuorvaneRouteConstraint constraint);
    // The argument's type picks the overload: a rule fills serviceConstraints, a tenant access
    // record fills service.
    static PStartRouteRequest tunnel(QuorvaneAnonServiceConstraint constraints);
    static PStartRouteRequest tunnel(QuorvaneTenantAccess service);
    // Throws GeneralError "Invalid state" when the mode lacks what it needs.
    Json toJson() const;
};
struct PStartRouteResponse : ProcedureResponseOf<RPCProcedureName::do_route_start> {
    // Read from the whole data object. do_set_user_route_from_config answers with the same type,
    // so a change to its reader affects both replies.
    RouteStartResponse response;
    static PStartRouteResponse fromJson(Json data);
    Json toJson() const override { return response.toJson(); }
};

// do_set_user_route_from_config
struct PStartUserRouteInfoFromConfigRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_set_user_route_from_config;
    // One platform rule, passed along with the request itself; no rule key is sent with it.
    QuorvanePlatformRouteConstraint multiRouteConstraints;
    Json toJson() const;
};
struct PStartUserRouteInfoFromConfigResponse
    : ProcedureResponseOf<RPCProcedureName::do_set_user_route_from_config> {
    RouteStartResponse response;
    static PStartUserRouteInfoFromConfigResponse fromJson(Json data);
    Json toJson() const override { return response.toJson(); }
};

// do_route_stop
struct PStopRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_route_stop;
    std::int64_t routeId = 0;
    // Stopping uses the key "routeId", while the two restart requests below use "routeID". The
    // spellings must not be unified.
    Json toJson() const { return Json{{"routeId", routeId}}; }
};
using PStopRouteResponse = PNoDataResponse<RPCProcedureName::do_route_stop>;

// restart_route: the service spells this key "routeID".
struct PRestartRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::restart_route;
    std::int64_t routeId = 0;
    Json toJson() const { return Json{{"routeID", routeId}}; }
};
using PRestartRouteResponse = PNoDataResponse<RPCProcedureName::restart_route>;

// restart_service_route
struct PRestartServiceRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::restart_service_route;
    std::int64_t routeId = 0;
    // Spelled as in restart_route, not as in get_route.
    Json toJson() const { return Json{{"routeID", routeId}}; }
};
using PRestartServiceRouteResponse = PNoDataResponse<RPCProcedureName::restart_service_route>;

// clear_inactive_routes
using PClearInactiveRoutesRequest = PEmptyRequest<RPCProcedureName::clear_inactive_routes>;
using PClearInactiveRoutesResponse = PNoDataResponse<RPCProcedureName::clear_inactive_routes>;

// clear_tunnel_route_constraint, stop_vpn_tunnel (never sent)
using PClearTunnelRouteConstraintResponse =
    PNoDataResponse<RPCProcedureName::clear_tunnel_route_constraint>;
using PStopVPNTunnelResponse = PNoDataResponse<RPCProcedureName::stop_vpn_tunnel>;

// get_auto_reconnect_status
struct PGetAutoReconnectStatusRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_auto_reconnect_status;
    // The status is asked for one route at a time.
    std::int64_t routeId = 0;
    Json toJson() const { return Json{{"routeId", routeId}}; }
};
struct PGetAutoReconnectStatusResponse
    : ProcedureResponseOf<RPCProcedureName::get_auto_reconnect_status> {
    // Filled from the whole data object, and written back the same way by toJson.
    AutoReconnectStatus status;
    static PGetAutoReconnectStatusResponse fromJson(Json data);
    Json toJson() const override { return status.toJson(); }
};
