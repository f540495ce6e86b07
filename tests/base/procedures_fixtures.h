/*
 * Builds JSON values shaped like the service's replies, some parsed from literal text through j(),
 * the others put together from braces or key by key. Small builders feed larger ones:
 * nodeConstraint() fills the hops of chain(), and the three rule builders combine chain() and
 * route() with service() or destinationFilter() where their rule carries them. Each call returns a
 * fresh value and no state is shared, so a test can erase or overwrite keys in its copy without
 * changing what another test gets.
 */
#pragma once
// Realistic data objects of the service's replies, written out by hand from the wire contract
// (never through our own writers), shared by the reply-reading and the operation tests.

#include <string>
#include <string_view>

#include "shared/json.h"

namespace qvtest::wire {

inline Json j(std::string_view text) {
    return json::parse(text);
}

// Passing Json() keeps the "country" key present with a null value, which is how chain() fills ps1
// and ps2.
inline Json nodeConstraint(Json country) {
    return Json{{"country", country}, {"ip", nullptr}, {"continent", nullptr}};
}

// A whole chain; start_on_boot only when asked.
inline Json chain() {
    return Json{{"pu1", nodeConstraint("DE")},
                {"pu2", nodeConstraint("FR")},
                {"ps1", nodeConstraint(Json())},
                {"ps2", nodeConstraint(Json())},
                {"pr", nodeConstraint("CH")}};
}

inline Json node(const char* address, double lat = 47.37) {
    return Json{{"_id", std::string("n-") + address},
                {"address", address},
                {"masterCompatible", true},
                {"status", {{"active", true}}},
                {"location", {{"country", "CH"}, {"continent", "EU"}, {"lat", lat}, {"lng", 8.54}}},
                {"uptime", 0.25}};
}

// A reachable service, with keys the interface does not know.
inline Json service() {
    return j(R"({"_id":"s1","nickname":"wiki","publicIP":"203.0.113.9","localIP":"10.0.0.8",
                 "status":{"active":true},"tenant":{"name":"acme"},
                 "localURIs":[{"scheme":"https","ip":"10.0.0.8","port":8443,"path":"/w"}],
                 "clientLaunch":{"method":"os","nativeUri":null},
                 "weight":1.0,"x-extra":{"b":2,"a":1}})");
}

// The hops ps1 and ps2 and the service are null rather than left out, so a reader meets keys that
// are present without a value.
inline Json route(std::int64_t id, const char* status = "ROUTE_ACTIVE") {
    return Json{{"id", id},         {"pu1", "10.1.0.1"},  {"pu2", "10.1.0.2"},
                {"ps1", nullptr},   {"ps2", nullptr},     {"pr", "10.1.0.5"},
                {"status", status}, {"service", nullptr}, {"mode", "privacy"}};
}

inline Json destinationFilter() {
    return j(R"({"protocols":{"tcp":true},"addresses":{"list":["198.51.100.0/24"]},
                 "ports":{"list":[443]}})");
}

inline Json platformRule(std::int64_t id) {
    Json r = Json::object();
    r["quorvaneRouteConstraint"] = chain();
    r["dataSource"] = "eth0";
    r["dataSourceFilter"] = "";
    // The offset keeps the two ids apart: platformRule(2) has Id 2 but route id 42, so a reader
    // that mixed them up would show.
    r["Route"] = route(40 + id);
    r["refreshPeriod"] = "1h";
    r["startOnBoot"] = true;
    r["Id"] = id;
    r["filterName"] = "web";
    r["destinationFilters"] = Json::array({destinationFilter()});
    return r;
}

inline Json serviceRule() {
    Json r = Json::object();
    r["quorvaneRouteConstraint"] = chain();
    r["dataSource"] = "";
    r["dataSourceFilter"] = "";
    r["Route"] = route(7);
    r["refreshPeriod"] = "Off";
    r["startOnBoot"] = false;
    r["quorvaneServices"] = service();
    r["tunnelRouteConstraint"] = chain();
    return r;
}

inline Json lumivossRule() {
    Json r = Json::object();
    r["quorvaneRouteConstraint"] = chain();
    r["dataSource"] = "wlan0";
    r["isRoutertrafficEnabled"] = true;
    // This rule keeps its route under "quorvaneRoute", while platformRule() and serviceRule() use
    // "Route".
    r["quorvaneRoute"] = route(9);
    r["startOnBoot"] = false;
    return r;
}

inline Json actionLog() {
    return j(R"({"timestamp":"2024-05-01T10:00:00Z","level":"INFO","action":"ROUTE_STARTED",
                 "route":{"id":3,"name":"web","refresh_period":"Off"},"user":"ada",
                 "status":"SUCCESS","details":null,"changes":null,"impacted_features":null,
                 "error":null,"connection_mode":"access"})");
}

// The entry repeats the outer time span, whose end is 3600000 after its start. The byte counts are
// floating-point, one of them with a fraction (256.5), so a whole-number reader would not do.
inline Json trafficLog() {
    return j(R"({"timestamp_start":1714557600000,"timestamp_end":1714561200000,
                 "route_entries":[{"route_uuid":"u-1","route_id":3,"vantrel":"10.1.0.5",
                   "visited":[{"service":"example.org","count":4}],
                   "consumption":{"down_bytes":1024.0,"up_bytes":256.5},
                   "timestamp_start":1714557600000,"timestamp_end":1714561200000}]})");
}

// The tag also goes into the id: version("2.5.1") has "_id" "v-2.5.1", which lets a test tell the
// two fields apart.
inline Json version(const char* tag) {
    return Json{{"_id", std::string("v-") + tag},
                {"tag", tag},
                {"url", "https://downloads.example/quorvane"},
                {"platform", "linux"},
                {"note", "fixes"},
                {"status", "released"}};
}

inline Json credentials(const char* user) {
    return Json{{"username", user}, {"isAdmin", false}, {"hashedPassword", std::string(64, 'a')}};
}

inline Json sdkConfig() {
    return j(R"({"logLevel":"Debug","sdkNodePort":null,"reconnectCount":5,
                 "isEnableDatetimeLog":true})");
}

} // namespace qvtest::wire
