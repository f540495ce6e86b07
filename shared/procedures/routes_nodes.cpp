/*
 * Converts the service, node, connection-setting and route records of the remote procedures to and
 * from JSON. A fromJson fills a fresh record from the reply's data and then moves it, with that
 * same data, through withData, so the fields have to be set before that last step. Replies that
 * also have a toJson write back the keys they read. Start requests are built by the named
 * constructors, which set the mode together with its matching constraint or service, and toJson
 * later relies on that pairing.
 */
#include "shared/procedures/routes_nodes.h"

#include "shared/errors.h"

using procedures::withData;
using json::writeAll;

PServiceInfoResponse PServiceInfoResponse::fromJson(const Json& data) {
    PServiceInfoResponse r;
    r.info.preBootError = json::optText(data, "preBootError");
    // A reply without a commit text gives an empty string here, while preBootError is read as
    // optional, so a missing error stays distinct from an error with text.
    r.info.ciCommitSHA = json::textOr(data, "ciCommitSHA", QString());
    return withData(std::move(r), data);
}

Json PServiceInfoResponse::toJson() const {
    Json j = Json::object();
    j["preBootError"] = json::fromQ(info.preBootError);
    j["ciCommitSHA"] = json::fromQ(info.ciCommitSHA);
    return j;
}

Json PGetNodeListRequest::toJson() const {
    // The inner braces hold a text and a value, which the JSON library reads as one key with its
    // value, so this is the object {"type": ...} and not a nested array.
    return Json{{"type", std::string(enumName(type))}};
}

PGetNodeListResponse PGetNodeListResponse::fromJson(const Json& data) {
    PGetNodeListResponse r;
    r.list = json::listOf<QuorvaneNode>(data, "list", &QuorvaneNode::fromJson);
    return withData(std::move(r), data);
}

Json PGetNodeListResponse::toJson() const {
    return Json{{"list", writeAll(list)}};
}

PGetNodeCountryListResponse PGetNodeCountryListResponse::fromJson(const Json& data) {
    PGetNodeCountryListResponse r;
    r.list = json::listOfTexts(data, "list");
    return withData(std::move(r), data);
}

Json PGetNodeCountryListResponse::toJson() const {
    return Json{{"list", json::fromTexts(list)}};
}

PGetConnSettingsResponse PGetConnSettingsResponse::fromJson(const Json& data) {
    PGetConnSettingsResponse r;
    // The settings are the whole of data, under no key of their own; toJson therefore returns the
    // settings object without a wrapper, and the two must change together.
    r.settings = QuorvaneSDKConnSettings::fromJson(data);
    return withData(std::move(r), data);
}

Json PGetConnSettingsResponse::toJson() const {
    return settings.toJson();
}

PGetAllRoutesResponse PGetAllRoutesResponse::fromJson(const Json& data) {
    PGetAllRoutesResponse r;
    r.routes = json::listOf<QuorvaneRoute>(data, "routes", &QuorvaneRoute::fromJson);
    return withData(std::move(r), data);
}

Json PGetAllRoutesResponse::toJson() const {
    return Json{{"routes", writeAll(routes)}};
}

PGetRouteResponse PGetRouteResponse::fromJson(const Json& data) {
    PGetRouteResponse r;
    // A null pointer means there is no route to read, and the optional route then stays empty;
    // toJson writes that state as an explicit null, keeping the key present.
    if (const Json* route = json::optObject(data, "route"))
        r.route = QuorvaneRoute::fromJson(*route);
    return withData(std::move(r), data);
}

Json PGetRouteResponse::toJson() const {
    return Json{{"route", route ? route->toJson() : Json(nullptr)}};
}

PStartRouteRequest PStartRouteRequest::privacy(QuorvaneRouteConstraint constraint) {
    PStartRouteRequest r;
    r.mode = QuorvaneMode::privacy;
    r.routeConstraint = std::move(constraint);
    return r;
}

// The two tunnel overloads differ only in which optional they fill. toJson looks at
// serviceConstraints before service, so a request with both set by hand would send the constraints
// alone.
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

// Writes the mode and exactly one target. Privacy mode needs routeConstraint and ignores the other
// two; any other mode takes serviceConstraints first, then service. A request lacking the target
// for its mode throws GeneralError, so no half-filled object is returned.
Json PStartRouteRequest::toJson() const {
    Json j = Json::object();
    j["mode"] = std::string(enumName(mode));
    if (mode == QuorvaneMode::privacy) {
        if (!routeConstraint)
            throw GeneralError(QStringLiteral("Invalid state"));
        j["routeConstraint"] = routeConstraint->toJson(false);
    } else if (serviceConstraints) {
        j["serviceConstraints"] = serviceConstraints->toJson(false);
    } else if (service) {
        // The service goes out as its rawData, not as an object rebuilt from the fields that were
        // parsed.
        j["service"] = service->rawData;
    } else {
        throw GeneralError(QStringLiteral("Invalid state"));
    }
    return j;
}

PStartRouteResponse PStartRouteResponse::fromJson(const Json& data) {
    PStartRouteResponse r;
    r.response = RouteStartResponse::fromJson(data);
    return withData(std::move(r), data);
}

Json PStartUserRouteInfoFromConfigRequest::toJson() const {
    return Json{{"multiRouteConstraints", multiRouteConstraints.toJson(false)}};
}

PStartUserRouteInfoFromConfigResponse
PStartUserRouteInfoFromConfigResponse::fromJson(const Json& data) {
    PStartUserRouteInfoFromConfigResponse r;
    r.response = RouteStartResponse::fromJson(data);
    return withData(std::move(r), data);
}

PGetAutoReconnectStatusResponse PGetAutoReconnectStatusResponse::fromJson(const Json& data) {
    PGetAutoReconnectStatusResponse r;
    r.status = AutoReconnectStatus::fromJson(data);
    return withData(std::move(r), data);
}
