/*
 * Converts platform, service and gateway rules between JSON and structs. Each fromJson first
 * checks that it was given an object, then reads the rule's own fields and hands nested chains,
 * routes, services and filters to the readers of those types. Platform and service rules also
 * share readCommonFields for the base fields. Platform rules have a second entry, take, which
 * moves the filters out of the input instead of copying them. Writing runs the other way, with
 * encodeRoute passed down to the code that writes the route.
 */
#include "models/rules.h"

namespace {
// Returns a copy, so the result does not depend on json staying alive.
std::optional<Json> opaqueObject(const Json& json, const char* key) {
    if (const Json* v = json::optObject(json, key))
        return *v;
    return std::nullopt;
}

// An absent part becomes an explicit null, so its key is still written.
Json orNull(const std::optional<Json>& v) {
    return v ? *v : Json(nullptr);
}

// With no chain in the JSON, the rule gets a default-constructed constraint, so callers have a
// value to use either way.
QuorvaneRouteConstraint chainOrAutomatic(const Json& json, const char* key) {
    if (const Json* chain = json::optObject(json, key))
        return QuorvaneRouteConstraint::fromJson(*chain);
    return QuorvaneRouteConstraint{};
}

// A value of another type counts as absent here instead of raising an error. The pointer leads
// into json and is good only while json lives unchanged.
const Json* objectOrNothing(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_object() ? &*it : nullptr;
}

// Each field has a fallback, so a rule stored without these keys still reads: empty texts, "Off"
// and false.
void readCommonFields(const Json& json, QuorvaneConstraintBase& base) {
    base.dataSource = json::textOr(json, "dataSource", QString());
    base.dataSourceFilter = json::textOr(json, "dataSourceFilter", QString());
    base.refreshPeriod = json::textOr(json, "refreshPeriod", QStringLiteral("Off"));
    base.startOnBoot = json::boolOr(json, "startOnBoot", false);
}
} // namespace

QuorvanePlatformDestinationConstraints
QuorvanePlatformDestinationConstraints::fromJson(const Json& json) {
    json::asObject(json, "destination filter");
    QuorvanePlatformDestinationConstraints d;
    d.protocols = opaqueObject(json, "protocols");
    d.addresses = opaqueObject(json, "addresses");
    d.ports = opaqueObject(json, "ports");
    return d;
}

QuorvanePlatformDestinationConstraints QuorvanePlatformDestinationConstraints::take(Json json) {
    json::asObject(json, "destination filter");
    const auto part = [&json](const char* key) -> std::optional<Json> {
        // The test must come before json[key]: on a mutable object, operator[] inserts a null for
        // a key that is not there. The object belongs to this call, so moving its parts out leaves
        // the caller's value alone unless the caller moved it in.
        if (json::optObject(json, key))
            return std::move(json[key]);
        return std::nullopt;
    };
    QuorvanePlatformDestinationConstraints d;
    d.protocols = part("protocols");
    d.addresses = part("addresses");
    d.ports = part("ports");
    return d;
}

Json QuorvanePlatformDestinationConstraints::toJson() const {
    Json j = Json::object();
    j["protocols"] = orNull(protocols);
    j["addresses"] = orNull(addresses);
    j["ports"] = orNull(ports);
    return j;
}

QString QuorvanePlatformDestinationConstraints::toString() const {
    return json::kvText(toJson());
}

namespace {
// Both readings of a rule; they differ only in how its filters are read.
template <class Filters>
QuorvanePlatformRouteConstraint readPlatformRule(const Json& json, bool decodeRoute,
                                                 Filters filters) {
    json::asObject(json, "platform rule");
    QuorvanePlatformRouteConstraint r;
    r.id = json::intOr(json, "Id", 1);
    r.filterName = json::optText(json, "filterName");
    // For take, this call changes json, so the fields read after it must not depend on
    // "destinationFilters".
    std::vector<QuorvanePlatformDestinationConstraints> read = filters();
    // Move iterators carry each filter's JSON into the list without a deep copy, which counts with
    // very long lists.
    r.destinationFilters = DestinationFilterList(std::make_move_iterator(read.begin()),
                                                 std::make_move_iterator(read.end()));
    r.quorvaneRouteConstraint = chainOrAutomatic(json, "quorvaneRouteConstraint");
    // Without decodeRoute a "Route" in the JSON is not looked at, and r.route keeps its default.
    if (decodeRoute)
        if (const Json* route = objectOrNothing(json, "Route"))
            r.route = QuorvaneRoute::fromJson(*route);
    readCommonFields(json, r);
    return r;
}
} // namespace

QuorvanePlatformRouteConstraint QuorvanePlatformRouteConstraint::fromJson(const Json& json,
                                                                          bool decodeRoute) {
    return readPlatformRule(json, decodeRoute, [&json] {
        return json::listOf<QuorvanePlatformDestinationConstraints>(
            json, "destinationFilters", &QuorvanePlatformDestinationConstraints::fromJson);
    });
}

QuorvanePlatformRouteConstraint QuorvanePlatformRouteConstraint::take(Json& json,
                                                                      bool decodeRoute) {
    // Works on the caller's own object: afterwards its filters are moved out, so json should not
    // be read again as a complete rule.
    return readPlatformRule(json, decodeRoute, [&json] {
        return json::takeListOf<QuorvanePlatformDestinationConstraints>(
            json, "destinationFilters", &QuorvanePlatformDestinationConstraints::take);
    });
}

Json QuorvanePlatformRouteConstraint::toJson(bool encodeRoute) const {
    Json j = toJsonBase(encodeRoute);
    j["Id"] = id;
    j["filterName"] = json::fromQ(filterName);
    j["destinationFilters"] = json::writeAll(destinationFilters);
    return j;
}

QString QuorvanePlatformRouteConstraint::toString() const {
    return json::kvText(toJson(false));
}

QuorvaneAnonServiceConstraint QuorvaneAnonServiceConstraint::fromJson(const Json& json) {
    json::asObject(json, "service rule");
    QuorvaneAnonServiceConstraint r;
    r.quorvaneServices = QuorvaneTenantAccess::fromJson(json::reqObject(json, "quorvaneServices"));
    r.quorvaneRouteConstraint = chainOrAutomatic(json, "quorvaneRouteConstraint");
    r.tunnelRouteConstraint = chainOrAutomatic(json, "tunnelRouteConstraint");
    // No flag is needed here, unlike in a platform rule: a "Route" that is an object is decoded on
    // each read.
    if (const Json* route = objectOrNothing(json, "Route"))
        r.route = QuorvaneRoute::fromJson(*route);
    readCommonFields(json, r);
    return r;
}

Json QuorvaneAnonServiceConstraint::toJson(bool encodeRoute) const {
    Json j = toJsonBase(encodeRoute);
    // Writes the service's JSON as it was received, not one rebuilt from the decoded fields, so
    // keys that QuorvaneTenantAccess does not decode are kept too.
    j["quorvaneServices"] = quorvaneServices.rawData.get();
    j["tunnelRouteConstraint"] = tunnelRouteConstraint.toJson(false);
    return j;
}

QString QuorvaneAnonServiceConstraint::toString() const {
    return json::kvText(toJson(false));
}

LumivossRouteConstraint LumivossRouteConstraint::fromJson(const Json& json) {
    json::asObject(json, "gateway rule");
    LumivossRouteConstraint r;
    // The chain stays empty when it is missing or not an object, where the other rules would take
    // a default constraint. toJson then writes null for it.
    if (const Json* chain = objectOrNothing(json, "quorvaneRouteConstraint"))
        r.quorvaneRouteConstraint = QuorvaneRouteConstraint::fromJson(*chain);
    if (const Json* route = objectOrNothing(json, "quorvaneRoute"))
        r.quorvaneRoute = QuorvaneRoute::fromJson(*route);
    r.dataSource = json::textOr(json, "dataSource", QString());
    r.isRoutertrafficEnabled = json::reqBool(json, "isRoutertrafficEnabled");
    r.startOnBoot = json::boolOr(json, "startOnBoot", false);
    return r;
}

Json LumivossRouteConstraint::toJson(bool encodeRoute) const {
    Json j = Json::object();
    j["quorvaneRouteConstraint"] =
        quorvaneRouteConstraint ? quorvaneRouteConstraint->toJson(false) : Json(nullptr);
    j["dataSource"] = json::fromQ(dataSource);
    j["isRoutertrafficEnabled"] = isRoutertrafficEnabled;
    // Both forms have the same keys. Without encodeRoute, the route is an empty object and
    // startOnBoot is false whatever the rule holds; with it, a missing route is written as null.
    if (encodeRoute) {
        j["quorvaneRoute"] = quorvaneRoute ? quorvaneRoute->toJson() : Json(nullptr);
        j["startOnBoot"] = startOnBoot;
    } else {
        j["quorvaneRoute"] = Json::object();
        j["startOnBoot"] = false;
    }
    return j;
}

QString LumivossRouteConstraint::toString() const {
    return json::kvText(toJson(false));
}
