/*
 * Converts between JSON and the records for service information, nodes, connection settings and
 * routes. Each reader here fills its typed fields first and then hands the data object to
 * withData, so a record holds both the parsed values and the JSON they came from. That order
 * matters, because data has been moved from once withData is called. Writers build their JSON from
 * the typed fields, not from the kept data.
 */
#include "procedures/routes_nodes.h"

#include "shared/errors.h"

using json::writeAll;
using procedures::withData;

PServiceInfoResponse PServiceInfoResponse::fromJson(Json data) {
    PServiceInfoResponse r;
    r.info.preBootError = json::optText(data, "preBootError");
    r.info.ciCommitSHA = json::textOr(data, "ciCommitSHA", QString());
    return withData(std::move(r), std::move(data));
}

Json PServiceInfoResponse::toJson() const {
    Json j = Json::object();
    j["preBootError"] = json::fromQ(info.preBootError);
    j["ciCommitSHA"] = json::fromQ(info.ciCommitSHA);
    return j;
}

Json PGetNodeListRequest::toJson() const {
    return Json{{"type", std::string(enumName(type))}};
}

PGetNodeListResponse PGetNodeListResponse::fromJson(Json data) {
    PGetNodeListResponse r;
    r.list = json::listOf<QuorvaneNode>(data, "list", &QuorvaneNode::fromJson);
    return withData(std::move(r), std::move(data));
}

Json PGetNodeListResponse::toJson() const {
    // The inner braces are one pair that starts with a text, which makes the result an object with
    // the member "list" and not an array.
    return Json{{"list", writeAll(list)}};
}

PGetNodeCountryListResponse PGetNodeCountryListResponse::fromJson(Json data) {
    PGetNodeCountryListResponse r;
    r.list = json::listOfTexts(data, "list");
    return withData(std::move(r), std::move(data));
}

Json PGetNodeCountryListResponse::toJson() const {
    return Json{{"list", json::fromTexts(list)}};
}

PGetConnSettingsResponse PGetConnSettingsResponse::fromJson(Json data) {
    PGetConnSettingsResponse r;
    // The settings are read from the whole data object, not from a member of it.
    r.settings = QuorvaneSDKConnSettings::fromJson(data);
    return withData(std::move(r), std::move(data));
}

Json PGetConnSettingsResponse::toJson() const {
    return settings.toJson();
}

PGetAllRoutesResponse PGetAllRoutesResponse::fromJson(Json data) {
    PGetAllRoutesResponse r;
    r.routes = json::listOf<QuorvaneRoute>(data, "routes", &QuorvaneRoute::fromJson);
    return withData(std::move(r), std::move(data));
}

Json PGetAllRoutesResponse::toJson() const {
    return Json{{"routes", writeAll(routes)}};
}

PGetRouteResponse PGetRouteResponse::fromJson(Json data) {
    PGetRouteResponse r;
    // The pointer leads into data, so the route must be read before data is moved. Without a route
    // object the field stays empty.
    if (const Json* route = json::optObject(data, "route"))
        r.route = QuorvaneRoute::fromJson(*route);
    return withData(std::move(r), std::move(data));
}

Json PGetRouteResponse::toJson() const {
    // An empty route is written as null, so the key is present either way.
    return Json{{"route", route ? route->toJson() : Json(nullptr)}};
}

// The three factories set the mode together with the one field that toJson needs for it, so a
// request built by them does not end in "Invalid state".
PStartRouteRequest PStartRouteRequest::privacy(QuorvaneRouteConstraint constraint) {
    PStartRouteRequest r;
    r.mode = QuorvaneMode::privacy;
    r.routeConstraint = std::move(constraint);
    return r;
}

PStartRouteRequest PStartRouteRequest::tunnel(QuorvaneAnonServiceConstraint constraints) {
    PStartRouteRequest r;
    r.mode = QuorvaneMode::tunnel;
    r.serviceConstraints = std::move(constraints);
    return r;
}

PStartRouteRequest PStartRouteRequest::tunnel(QuorvaneTenantAccess service) {
    PStartRouteRequest r;
    r.mode = QuorvaneMode::tunnel;
    r.service = std::move(service);
    return r;
}

Json PStartRouteRequest::toJson() const {
    Json j = Json::object();
    j["mode"] = std::string(enumName(mode));
    // A default-built request lands here, since its mode is privacy, and throws because it has no
    // constraint.
    if (mode == QuorvaneMode::privacy) {
        if (!routeConstraint)
            throw GeneralError(QStringLiteral("Invalid state"));
        // Requests that start a route pass false to toJson; the rule requests in rules_mode.cpp
        // pass true.
        j["routeConstraint"] = routeConstraint->toJson(false);
    } else if (serviceConstraints) {
        // In tunnel mode the service rule goes first: if both it and a service are set, the
        // service is not sent.
        j["serviceConstraints"] = serviceConstraints->toJson(false);
    } else if (service) {
        // The service is sent from its rawData, not rebuilt from typed fields.
        j["service"] = service->rawData.get();
    } else {
        throw GeneralError(QStringLiteral("Invalid state"));
    }
    return j;
}

PStartRouteResponse PStartRouteResponse::fromJson(Json data) {
    PStartRouteResponse r;
    r.response = RouteStartResponse::fromJson(data);
    return withData(std::move(r), std::move(data));
}

Json PStartUserRouteInfoFromConfigRequest::toJson() const {
    // The key is plural, but its value is a single platform rule.
    return Json{{"multiRouteConstraints", multiRouteConstraints.toJson(false)}};
}

PStartUserRouteInfoFromConfigResponse PStartUserRouteInfoFromConfigResponse::fromJson(Json data) {
    PStartUserRouteInfoFromConfigResponse r;
    r.response = RouteStartResponse::fromJson(data);
    return withData(std::move(r), std::move(data));
}

PGetAutoReconnectStatusResponse PGetAutoReconnectStatusResponse::fromJson(Json data) {
    PGetAutoReconnectStatusResponse r;
    // As with the route start replies, the status is the data object itself.
    r.status = AutoReconnectStatus::fromJson(data);
    return withData(std::move(r), std::move(data));
}
