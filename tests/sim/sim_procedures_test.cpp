// Every procedure of the vocabulary, sent as a raw envelope with the request keys the interface
// writes, gets a reply whose data has the reply keys the interface reads, with plausible values.
#include <functional>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include <QDateTime>

#include "config/config.h"
#include "tests/sim/sim_test_util.h"
#include "tests/support/json_helpers.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_state.h"

using qv::sim::SimEngine;
using qv::sim::SimState;
using qvtest::kAuto;
using qvtest::RawLink;

namespace {

// A route constraint with five hops. The first four are left to the service, and so is the exit
// unless the caller gives a constraint for it.
Json chain(Json exit = kAuto) {
    return Json{{"pu1", kAuto}, {"pu2", kAuto}, {"ps1", kAuto}, {"ps2", kAuto}, {"pr", exit}};
}

// A full rule as the interface sends it, with the exit bound to a country. The Route is empty
// because the rule is not running. The id is written as a number here, while the state keeps its
// rules under the same number as text.
Json platformRule(int id) {
    return Json{{"quorvaneRouteConstraint",
                 chain({{"country", "Japan"}, {"ip", nullptr}, {"continent", nullptr}})},
                {"dataSource", "local_traffic_capture"},
                {"dataSourceFilter", ""},
                {"Route", Json::object()},
                {"refreshPeriod", "Off"},
                {"startOnBoot", false},
                {"Id", id},
                {"filterName", "Rule from the test"},
                {"destinationFilters", Json::array()}};
}

// Takes its service record from the engine's state, so it can be built only once an engine exists;
// both chains are left automatic.
Json serviceRule(const SimState& s) {
    return Json{{"quorvaneRouteConstraint", chain()},
                {"dataSource", ""},
                {"dataSourceFilter", ""},
                {"Route", Json::object()},
                {"refreshPeriod", "Off"},
                {"startOnBoot", false},
                {"quorvaneServices", s.services[0]},
                {"tunnelRouteConstraint", chain()}};
}

// Uses the simulator's own hash, so what a request carries can match what the state holds for the
// same password.
QString hashOf(const char* password) {
    return SimState::hashPassword(QString::fromLatin1(password));
}

// One request and what must be true of its answer. The test applies the scenario, builds the
// request, sends it, compares the keys of the reply, and then runs the row's own check if it has
// one.
struct Row {
    const char* name;
    const char* procedure;
    // Gets the engine and the link because some requests need something first: a record from the
    // state, a changed setting, or the reply to an earlier call.
    std::function<Json(SimEngine&, RawLink&)> request;
    std::vector<const char*> replyKeys;
    // Keys beyond these are allowed (records the service describes in detail).
    bool moreKeysAllowed = false;
    // Sees the engine besides the reply, so a procedure that answers with no data can be judged by
    // what it changed.
    std::function<void(SimEngine&, const Json& data)> check = nullptr;
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// An object without members, for procedures that take no parameters; null would be a different
// request.
Json empty(SimEngine&, RawLink&) {
    return Json::object();
}
// For requests that are known when the table is built. The returned function holds its own copy
// and ignores the engine and the link, so values that depend on either need a function of their
// own.
auto data(Json d) {
    return [d](SimEngine&, RawLink&) { return d; };
}

// Checks the shape of each node, and the spread of the whole list: at least the given number of
// countries, and exactly six continents.
void checkNodes(const Json& d, std::size_t minCountries) {
    // Sets, so that several nodes in one country or continent count once.
    std::set<std::string> countries, continents;
    for (const Json& n : d["list"]) {
        EXPECT_TRUE(n["_id"].is_string());
        EXPECT_TRUE(n["address"].is_string());
        EXPECT_TRUE(n["masterCompatible"].is_boolean());
        EXPECT_TRUE(n["status"]["active"].is_boolean());
        // The coordinates have to be written as reals even when they are whole numbers: 10 would
        // be read as an integer, 10.0 would not.
        EXPECT_TRUE(n["location"]["lat"].is_number_float()) << n.dump();
        EXPECT_TRUE(n["location"]["lng"].is_number_float());
        EXPECT_LE(std::abs(n["location"]["lat"].get<double>()), 90.0);
        EXPECT_LE(std::abs(n["location"]["lng"].get<double>()), 180.0);
        countries.insert(n["location"]["country"].get<std::string>());
        continents.insert(n["location"]["continent"].get<std::string>());
    }
    EXPECT_GE(countries.size(), minCountries);
    EXPECT_EQ(continents.size(), 6u);
}

// A hop may be null, as a tunnel has no exit node, but it must not be an object or a number.
void checkRoute(const Json& r) {
    ASSERT_TRUE(r.is_object());
    EXPECT_TRUE(r["id"].is_number_integer());
    for (const char* hop : {"pu1", "pu2", "ps1", "ps2", "pr"})
        EXPECT_TRUE(r[hop].is_string() || r[hop].is_null());
    EXPECT_TRUE(r["status"].is_string());
}

void checkVersion(const Json& v) {
    for (const char* k : {"_id", "tag", "url", "platform", "note", "status"})
        EXPECT_TRUE(v[k].is_string()) << k;
}

void checkRetry(const Json& d) {
    EXPECT_TRUE(d["autoRetryParams"]["autoRetry"].is_boolean());
    EXPECT_TRUE(d["autoRetryParams"]["killSwitch"].is_boolean());
}

// Shared by the two rows that set both flags, for the platform rules and for the access route.
const Json kRetrySet{{"settingType", "setBoth"},
                     {"autoRetryParams", {{"autoRetry", true}, {"killSwitch", true}}}};

// Each row runs on an engine of its own with "route-active" applied, so rows don't see each
// other's changes and their order doesn't matter. They can count on what that scenario sets up,
// such as a running route with id 1.
std::vector<Row> rows() {
    std::vector<Row> t;
    // --- service, nodes, connection settings, routes
    t.push_back({"service_info",
                 "get_service_info",
                 empty,
                 {"preBootError", "ciCommitSHA"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // The key has to be there even when there is no error; its value is then
                     // null.
                     EXPECT_TRUE(d["preBootError"].is_null());
                     EXPECT_EQ(d["ciCommitSHA"], Config::CI_COMMIT_SHA);
                     // The short form of six characters, checked apart from the comparison with
                     // the configured value.
                     EXPECT_EQ(d["ciCommitSHA"].get<std::string>().size(), 6u);
                 }});
    t.push_back({"exit_nodes",
                 "get_nodes_list",
                 data({{"type", "vantrel"}}),
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) { checkNodes(d, 30); }});
    // Doesn't use checkNodes(), which would ask for all six continents. What matters here is that
    // there are at least six nodes and that each can serve as master.
    t.push_back({"master_nodes",
                 "get_nodes_list",
                 data({{"type", "master"}}),
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) {
                     EXPECT_GE(d["list"].size(), 6u);
                     for (const Json& n : d["list"])
                         EXPECT_TRUE(n["masterCompatible"].get<bool>());
                 }});
    t.push_back({"pu_nodes",
                 "get_nodes_list",
                 data({{"type", "pu"}}),
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) { checkNodes(d, 15); }});
    t.push_back(
        {"countries", "get_nodes_country", empty, {"list"}, false, [](SimEngine&, const Json& d) {
             EXPECT_GE(d["list"].size(), 30u);
         }});
    t.push_back(
        {"conn_settings", "get_connection_settings", empty, {"autoReconnect", "killSwitch"}});
    // The empty key list means that the data must be an empty object, as it does in the other rows
    // that only set something. The effect is then read from the state.
    t.push_back({"set_conn_settings",
                 "do_set_connection_settings",
                 data({{"autoReconnect", false}, {"killSwitch", true}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     EXPECT_FALSE(e.state().autoReconnect);
                     EXPECT_TRUE(e.state().killSwitch);
                 }});
    t.push_back({"sdk_config",
                 "get_sdk_config",
                 empty,
                 {"logLevel", "sdkNodePort", "reconnectCount", "isEnableDatetimeLog"},
                 false,
                 [](SimEngine&, const Json& d) {
                     EXPECT_EQ(d["logLevel"], "Info");
                     EXPECT_TRUE(d["isEnableDatetimeLog"].is_boolean());
                 }});
    // A count that is not set travels as null, and the request must be accepted with it.
    t.push_back(
        {"set_sdk_config",
         "do_set_sdk_config",
         data({{"logLevel", "Debug"},
               {"sdkNodePort", 4443},
               {"reconnectCount", nullptr},
               {"isEnableDatetimeLog", false}}),
         {},
         false,
         [](SimEngine& e, const Json&) { EXPECT_EQ(e.state().sdkConfig["sdkNodePort"], 4443); }});
    // The one route is the scenario's own, already active when the request comes.
    t.push_back(
        {"all_routes", "get_all_routes", empty, {"routes"}, false, [](SimEngine&, const Json& d) {
             ASSERT_EQ(d["routes"].size(), 1u);
             checkRoute(d["routes"][0]);
             EXPECT_EQ(d["routes"][0]["status"], "ROUTE_ACTIVE");
         }});
    t.push_back({"route",
                 "get_route",
                 data({{"routeId", 1}}),
                 {"route"},
                 false,
                 [](SimEngine&, const Json& d) { checkRoute(d["route"]); }});
    // An unknown id is no error: the reply has the key with null in it, and the errorClass stays
    // null too.
    t.push_back({"route_unknown",
                 "get_route",
                 data({{"routeId", 99}}),
                 {"route"},
                 false,
                 [](SimEngine&, const Json& d) { EXPECT_TRUE(d["route"].is_null()); }});
    // The exit is bound by country alone; address and continent are null. The service has to
    // choose a node that fits.
    t.push_back({"start_privacy",
                 "do_route_start",
                 data({{"mode", "privacy"},
                       {"routeConstraint",
                        chain({{"country", "Canada"}, {"ip", nullptr}, {"continent", nullptr}})}}),
                 {"routeId"},
                 false,
                 [](SimEngine& e, const Json& d) {
                     // The lookup gives a pointer, and the assertion below it keeps a missing
                     // route from being dereferenced.
                     const Json* r = e.state().findRoute(d["routeId"].get<std::int64_t>());
                     ASSERT_TRUE(r);
                     // The reply comes before the route is up, so the state still shows it as
                     // starting.
                     EXPECT_EQ((*r)["status"], "PENDING_START");
                     // The route holds only the address of its exit, so the country is found by
                     // looking up the node with that address.
                     const Json* exit = e.state().findNode(toQ((*r)["pr"].get<std::string>()));
                     ASSERT_TRUE(exit);
                     EXPECT_EQ((*exit)["location"]["country"], "Canada");
                 }});
    // The service is taken from the engine when the test runs, as the table is built without an
    // engine.
    t.push_back({"start_tunnel",
                 "do_route_start",
                 [](SimEngine& e, RawLink&) {
                     return Json{{"mode", "tunnel"}, {"service", e.state().services[1]}};
                 },
                 {"routeId"},
                 false,
                 [](SimEngine& e, const Json& d) {
                     const Json* r = e.state().findRoute(d["routeId"].get<std::int64_t>());
                     ASSERT_TRUE(r);
                     EXPECT_EQ((*r)["mode"], "tunnel");
                     EXPECT_EQ((*r)["service"], e.state().services[1]);
                     // a tunnel ends at the service: relays, but no exit node
                     EXPECT_TRUE((*r)["ps1"].is_string());
                     EXPECT_TRUE((*r)["pr"].is_null());
                 }});
    // The second form of starting a tunnel: a whole rule in place of a bare service. Only the
    // reply's key is compared.
    t.push_back(
        {"start_tunnel_rule",
         "do_route_start",
         [](SimEngine& e, RawLink&) {
             return Json{{"mode", "tunnel"}, {"serviceConstraints", serviceRule(e.state())}};
         },
         {"routeId"}});
    t.push_back({"start_from_config",
                 "do_set_user_route_from_config",
                 data({{"multiRouteConstraints", platformRule(1)}}),
                 {"routeId"},
                 false,
                 [](SimEngine& e, const Json& d) {
                     // The rule with Id 1 has to be kept under the text "1" with the new route's
                     // id in it, since that ties the rule to its running route.
                     EXPECT_EQ(e.state().platformRouteConstraints["1"]["Route"]["id"],
                               d["routeId"]);
                 }});
    t.push_back(
        {"stop", "do_route_stop", data({{"routeId", 1}}), {}, false, [](SimEngine& e, const Json&) {
             // A stop is only begun when the reply comes: the route is still in the list, marked
             // as stopping.
             EXPECT_EQ((*e.state().findRoute(1))["status"], "PENDING_STOP");
         }});
    // Shared by both restart rows. The route keeps its id 1 and goes from active back to starting.
    const auto restarting = [](SimEngine& e, const Json&) {
        EXPECT_EQ((*e.state().findRoute(1))["status"], "PENDING_START");
    };
    // The key ends in a capital "ID" for the two restarts, unlike the "routeId" of the other route
    // requests. The spelling is part of the wire format.
    t.push_back({"restart", "restart_route", data({{"routeID", 1}}), {}, false, restarting});
    t.push_back({"restart_service",
                 "restart_service_route",
                 data({{"routeID", 1}}),
                 {},
                 false,
                 restarting});
    t.push_back({"clear_inactive", "clear_inactive_routes", empty, {}});
    t.push_back({"clear_tunnel", "clear_tunnel_route_constraint", empty, {}});
    t.push_back({"stop_vpn", "stop_vpn_tunnel", empty, {}});
    t.push_back({"reconnect_status",
                 "get_auto_reconnect_status",
                 data({{"routeId", 1}}),
                 {"max_attempts", "current_attempt", "time_of_last_attempt", "current_delay_ms"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // A count of attempts has to be an integer, and the time below must parse as
                     // an ISO date with milliseconds.
                     EXPECT_TRUE(d["max_attempts"].is_number_integer());
                     EXPECT_TRUE(
                         QDateTime::fromString(toQ(d["time_of_last_attempt"].get<std::string>()),
                                               Qt::ISODateWithMs)
                             .isValid());
                 }});
    // --- sign-in, accounts, versions
    t.push_back({"login",
                 "do_platform_user_login",
                 data({{"email", "demo@quorvane.example"}, {"password", "demo-password"}}),
                 {"value"},
                 false,
                 [](SimEngine& e, const Json& d) {
                     // the token stays with the service
                     EXPECT_NE(toQ(d["value"].get<std::string>()), *e.state().token);
                 }});
    // An account with a second step gets no value yet. The reply names the pending step by its id
    // and lists the ways to answer it, here one.
    t.push_back({"login_code",
                 "do_platform_user_login",
                 data({{"email", "mfa@quorvane.example"}, {"password", "demo-password"}}),
                 {"value", "mfaId", "mfaTypes"},
                 false,
                 [](SimEngine&, const Json& d) {
                     EXPECT_TRUE(d["value"].is_null());
                     EXPECT_EQ(d["mfaTypes"], Json::array({"totp"}));
                 }});
    // The id of the pending step exists only after a login, so the request first makes that call
    // on the same link and copies the id from its reply.
    t.push_back({"code",
                 "do_platform_user_response_mfa",
                 [](SimEngine&, RawLink& link) {
                     const Json c =
                         link.call("do_platform_user_login", {{"email", "mfa@quorvane.example"},
                                                              {"password", "demo-password"}});
                     return Json{{"mfaId", c["data"]["mfaId"]},
                                 {"mfaType", "totp"},
                                 {"mfaResponse", "123456"}};
                 },
                 {"value"},
                 false,
                 [](SimEngine& e, const Json&) {
                     // The second account is the one signed in, so the code has completed its
                     // login and left its token with the service.
                     EXPECT_EQ(*e.state().token, e.state().accounts[1].token);
                 }});
    t.push_back(
        {"logout", "do_platform_user_logout", empty, {}, false, [](SimEngine& e, const Json&) {
             // The token is optional in the state, and after a logout it must be absent.
             EXPECT_FALSE(e.state().token);
         }});
    t.push_back({"sso",
                 "do_platform_user_sso_login",
                 data({{"email", "sso@quorvane.example"}}),
                 {"ssoSessionId", "type", "redirectUri"},
                 false,
                 [](SimEngine&, const Json& d) {
                     EXPECT_TRUE(QString::fromStdString(d["redirectUri"]).startsWith("https://"));
                 }});
    t.push_back({"sso_token",
                 "do_platform_user_sso_get_token",
                 [](SimEngine& e, RawLink& link) {
                     // Set before the login so that the first poll already gets the value, and one
                     // request is enough for the row.
                     e.state().ssoPollsBeforeToken = 0;
                     const Json s = link.call("do_platform_user_sso_login",
                                              {{"email", "sso@quorvane.example"}});
                     // The id comes back as "ssoSessionId" but is sent as "sessionID"; the two
                     // names have to be kept apart.
                     return Json{{"sessionID", s["data"]["ssoSessionId"]}};
                 },
                 {"value"}});
    t.push_back({"set_token",
                 "set_token",
                 [](SimEngine& e, RawLink&) {
                     // Sends the device's own token, so the state has to recognise the session as
                     // a device's afterwards.
                     return Json{{"token", toStd(e.state().device.token)}};
                 },
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_TRUE(e.state().isDeviceToken()); }});
    t.push_back({"get_token", "get_token", empty, {"token"}, false, [](SimEngine&, const Json& d) {
                     // Only the prefix is compared, so the row doesn't depend on which account is
                     // signed in.
                     EXPECT_TRUE(
                         QString::fromStdString(d["token"]).startsWith(Config::USER_TOKEN_PREFIX));
                 }});
    t.push_back(
        {"verify", "do_verify_user_token", empty, {"result"}, false, [](SimEngine&, const Json& d) {
             EXPECT_EQ(d["result"], true);
         }});
    t.push_back({"signup", "do_platform_user_signup", empty, {}});
    // The user record is longer than the keys listed here, so further ones are allowed.
    t.push_back({"user", "get_platform_user_info", empty, {"_id", "name", "email"}, true});
    t.push_back({"device",
                 "get_device_current",
                 [](SimEngine& e, RawLink&) {
                     // The scenario's token is replaced by the device's before the request, so
                     // that the call is made as a device.
                     e.state().token = e.state().device.token;
                     return Json::object();
                 },
                 {"deviceInfo"},
                 false,
                 [](SimEngine&, const Json& d) {
                     for (const char* k : {"_id", "name", "tenant"})
                         EXPECT_TRUE(d["deviceInfo"][k].is_string());
                 }});
    t.push_back({"services",
                 "get_user_services_accesses",
                 empty,
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) {
                     ASSERT_GE(d["list"].size(), 5u);
                     // The list has to offer both kinds a page must cope with: a service opened by
                     // a native client, and one without local URIs. One of each is enough.
                     bool nativeClient = false, withoutUris = false;
                     for (const Json& s : d["list"]) {
                         for (const char* k : {"_id", "nickname", "publicIP", "localIP"})
                             EXPECT_TRUE(s[k].is_string());
                         EXPECT_TRUE(s["status"]["active"].is_boolean());
                         EXPECT_TRUE(s["tenant"]["name"].is_string());
                         // Asked before reading, because the key may be missing altogether. When
                         // it is there, the list must have an entry, whose address is read next.
                         if (s.contains("localURIs")) {
                             ASSERT_FALSE(s["localURIs"].empty());
                             EXPECT_TRUE(s["localURIs"][0]["ip"].is_string());
                         } else {
                             withoutUris = true;
                         }
                         // The defaults let a service without launch settings count as not native.
                         // The result is gathered over the loop, so a later service can't undo an
                         // earlier match.
                         nativeClient |=
                             s.value("clientLaunch", Json::object()).value("method", "") == "os";
                     }
                     EXPECT_TRUE(nativeClient);
                     EXPECT_TRUE(withoutUris);
                 }});
    t.push_back({"releases",
                 "get_release_version_info",
                 empty,
                 {"latest", "current", "future", "eol"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // Exactly one release is the latest, and its tag is the running version, so
                     // nothing asks for an upgrade in this scenario.
                     ASSERT_EQ(d["latest"].size(), 1u);
                     checkVersion(d["latest"][0]);
                     EXPECT_EQ(d["latest"][0]["tag"], Config::APP_VERSION);
                 }});
    // The version's fields lie directly in the data here and in the next row, not in a list as in
    // the releases.
    t.push_back({"latest",
                 "get_latest_version",
                 empty,
                 {"_id", "tag", "url", "platform", "note", "status"}});
    t.push_back({"platform_latest",
                 "get_platform_latest_version",
                 empty,
                 {"_id", "tag", "url", "platform", "note", "status"}});
    t.push_back({"web_users",
                 "get_all_auth_user",
                 empty,
                 {"credentialsList"},
                 false,
                 [](SimEngine&, const Json& d) {
                     ASSERT_GE(d["credentialsList"].size(), 2u);
                     for (const Json& u : d["credentialsList"])
                         EXPECT_EQ(u["hashedPassword"].get<std::string>().size(), 64u);
                 }});
    t.push_back({"web_current", "get_current_auth_user", empty, {"credentials"}});
    // The fixture has two users: adding one makes three, and the delete row below leaves one.
    t.push_back({"web_add",
                 "add_auth_user",
                 data({{"user",
                        {{"username", "auditor"},
                         {"isAdmin", false},
                         {"hashedPassword", toStd(hashOf("auditor-password"))}}}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_EQ(e.state().webUsers.size(), 3u); }});
    t.push_back({"web_password",
                 "change_current_auth_user_password",
                 data({{"username", "admin"},
                       {"oldPasswordHash", toStd(hashOf("admin-password-1"))},
                       {"newPasswordHash", toStd(hashOf("a-new-password-2"))}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     // The first user must now hold the new hash, so an acknowledged change that
                     // stored nothing would fail here.
                     EXPECT_EQ(e.state().webUsers[0]["hashedPassword"],
                               toStd(hashOf("a-new-password-2")));
                 }});
    t.push_back({"web_delete",
                 "delete_auth_user",
                 data({{"username", "operator"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_EQ(e.state().webUsers.size(), 1u); }});
    // --- settings, logs, gateway
    t.push_back({"restart_the_service", "do_restart_service", empty, {}});
    t.push_back({"max_reconnect", "get_max_auto_reconnection", empty, {"maxAutoReconnect"}});
    t.push_back({"set_max_reconnect", "set_max_auto_reconnection", empty, {}});
    t.push_back({"enable_log", "do_enable_log", empty, {}});
    // Even a shutdown is answered first, with empty data like the other plain commands.
    t.push_back({"shutdown", "shutdown", empty, {}});
    t.push_back({"dns", "get_dns_server", empty, {"dnsServer"}});
    t.push_back({"set_dns",
                 "set_dns_server",
                 data({{"dnsServer", "10.0.0.53"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_EQ(e.state().dnsServer, "10.0.0.53"); }});
    t.push_back({"private_dns", "get_private_dns_enabled", empty, {"isPrivateDNSEnabled"}});
    // The request's value goes to a flag of its own, apart from the switch for IPv6 itself in the
    // next row.
    t.push_back({"ipv6_manual",
                 "set_ipv6_manual_mode",
                 data({{"ipv6ManualModeEnabled", true}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_TRUE(e.state().ipv6ManualMode); }});
    t.push_back({"ipv6",
                 "set_ipv6",
                 data({{"ipv6Enabled", false}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_FALSE(e.state().ipv6Enabled); }});
    t.push_back({"refresh", "get_node_refresh_period", empty, {"refreshPeriod"}});
    t.push_back({"set_refresh",
                 "set_node_refresh_period",
                 data({{"refreshPeriod", "5m"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) { EXPECT_EQ(e.state().refreshPeriod, "5m"); }});
    t.push_back(
        {"log", "get_log", empty, {"content", "platform"}, false, [](SimEngine& e, const Json& d) {
             // The log's length is set in the state, and the content must have exactly that many
             // bytes. The cast makes both sides signed for the comparison.
             EXPECT_EQ(static_cast<qsizetype>(d["content"].get<std::string>().size()),
                       e.state().serviceLogSize);
         }});
    t.push_back({"action_log",
                 "get_action_log",
                 empty,
                 {"actionLogs"},
                 false,
                 [](SimEngine&, const Json& d) {
                     static const std::set<std::string> actions = {
                         "ROUTE_CREATED", "ROUTE_DELETED",      "ROUTE_EDITED",
                         "ROUTE_STARTED", "ROUTE_CONNECTED",    "ROUTE_STOPPED",
                         "ROUTE_FAILED",  "ROUTE_RECONNECTING", "ROUTE_REFRESHING"};
                     // The dates are gathered to see that the log reaches over several days:
                     // entries of a single day would leave one element where four are needed.
                     std::set<QDate> days;
                     for (const Json& a : d["actionLogs"]) {
                         EXPECT_TRUE(actions.count(a["action"].get<std::string>()));
                         EXPECT_TRUE(a["route"].is_object());
                         const QDateTime at = QDateTime::fromString(
                             toQ(a["timestamp"].get<std::string>()), Qt::ISODateWithMs);
                         // Stops at a time that can't be parsed, before its date is counted.
                         ASSERT_TRUE(at.isValid());
                         days.insert(at.date());
                     }
                     EXPECT_GE(days.size(), 4u);
                 }});
    t.push_back({"action_path", "get_action_log_file_path", empty, {"actionLogFilePath"}});
    t.push_back({"set_action_path",
                 "set_action_log_file_path",
                 data({{"actionLogFilePath", "/tmp/qv-actions"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     EXPECT_EQ(e.state().actionLogFilePath, "/tmp/qv-actions");
                 }});
    t.push_back({"traffic_folder", "get_traffic_logs_folder", empty, {"trafficLogFolder"}});
    t.push_back({"set_traffic_folder",
                 "set_traffic_logs_folder",
                 data({{"trafficLogFolder", "/tmp/qv-traffic"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     EXPECT_EQ(e.state().trafficLogFolder, "/tmp/qv-traffic");
                 }});
    t.push_back({"enable_traffic", "enable_traffic_logs", empty, {}});
    t.push_back({"disable_traffic", "disable_traffic_logs", empty, {}});
    t.push_back({"traffic",
                 "get_traffic_logs",
                 [](SimEngine&, RawLink&) {
                     // Read when the request is made, so that the window ends at the test's
                     // present time. It reaches back 48 hours, or 172,800,000 ms.
                     const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
                     return Json{{"timestampStart", now - 48 * 3600000LL}, {"timestampEnd", now}};
                 },
                 {"trafficLogs"},
                 false,
                 [](SimEngine&, const Json& d) {
                     const Json& logs = d["trafficLogs"];
                     // The minimum also keeps the loop below from passing on an empty log.
                     ASSERT_GE(logs["route_entries"].size(), 20u);
                     for (const Json& e : logs["route_entries"]) {
                         EXPECT_TRUE(e["consumption"]["down_bytes"].is_number_float());
                         EXPECT_TRUE(e["consumption"]["up_bytes"].is_number_float());
                         EXPECT_TRUE(e["route_id"].is_number_integer());
                         // Compared with the window in the reply itself: an entry may touch its
                         // ends but not reach over them.
                         EXPECT_GE(e["timestamp_start"], logs["timestamp_start"]);
                         EXPECT_LE(e["timestamp_end"], logs["timestamp_end"]);
                     }
                 }});
    t.push_back(
        {"data_sources", "get_data_source", empty, {"list"}, false, [](SimEngine&, const Json& d) {
             EXPECT_TRUE(std::find(d["list"].begin(), d["list"].end(), "local_traffic_capture") !=
                         d["list"].end());
         }});
    // The number of sources is sent beside the list and has to agree with it, here two and two.
    t.push_back({"gateway_start",
                 "do_lumivoss_mode_start_with_dataSources",
                 data({{"dataSourceCount", 2},
                       {"datasources", {"network_interface_eth0", "local_traffic_capture"}}}),
                 {"startResponse"},
                 false,
                 [](SimEngine&, const Json& d) { EXPECT_EQ(d["startResponse"], true); }});
    // The start without a list of sources has to answer with the same key as the one above.
    t.push_back({"gateway_start_old", "do_lumivoss_mode_start", empty, {"startResponse"}});
    t.push_back({"gateway_stop", "do_lumivoss_mode_stop", empty, {"lumivossStopResponse"}});
    // --- rules, mode, retry flags, destination filters
    t.push_back({"access_rule",
                 "get_access_route_constraint",
                 empty,
                 {"routeConstraint"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // This rule writes the key with underscores, while the other rules use
                     // "startOnBoot".
                     EXPECT_TRUE(d["routeConstraint"].contains("start_on_boot"));
                 }});
    t.push_back({"set_access_rule",
                 "do_set_access_route_constraint",
                 [](SimEngine&, RawLink&) {
                     Json c = chain();
                     c["start_on_boot"] = true;
                     return Json{{"routeConstraint", c}, {"command", "add"}};
                 },
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     // The constraint is optional in the state and is read as present, so the row
                     // also relies on the request having set it.
                     EXPECT_EQ((*e.state().accessRouteConstraint)["start_on_boot"], true);
                 }});
    t.push_back({"service_rules",
                 "get_ap_service_route_constraint",
                 empty,
                 {"apServiceRouteConstraint"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // At least one rule, as otherwise the loop below would check nothing.
                     ASSERT_GE(d["apServiceRouteConstraint"].size(), 1u);
                     for (const auto& [key, rule] : d["apServiceRouteConstraint"].items())
                         EXPECT_TRUE(rule["quorvaneServices"].is_object()) << key;
                 }});
    t.push_back({"set_service_rule",
                 "do_set_ap_service_route_constraint",
                 [](SimEngine& e, RawLink&) {
                     Json rule = serviceRule(e.state());
                     rule["startOnBoot"] = true; // unlike the stored rule
                     // The rule goes under the id of the service it holds, and the check below
                     // looks for it by that id.
                     return Json{{"apServiceRouteConstraint", rule},
                                 {"key", e.state().services[0]["_id"]},
                                 {"command", "add"}};
                 },
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     const std::string key = e.state().services[0]["_id"].get<std::string>();
                     ASSERT_TRUE(e.state().apServiceRouteConstraints.contains(key));
                     const Json& stored = e.state().apServiceRouteConstraints[key];
                     EXPECT_EQ(stored["startOnBoot"], true);
                     EXPECT_EQ(stored["quorvaneServices"], e.state().services[0]);
                 }});
    t.push_back({"platform_rules",
                 "get_platform_route_constraint",
                 empty,
                 {"platformRouteConstraint"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // Object keys are text in JSON, so the number in the rule is turned into
                     // text: the rule with Id 1 has to lie under "1".
                     for (const auto& [key, rule] : d["platformRouteConstraint"].items())
                         EXPECT_EQ(key, std::to_string(rule["Id"].get<int>()));
                 }});
    t.push_back(
        {"modify_platform_rule",
         "do_set_platform_route_constraint",
         data({{"key", 3}, {"platformrouteConstraint", platformRule(3)}, {"command", "modify"}}),
         {},
         false,
         [](SimEngine& e, const Json&) {
             // The request gives the key as the number 3, and the state has to hold the rule under
             // the text "3".
             EXPECT_TRUE(e.state().platformRouteConstraints.contains("3"));
         }});
    // A delete needs only the key and the command; no rule is sent with it.
    t.push_back({"delete_platform_rule",
                 "do_set_platform_route_constraint",
                 data({{"key", 1}, {"command", "delete"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     EXPECT_FALSE(e.state().platformRouteConstraints.contains("1"));
                 }});
    t.push_back({"gateway_rule",
                 "get_lumivoss_route_constraint",
                 empty,
                 {"lumivossRouteConstraint"},
                 false,
                 [](SimEngine&, const Json& d) {
                     EXPECT_TRUE(
                         d["lumivossRouteConstraint"]["isRoutertrafficEnabled"].is_boolean());
                 }});
    t.push_back({"set_gateway_rule",
                 "do_set_lumivoss_route_constraint",
                 data({{"lumivossRouteConstraint",
                        {{"quorvaneRouteConstraint", chain()},
                         {"dataSource", "network_interface_wlp2s0"},
                         {"isRoutertrafficEnabled", true},
                         {"quorvaneRoute", nullptr},
                         {"startOnBoot", false}}},
                       {"command", "add"}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     // Checked first, as the lines below dereference the optional rule.
                     ASSERT_TRUE(e.state().lumivossRouteConstraint);
                     EXPECT_EQ((*e.state().lumivossRouteConstraint)["dataSource"],
                               "network_interface_wlp2s0");
                     EXPECT_EQ((*e.state().lumivossRouteConstraint)["isRoutertrafficEnabled"],
                               true);
                 }});
    t.push_back(
        {"save_mode",
         "save_application_mode",
         data({{"applicationMode", "lumivoss"}}),
         {},
         false,
         [](SimEngine& e, const Json&) { EXPECT_EQ(*e.state().applicationMode, "lumivoss"); }});
    // The value comes from the scenario, whose active route is an access route.
    t.push_back(
        {"mode",
         "get_application_mode",
         empty,
         {"applicationMode"},
         false,
         [](SimEngine&, const Json& d) { EXPECT_EQ(d["applicationMode"], "pellatineAccess"); }});
    t.push_back({"set_retry",
                 "set_auto_retry_params",
                 data(kRetrySet),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     // "setBoth" takes over both flags from the request; this looks at the second
                     // of them.
                     EXPECT_EQ(e.state().platformRetry["killSwitch"], true);
                 }});
    t.push_back({"retry",
                 "get_auto_retry_params",
                 empty,
                 {"autoRetryParams"},
                 false,
                 [](SimEngine&, const Json& d) { checkRetry(d); }});
    t.push_back({"set_service_retry",
                 "set_ap_service_auto_retry_params",
                 data({{"settingType", "killSwitchOnly"},
                       {"autoRetryParams", {{"autoRetry", true}, {"killSwitch", true}}}}),
                 {},
                 false,
                 [](SimEngine& e, const Json&) {
                     // The setting type decides which flags count. The request says true for both,
                     // but with "killSwitchOnly" just the kill switch is taken over, so autoRetry
                     // stays false.
                     EXPECT_EQ(e.state().apServiceRetry,
                               Json({{"autoRetry", false}, {"killSwitch", true}}));
                 }});
    t.push_back({"service_retry",
                 "get_ap_service_auto_retry_params",
                 empty,
                 {"autoRetryParams"},
                 false,
                 [](SimEngine&, const Json& d) { checkRetry(d); }});
    t.push_back(
        {"set_access_retry",
         "set_pel_access_auto_retry",
         data(kRetrySet),
         {},
         false,
         [](SimEngine& e, const Json&) {
             EXPECT_EQ(e.state().pelAccessRetry, Json({{"autoRetry", true}, {"killSwitch", true}}));
         }});
    t.push_back({"access_retry",
                 "get_pel_access_auto_retry",
                 empty,
                 {"autoRetryParams"},
                 false,
                 [](SimEngine&, const Json& d) { checkRetry(d); }});
    // A filter is text in three parts divided by semicolons: protocols, addresses and ports. In
    // "tcp;any;!80" these are "tcp", "any" and "!80". The number of filters is sent beside the
    // list.
    t.push_back({"parse_filters",
                 "get_parse_dest_filter",
                 data({{"destination_filters_size", 2},
                       {"destination_filters",
                        {"tcp;any;!80", "udp;10.0.0.1-10.0.0.9,!10.0.0.5;53,2000-2050"}}}),
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // One result for each filter sent, so none may be dropped or merged.
                     ASSERT_EQ(d["list"].size(), 2u);
                     for (const Json& f : d["list"])
                         for (const char* k : {"protocols", "addresses", "ports"})
                             EXPECT_TRUE(f[k].is_object());
                 }});
    t.push_back({"serialise_filters",
                 "do_serialise_dest_filter",
                 [](SimEngine&, RawLink& link) {
                     // Gets the parsed form from the simulator rather than writing it out, so the
                     // row tests both directions together.
                     const Json parsed =
                         link.call("get_parse_dest_filter",
                                   {{"destination_filters_size", 2},
                                    {"destination_filters",
                                     {"tcp;any;!80", "udp;10.0.0.1-10.0.0.9,!10.0.0.5;53"}}});
                     // The parsed list is sent back under the name "protocols", although each
                     // entry also has addresses and ports.
                     return Json{{"protocols", parsed["data"]["list"]}};
                 },
                 {"list"},
                 false,
                 [](SimEngine&, const Json& d) {
                     // The round trip has to give back the same texts in the same order, with the
                     // ranges and exclusions unchanged.
                     EXPECT_EQ(d["list"],
                               Json::array({"tcp;any;!80", "udp;10.0.0.1-10.0.0.9,!10.0.0.5;53"}));
                 }});
    return t;
}

class ProcedureTable : public ::testing::TestWithParam<Row> {};

// Tests the envelope first, then the exact set of keys, then the values. The assertions end the
// test where the later steps would read something that isn't there.
TEST_P(ProcedureTable, AnswersWithThePartsReplyKeys) {
    const Row& row = GetParam();
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    ASSERT_TRUE(qv::sim::applyScenario(engine, QStringLiteral("route-active")));
    RawLink link(engine);
    // Built before the request is sent, because building it may change the state or make calls of
    // its own on the link.
    const Json request = row.request(engine, link);
    const QString id = link.send(QString::fromLatin1(row.procedure), request);
    // Found by the request's id, as the link may also hold replies to calls the row made while
    // building the request.
    const Json reply = link.replyTo(id);
    ASSERT_TRUE(reply.is_object()) << "no reply";
    EXPECT_EQ(reply["type"], "procedure");
    // With an error the data would mean nothing, so the whole reply is printed and the test ends.
    ASSERT_TRUE(reply["errorClass"].is_null()) << reply.dump();
    const Json& d = reply["data"];
    // Data must be an object even when a procedure has nothing to tell.
    ASSERT_TRUE(d.is_object());
    for (const char* key : row.replyKeys) {
        EXPECT_TRUE(d.contains(key)) << "missing " << key << " in " << d.dump().substr(0, 400);
    }
    // All listed keys are there by now, so an equal count means that there are no others. This is
    // also what makes an empty list of keys demand empty data.
    if (!row.moreKeysAllowed) {
        EXPECT_EQ(d.size(), row.replyKeys.size()) << d.dump().substr(0, 400);
    }
    // Left out by rows for which the keys say enough.
    if (row.check)
        row.check(engine, d);
}

INSTANTIATE_TEST_SUITE_P(Sim, ProcedureTable, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards the table itself: a procedure added to the simulator fails here until it has a row.
TEST(ProcedureTable, CoversEveryProcedureOfTheVocabulary) {
    // A set, because several rows may use one procedure, as the three kinds of do_route_start do.
    std::set<QString> covered;
    for (const Row& r : rows())
        covered.insert(QString::fromLatin1(r.procedure));
    EXPECT_EQ(SimEngine::procedureNames().size(), 81);
    EXPECT_EQ(SimEngine::sentProcedureNames().size(), 65);
    for (const QString& name : SimEngine::procedureNames())
        EXPECT_TRUE(covered.count(name)) << name.toStdString();
    // Together with the loop this works in the other direction too: a row with a name outside the
    // vocabulary would make the set larger than 81.
    EXPECT_EQ(covered.size(), 81u);
}

// A list read from the state as it is written must make the same line as an envelope holding
// a copy: the same escapes, numbers and replaced bytes.
TEST(ProcedureTable, ALongListIsWrittenAsItsEnvelopeWouldBe) {
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    ASSERT_TRUE(qv::sim::applyScenario(engine, QStringLiteral("signed-in")));
    // Refers to the engine's own list, so the odd values below are what the reply is written from.
    Json& services = engine.state().services;
    // Mixes a two-byte character, a quote, a backslash, a tab, a control character and a byte that
    // is never valid in UTF-8, so each way of writing text is used.
    services[0]["nickname"] = "W\u00fcki \"quoted\" \\ \t\x01 \xff end";
    // A whole number held as a real has to keep its form as a real on the wire.
    services[0]["weight"] = 45.0;
    // The largest unsigned value, 18446744073709551615, would come out wrong if it went through a
    // signed integer or a double.
    services[0]["big"] = std::numeric_limits<std::uint64_t>::max();
    // Empty containers, null and a negative number inside an array, where a writer could slip on
    // commas or brackets.
    services[1]["tags"] = Json::array({Json::object(), Json::array(), nullptr, -3, "\u20ac"});
    // Covers a negative zero, a fraction without an exact binary form, exponents of both signs,
    // and a whole value.
    services[1]["reals"] = Json::array({-0.0, 0.1, 1e300, -2.5e-7, 1024.0});
    // Keys need escaping just as values do: this one has quotes and a line break, which would
    // split the line if it were written raw.
    services[1]["a \"key\"\n"] = {{"\u00e9", Json::array({Json::array({false, true})})}};
    // The smallest signed integer has no positive counterpart, so a writer that negates it first
    // would overflow.
    services[1]["limits"] = Json::array({std::numeric_limits<std::int64_t>::min(), 0, "\x7f", ""});
    RawLink link(engine);
    const QString id = link.send(QStringLiteral("get_user_services_accesses"), Json::object());
    // Makes sure that the line compared below is the reply, and that it wasn't split.
    ASSERT_EQ(link.lines.size(), 1u);
    // The plain way to make the same reply: the list is copied into an envelope and written in one
    // go.
    const Json envelope{{"reqId", toStd(id)},
                        {"type", "procedure"},
                        {"data", {{"list", services}}},
                        {"errorClass", nullptr}};
    // Compared as text, not as parsed JSON, because parsing would hide differences in escapes and
    // number formats.
    EXPECT_EQ(link.lines[0], toQ(json::dump(envelope)));
}

} // namespace
