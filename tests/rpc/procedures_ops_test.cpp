// Every operation of RPCClient that reaches the service, through the real request path and an
// in-process transport: the line it sends, what it makes of a realistic reply, and the decode
// error of a reply of the wrong shape. Then the operations with logic of their own.

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/rpc_client/rpc_client.h"
#include "config/config.h"
#include "procedures/procedures.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "tests/base/procedures_fixtures.h"
#include "tests/rpc/fake_transport.h"
#include "tests/support/link_openers.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;
using namespace qvtest::wire;
using P = RPCProcedureName;

namespace {

// What an operation returned, as JSON, so that one table can hold every result type.
template <class T>
concept Writable = requires(const T& v) {
    { v.toJson() } -> std::convertible_to<Json>;
};

// These overloads turn a result into JSON, so that one comparison serves the whole table. Plain
// functions take the named types, the constrained template takes records with a toJson(), and the
// container templates call back into the set for what they hold.
Json form(bool v) {
    return v;
}
// The value stays a JSON number, so a count of 5 would not pass for the text "5" when the dumps
// are compared.
Json form(std::int64_t v) {
    return v;
}
Json form(const QString& v) {
    return json::fromQ(v);
}
Json form(const QStringList& v) {
    return json::fromTexts(v);
}
// A mode is compared by its enum name, the spelling used on the wire: the row for
// getApplicationMode expects "lumivoss".
Json form(ApplicationMode v) {
    return std::string(enumName(v));
}
// The getServiceInfo row expects a null preBootError to stay null here and not turn into empty
// text.
Json form(const ServiceInfo& v) {
    return Json{{"preBootError", json::fromQ(v.preBootError)},
                {"ciCommitSHA", form(v.ciCommitSHA)}};
}
Json form(const ServiceLog& v) {
    return Json{{"content", form(v.content)}, {"platform", form(v.platform)}};
}
// The container templates are declared ahead because they nest in one another, as in a list of
// pairs whose second part is a list. A template body finds by ordinary lookup just what was
// declared before it, and these functions sit in an unnamed namespace that lookup by argument type
// does not search.
template <class T> Json form(const std::optional<T>& v);
template <class K, class V> Json form(const std::pair<K, V>& v);
template <class T> Json form(const std::vector<T>& v);

// The constraint removes this template from the choice for types without a toJson(), which leaves
// containers to their own overloads.
template <Writable T> Json form(const T& v) {
    return v.toJson();
}
// An empty optional becomes JSON null, which is how the "getRoute none" row tells a missing route
// from a found one.
template <class T> Json form(const std::optional<T>& v) {
    return v ? form(*v) : Json();
}
// A pair becomes an array of two, such as ["wiki", {...}] or [2, {...}], so both the order of a
// keyed list and the type of its keys count in the comparison.
template <class K, class V> Json form(const std::pair<K, V>& v) {
    return Json::array({form(v.first), form(v.second)});
}
template <class T> Json form(const std::vector<T>& v) {
    // Starting from an array and not from a default Json makes an empty list come out as [] and
    // not as null. The getPuNodes row depends on this.
    Json list = Json::array();
    for (const auto& item : v)
        list.push_back(form(item));
    return list;
}

// String literals in a brace list inside a coroutine trip the compiler; build the list outside.
template <class... T> QStringList texts(const T*... items) {
    return QStringList{QString::fromUtf8(items)...};
}

// The record is read from the same fixture that the serialiseDestinationFilters row expects in the
// data sent, so the row checks reading and writing together.
DestinationFilterList oneFilter() {
    return {QuorvanePlatformDestinationConstraints::fromJson(destinationFilter())};
}

// Built outside the coroutines: braced temporaries with destructors inside a co_await trip g++ 12.
PSetPlatformRoutesRequest modifyRule2() {
    // The modify row expects this rule to be sent complete, as platformRule(2) gives it. The row
    // for startPrivacyRouteFromConfig, whose rule is read without the second argument, expects the
    // form without a route.
    return ModifyPlatformRouteRequest{
        .key = 2,
        .platformrouteConstraint =
            QuorvanePlatformRouteConstraint::fromJson(platformRule(2), true)};
}
// Just the key is given here, yet the row expects "command":"delete" beside it: the command
// follows from which of the request types is used.
PSetPlatformRoutesRequest deleteRule2() {
    return DeletePlatformRouteRequest{.key = 2};
}

using Operation = std::function<QCoro::Task<Json>(RPCClient&)>;

// OP(getRoute(7)) becomes a coroutine that awaits c.getRoute(7) and returns its result as JSON.
// The arguments are built inside the body, so each run makes fresh ones, which matters because a
// row is run twice. The lambda captures nothing and takes the client by reference, so the client
// must outlive the task.
#define OP(...) [](RPCClient& c) -> QCoro::Task<Json> { co_return form(co_await c.__VA_ARGS__); }
// An awaited call without a result has nothing to pass to form(), so the coroutine returns "done"
// to show that the call came back without an error.
#define VOID_OP(...)                                                                               \
    [](RPCClient& c) -> QCoro::Task<Json> {                                                        \
        co_await c.__VA_ARGS__;                                                                    \
        co_return Json("done");                                                                    \
    }

// One row drives two calls of the same operation. The first gets reply and must give result, and
// the second gets badReply and must fail with an error that contains mention. The data sent is
// checked on the first call.
struct OpCase {
    const char* name;
    Operation run;
    P procedure;
    Json request;        // the data sent, key for key and in order
    Json reply;          // a realistic reply
    Json result;         // what the operation makes of it
    Json badReply;       // a reply of the wrong shape
    const char* mention; // what its decode error names
};

// This is what a VOID_OP returns, so it is the expected result of the operations that only
// acknowledge.
const Json kDone = "done";
// As a request this means no arguments, and as a good reply an acknowledgement. As a bad reply it
// stands for an answer that lacks the key the operation reads.
const Json kEmpty = Json::object();
// As a bad reply this checks that even an operation without a result insists on an object: the
// rows expect the error to name "data". As a result it stands for no route.
const Json kNull = Json();

// A route rule of the platform services, written without its route.
Json serviceRuleWithoutRoute() {
    // The expected form of serviceRule() once its route has been dropped, with the refresh period
    // at "Off" and the start on boot at false. It serves both directions:
    // startTunnelRouteWithConstraints must send it, and getAPServiceRoute must return it.
    Json r = serviceRule();
    r["Route"] = Json::object();
    r["refreshPeriod"] = "Off";
    r["startOnBoot"] = false;
    return r;
}

// The counterpart for platform rules, sent by startPrivacyRouteFromConfig and returned by
// getPlatformRoute. The id is passed on because one row holds the rules 2 and 10 side by side.
Json platformRuleWithoutRoute(std::int64_t id) {
    Json r = platformRule(id);
    r["Route"] = Json::object();
    r["refreshPeriod"] = "Off";
    r["startOnBoot"] = false;
    return r;
}

// Rows for startPrivacyRoute and getAccessRoute put this chain in and expect plain chain() to come
// out, while setAccessRoute must send it with the flag as set here.
Json chainStartingOnBoot() {
    Json c = chain();
    c["start_on_boot"] = true;
    return c;
}

// The expected form of a release, spelled out by hand and not run through the record's own writer,
// so a key that the writer added, dropped or moved would show as a difference. For the tag "2.5.0"
// the id is "v-2.5.0".
Json versionForm(const char* tag) {
    return Json{{"tag", tag},
                {"url", "https://downloads.example/quorvane"},
                {"platform", "linux"},
                {"note", "fixes"},
                {"id", std::string("v-") + tag},
                {"status", "released"}};
}

// The digest is 3 + 61 = 64 hex characters. It does not contain the word SECRET that marks the
// other confidential values, so the log check searches for it separately.
const std::string kHash = "5ec" + std::string(61, 'e'); // a web-mode digest

Json user() {
    return j(R"({"_id":"u1","name":"Ada","email":"ada@example.org","roles":["admin"]})");
}

// The same object is sent by addAuthUser and comes back from getAllAuthUser, so the digest travels
// in both directions.
Json secretCredentials() {
    return Json{{"username", "ops"}, {"isAdmin", true}, {"hashedPassword", kHash}};
}

// Read a row as one exchange: getRoute(7) sends {"routeId":7}, is answered with the route under
// the key "route" and returns the bare route. Given the text "x" in that place it must fail with
// an error naming "route". Confidential arguments and replies contain the word SECRET, so a single
// search of the log covers them.
std::vector<OpCase> operations() {
    // The reply leaves out killSwitch, and the result below expects it to read as false. The three
    // getters for retry flags share this pair.
    const Json retryReply = j(R"({"autoRetryParams":{"autoRetry":true}})");
    const Json retryResult = j(R"({"autoRetry":true,"killSwitch":false})");
    // The flag is text here and not a boolean. The other two getters use a missing object and an
    // array, so each of them is refused for a different reason.
    const Json retryBad = j(R"({"autoRetryParams":{"autoRetry":"yes"}})");
    // In several rows the result is not simply the reply. A null time_of_last_attempt reads as the
    // text "null", and a null traffic folder as empty text. Sign-in by code or SSO returns a fixed
    // text in place of the token. The releases come as four groups in a fixed order, with a
    // missing or null one empty. The platform rules' keys "2" and "10" become numbers. In the
    // other direction, setDnsServers is given two servers and sends the first.
    return {
        // service, nodes, connection settings, routes
        {"getServiceInfo", OP(getServiceInfo()), P::get_service_info, kEmpty,
         j(R"({"preBootError":null,"ciCommitSHA":"a1b2c3"})"),
         j(R"({"preBootError":null,"ciCommitSHA":"a1b2c3"})"), j(R"({"ciCommitSHA":5})"),
         "ciCommitSHA"},
        {"getVantrelNodes", OP(getVantrelNodes()), P::get_nodes_list, j(R"({"type":"vantrel"})"),
         Json{{"list", {node("10.1.0.1"), node("10.1.0.2")}}},
         Json::array({node("10.1.0.1"), node("10.1.0.2")}), Json{{"list", {node("10.1.0.1"), 5}}},
         "list[1]"},
        {"getMasterNodes", OP(getMasterNodes()), P::get_nodes_list, j(R"({"type":"master"})"),
         Json{{"list", {node("10.2.0.1")}}}, Json::array({node("10.2.0.1")}), kEmpty, "list"},
        {"getPuNodes", OP(getPuNodes()), P::get_nodes_list, j(R"({"type":"pu"})"),
         j(R"({"list":[]})"), Json::array(), j(R"({"list":{}})"), "list"},
        {"setConnectionSettings",
         VOID_OP(setConnectionSettings(QuorvaneSDKConnSettings{.autoReconnect = true})),
         P::do_set_connection_settings, j(R"({"autoReconnect":true,"killSwitch":false})"), kEmpty,
         kDone, kNull, "data"},
        {"getAllRoutes", OP(getAllRoutes()), P::get_all_routes, kEmpty,
         Json{{"routes", {route(1), route(2, "PENDING_STOP")}}},
         Json::array({route(1), route(2, "PENDING_STOP")}), kEmpty, "routes"},
        {"getRoute", OP(getRoute(7)), P::get_route, j(R"({"routeId":7})"),
         Json{{"route", route(7)}}, route(7), j(R"({"route":"x"})"), "route"},
        {"getRoute none", OP(getRoute(8)), P::get_route, j(R"({"routeId":8})"),
         j(R"({"route":null})"), kNull, j(R"({"route":[]})"), "route"},
        {"startPrivacyRoute",
         OP(startPrivacyRoute(QuorvaneRouteConstraint::fromJson(chainStartingOnBoot()))),
         P::do_route_start, Json{{"mode", "privacy"}, {"routeConstraint", chain()}},
         j(R"({"routeId":12})"), j(R"({"routeId":12})"), j(R"({"routeId":"12"})"), "routeId"},
        {"startTunnelRouteWithConstraints",
         OP(startTunnelRouteWithConstraints(
             QuorvaneAnonServiceConstraint::fromJson(serviceRule()))),
         P::do_route_start,
         Json{{"mode", "tunnel"}, {"serviceConstraints", serviceRuleWithoutRoute()}},
         j(R"({"routeId":13})"), j(R"({"routeId":13})"), j(R"({"routeId":13.5})"), "routeId"},
        {"startTunnelRoute", OP(startTunnelRoute(QuorvaneTenantAccess::fromJson(service()))),
         P::do_route_start, Json{{"mode", "tunnel"}, {"service", service()}},
         j(R"({"routeId":14})"), j(R"({"routeId":14})"), kEmpty, "routeId"},
        {"startPrivacyRouteFromConfig",
         OP(startPrivacyRouteFromConfig(
             QuorvanePlatformRouteConstraint::fromJson(platformRule(3)))),
         P::do_set_user_route_from_config,
         Json{{"multiRouteConstraints", platformRuleWithoutRoute(3)}}, j(R"({"routeId":15})"),
         j(R"({"routeId":15})"), kEmpty, "routeId"},
        {"stopRoute", VOID_OP(stopRoute(5)), P::do_route_stop, j(R"({"routeId":5})"), kEmpty, kDone,
         kNull, "data"},
        {"stopRoutes", VOID_OP(stopRoutes(6)), P::do_route_stop, j(R"({"routeId":6})"), kEmpty,
         kDone, j("[]"), "data"},
        {"restartRoute", VOID_OP(restartRoute(7)), P::restart_route, j(R"({"routeID":7})"), kEmpty,
         kDone, kNull, "data"},
        {"restartApServiceRoute", VOID_OP(restartApServiceRoute(8)), P::restart_service_route,
         j(R"({"routeID":8})"), kEmpty, kDone, kNull, "data"},
        {"clearInactiveRoutes", VOID_OP(clearInactiveRoutes()), P::clear_inactive_routes, kEmpty,
         kEmpty, kDone, kNull, "data"},
        {"getAutoReconnectStatus", OP(getAutoReconnectStatus(3)), P::get_auto_reconnect_status,
         j(R"({"routeId":3})"),
         j(R"({"max_attempts":5,"current_attempt":2,"time_of_last_attempt":null,
               "current_delay_ms":4000})"),
         j(R"({"max_attempts":5,"current_attempt":2,"time_of_last_attempt":"null",
               "current_delay_ms":4000})"),
         j(R"({"max_attempts":5})"), "current_attempt"},

        // sign-in, accounts, tokens, versions, web-mode users
        {"userSignin", OP(userSignin("ada@example.org", "pw-SECRET")), P::do_platform_user_login,
         j(R"({"email":"ada@example.org","password":"pw-SECRET"})"),
         j(R"({"value":null,"mfaId":"m-SECRET","mfaTypes":["totp"]})"),
         j(R"({"value":null,"mfaId":"m-SECRET","mfaTypes":["totp"]})"), kEmpty,
         "Invalid signin response JSON: {}"},
        {"userResponseMFA", OP(userResponseMFA("m-SECRET", "SECRET-123456")),
         P::do_platform_user_response_mfa,
         j(R"({"mfaId":"m-SECRET","mfaType":"totp","mfaResponse":"SECRET-123456"})"),
         j(R"({"value":"qvu.SECRET"})"),
         j(R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})"),
         j(R"({"value":5})"), "value"},
        {"userSSOLogin", OP(userSSOLogin("ada@example.org")), P::do_platform_user_sso_login,
         j(R"({"email":"ada@example.org"})"),
         j(R"({"ssoSessionId":"sso-SECRET","type":"oidc","redirectUri":"https://idp/SECRET"})"),
         j(R"({"ssoSessionId":"sso-SECRET","type":"oidc","redirectUri":"https://idp/SECRET"})"),
         j(R"({"ssoSessionId":"sso-SECRET","type":"oidc"})"), "redirectUri"},
        {"userSSOGetToken", OP(userSSOGetToken("sso-SECRET")), P::do_platform_user_sso_get_token,
         j(R"({"sessionID":"sso-SECRET"})"), j(R"({"value":"qvu.SECRET"})"),
         j(R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})"),
         j(R"({"mfaId":"m-SECRET"})"), "mfaTypes"},
        {"setToken", VOID_OP(setToken("qvu.SECRET")), P::set_token, j(R"({"token":"qvu.SECRET"})"),
         kEmpty, kDone, kNull, "data"},
        {"getToken", OP(getToken()), P::get_token, kEmpty, j(R"({"token":"qvu.SECRET"})"),
         "qvu.SECRET", j(R"({"token":5})"), "token"},
        {"userSignout", VOID_OP(userSignout()), P::do_platform_user_logout, kEmpty, kEmpty, kDone,
         kNull, "data"},
        {"getCurrentUser", OP(getCurrentUser()), P::get_platform_user_info, kEmpty, user(), user(),
         j(R"({"_id":"u1","name":"Ada"})"), "email"},
        {"getCurrentDevice", OP(getCurrentDevice()), P::get_device_current, kEmpty,
         j(R"({"deviceInfo":{"_id":"d1","name":"gw","tenant":"acme"}})"),
         j(R"({"_id":"d1","name":"gw","tenant":"acme"})"), kEmpty, "deviceInfo"},
        {"getUserPellatineServices", OP(getUserPellatineServices()), P::get_user_services_accesses,
         kEmpty, Json{{"list", {service()}}}, Json::array({service()}), j(R"({"list":[{}]})"),
         "_id"},
        {"getAllReleaseVersion", OP(getAllReleaseVersion()), P::get_release_version_info, kEmpty,
         Json{{"data", {{"latest", {version("2.5.0")}}, {"eol", nullptr}}}},
         Json::array({Json::array({"latest", {versionForm("2.5.0")}}),
                      Json::array({"current", Json::array()}),
                      Json::array({"future", Json::array()}), Json::array({"eol", Json::array()})}),
         j(R"({"data":5})"), "data"},
        {"getAllAuthUser", OP(getAllAuthUser()), P::get_all_auth_user, kEmpty,
         Json{{"credentialsList", {secretCredentials()}}}, Json::array({secretCredentials()}),
         kEmpty, "credentialsList"},
        {"addAuthUser", VOID_OP(addAuthUser(WebAuthCredentials::fromJson(secretCredentials()))),
         P::add_auth_user, Json{{"user", secretCredentials()}}, kEmpty, kDone, kNull, "data"},
        {"changeAuthUserPassword",
         VOID_OP(changeAuthUserPassword("ops", "SECRET-old", "SECRET-new")),
         P::change_current_auth_user_password,
         j(R"({"username":"ops","oldPasswordHash":"SECRET-old","newPasswordHash":"SECRET-new"})"),
         kEmpty, kDone, kNull, "data"},
        {"deleteAuthUser", VOID_OP(deleteAuthUser("ops")), P::delete_auth_user,
         j(R"({"username":"ops"})"), kEmpty, kDone, kNull, "data"},

        // service settings, DNS, IPv6, refresh period, logs, gateway mode
        {"getSDKConfig", OP(getSDKConfig()), P::get_sdk_config, kEmpty, sdkConfig(), sdkConfig(),
         j(R"({"logLevel":"Verbose","isEnableDatetimeLog":true})"), "Verbose"},
        {"setSDKConfig", VOID_OP(setSDKConfig(SDKConfig::fromJson(sdkConfig()))),
         P::do_set_sdk_config, sdkConfig(), kEmpty, kDone, kNull, "data"},
        {"restartService", VOID_OP(restartService()), P::do_restart_service, kEmpty, kEmpty, kDone,
         kNull, "data"},
        {"getMaxAutoReconnect", OP(getMaxAutoReconnect()), P::get_max_auto_reconnection, kEmpty,
         j(R"({"maxAutoReconnect":5})"), 5, j(R"({"maxAutoReconnect":"5"})"), "maxAutoReconnect"},
        {"getDnsServers", OP(getDnsServers()), P::get_dns_server, kEmpty,
         j(R"({"dnsServer":"9.9.9.9"})"), j(R"(["9.9.9.9"])"), kEmpty, "dnsServer"},
        {"setDnsServers", VOID_OP(setDnsServers(texts("1.1.1.1", "9.9.9.9"))), P::set_dns_server,
         j(R"({"dnsServer":"1.1.1.1"})"), kEmpty, kDone, kNull, "data"},
        {"setIpv6ManualMode", VOID_OP(setIpv6ManualMode(true)), P::set_ipv6_manual_mode,
         j(R"({"ipv6ManualModeEnabled":true})"), kEmpty, kDone, kNull, "data"},
        {"setIpv6", VOID_OP(setIpv6(false)), P::set_ipv6, j(R"({"ipv6Enabled":false})"), kEmpty,
         kDone, kNull, "data"},
        {"getRefreshPeriod", OP(getRefreshPeriod()), P::get_node_refresh_period, kEmpty,
         j(R"({"refreshPeriod":"1h"})"), "1h", j(R"({"refreshPeriod":null})"), "refreshPeriod"},
        {"setRefreshPeriod", VOID_OP(setRefreshPeriod("Off")), P::set_node_refresh_period,
         j(R"({"refreshPeriod":"Off"})"), kEmpty, kDone, kNull, "data"},
        {"getServiceLog", OP(getServiceLog()), P::get_log, kEmpty,
         j(R"({"content":"a\nb","platform":"linux"})"),
         j(R"({"content":"a\nb","platform":"linux"})"), j(R"({"content":"a"})"), "platform"},
        {"getActionLogs", OP(getActionLogs()), P::get_action_log, kEmpty,
         Json{{"actionLogs", {actionLog()}}},
         Json::array({ActionLog::fromJson(actionLog()).toJson()}), j(R"({"actionLogs":{}})"),
         "actionLogs"},
        {"getActionLogFilePath", OP(getActionLogFilePath()), P::get_action_log_file_path, kEmpty,
         j(R"({"actionLogFilePath":"/var/log/quorvane"})"), "/var/log/quorvane", kEmpty,
         "actionLogFilePath"},
        {"setActionLogFilePath", VOID_OP(setActionLogFilePath("/srv/logs")),
         P::set_action_log_file_path, j(R"({"actionLogFilePath":"/srv/logs"})"), kEmpty, kDone,
         kNull, "data"},
        {"getTrafficLogFolder", OP(getTrafficLogFolder()), P::get_traffic_logs_folder, kEmpty,
         j(R"({"trafficLogFolder":null})"), "", j(R"({"trafficLogFolder":3})"), "trafficLogFolder"},
        {"setTrafficLogFolder", VOID_OP(setTrafficLogFolder("/srv/traffic")),
         P::set_traffic_logs_folder, j(R"({"trafficLogFolder":"/srv/traffic"})"), kEmpty, kDone,
         kNull, "data"},
        {"getTrafficLogs", OP(getTrafficLogs(1714557600000, 1714561200000)), P::get_traffic_logs,
         j(R"({"timestampStart":1714557600000,"timestampEnd":1714561200000})"),
         Json{{"trafficLogs", trafficLog()}}, TrafficLog::fromJson(trafficLog()).toJson(), kEmpty,
         "trafficLogs"},
        {"getDataSources", OP(getDataSources()), P::get_data_source, kEmpty,
         j(R"({"list":["eth0","wlan0"]})"), j(R"(["eth0","wlan0"])"), j(R"({"list":"eth0"})"),
         "list"},
        {"setstartLumivossWithDataSources",
         OP(setStartLumivossWithDataSources(2, texts("eth0", "wlan0"))),
         P::do_lumivoss_mode_start_with_dataSources,
         j(R"({"dataSourceCount":2,"datasources":["eth0","wlan0"]})"),
         j(R"({"startResponse":true})"), true, j(R"({"startResponse":"true"})"), "startResponse"},
        {"setStopLumivossMode", OP(setStopLumivossMode()), P::do_lumivoss_mode_stop, kEmpty,
         j(R"({"lumivossStopResponse":true})"), true, j(R"({"lumivossStopResponse":1})"),
         "lumivossStopResponse"},

        // route rules, application mode, retry flags, destination filters
        {"getAccessRoute", OP(getAccessRoute()), P::get_access_route_constraint, kEmpty,
         Json{{"routeConstraint", chainStartingOnBoot()}}, chain(),
         j(R"({"routeConstraint":{"pu1":{}}})"), "pu2"},
        {"setAccessRoute",
         VOID_OP(setAccessRoute(SetPlatformConstraintCommand::add,
                                QuorvaneRouteConstraint::fromJson(chainStartingOnBoot()))),
         P::do_set_access_route_constraint,
         Json{{"routeConstraint", chainStartingOnBoot()}, {"command", "add"}}, kEmpty, kDone, kNull,
         "data"},
        {"setAccessRoute none",
         VOID_OP(setAccessRoute(SetPlatformConstraintCommand::deleteAll, std::nullopt)),
         P::do_set_access_route_constraint, j(R"({"routeConstraint":null,"command":"deleteAll"})"),
         kEmpty, kDone, kNull, "data"},
        {"getAPServiceRoute", OP(getAPServiceRoute()), P::get_ap_service_route_constraint, kEmpty,
         Json{{"apServiceRouteConstraint", {{"wiki", serviceRule()}}}},
         Json::array({Json::array({"wiki", serviceRuleWithoutRoute()})}),
         j(R"({"apServiceRouteConstraint":{"wiki":[]}})"), "apServiceRouteConstraint.wiki"},
        {"setAPServiceRoute",
         VOID_OP(setAPServiceRoute(SetPlatformConstraintCommand::add,
                                   QuorvaneAnonServiceConstraint::fromJson(serviceRule()),
                                   QStringLiteral("wiki"))),
         P::do_set_ap_service_route_constraint,
         Json{{"apServiceRouteConstraint", serviceRule()}, {"key", "wiki"}, {"command", "add"}},
         kEmpty, kDone, kNull, "data"},
        {"setAPServiceRoute none",
         VOID_OP(setAPServiceRoute(SetPlatformConstraintCommand::deleteAll)),
         P::do_set_ap_service_route_constraint,
         j(R"({"apServiceRouteConstraint":null,"key":null,"command":"deleteAll"})"), kEmpty, kDone,
         kNull, "data"},
        {"getPlatformRoute", OP(getPlatformRoute()), P::get_platform_route_constraint, kEmpty,
         Json{{"platformRouteConstraint", {{"2", platformRule(2)}, {"10", platformRule(10)}}}},
         Json::array({Json::array({2, platformRuleWithoutRoute(2)}),
                      Json::array({10, platformRuleWithoutRoute(10)})}),
         j(R"({"platformRouteConstraint":{"a":{}}})"), "\"a\""},
        {"setPlatformRoute modify", VOID_OP(setPlatformRoute(modifyRule2())),
         P::do_set_platform_route_constraint,
         Json{{"key", 2}, {"platformrouteConstraint", platformRule(2)}, {"command", "modify"}},
         kEmpty, kDone, kNull, "data"},
        {"setPlatformRoute delete", VOID_OP(setPlatformRoute(deleteRule2())),
         P::do_set_platform_route_constraint, j(R"({"key":2,"command":"delete"})"), kEmpty, kDone,
         kNull, "data"},
        {"getLumivossRoute", OP(getLumivossRoute()), P::get_lumivoss_route_constraint, kEmpty,
         Json{{"lumivossRouteConstraint", lumivossRule()}},
         LumivossRouteConstraint::fromJson(lumivossRule()).toJson(),
         j(R"({"lumivossRouteConstraint":{}})"), "isRoutertrafficEnabled"},
        {"setLumivossRoute",
         VOID_OP(setLumivossRoute(LumivossRouteConstraint::fromJson(lumivossRule()))),
         P::do_set_lumivoss_route_constraint,
         Json{{"lumivossRouteConstraint", lumivossRule()}, {"command", "add"}}, kEmpty, kDone,
         kNull, "data"},
        {"saveApplicationMode",
         VOID_OP(saveApplicationMode(ApplicationMode::anonymisationPlatform)),
         P::save_application_mode, j(R"({"applicationMode":"anonymisationPlatform"})"), kEmpty,
         kDone, kNull, "data"},
        {"getApplicationMode", OP(getApplicationMode()), P::get_application_mode, kEmpty,
         j(R"({"applicationMode":"lumivoss"})"), "lumivoss", j(R"({"applicationMode":"Lumivoss"})"),
         "Lumivoss"},
        {"setAutoRetryParams",
         VOID_OP(setAutoRetryParams(AutoRetryParams{.autoRetry = true},
                                    AutoRetrySettingType::autoRetryOnly)),
         P::set_auto_retry_params,
         j(R"({"settingType":"autoRetryOnly","autoRetryParams":{"autoRetry":true,"killSwitch":false}})"),
         kEmpty, kDone, kNull, "data"},
        {"getAutoRetryParams", OP(getAutoRetryParams()), P::get_auto_retry_params, kEmpty,
         retryReply, retryResult, retryBad, "autoRetry"},
        {"setAPServiceAutoRetryParams",
         VOID_OP(setAPServiceAutoRetryParams(AutoRetryParams{.autoRetry = true, .killSwitch = true},
                                             AutoRetrySettingType::setBoth)),
         P::set_ap_service_auto_retry_params,
         j(R"({"settingType":"setBoth","autoRetryParams":{"autoRetry":true,"killSwitch":true}})"),
         kEmpty, kDone, kNull, "data"},
        {"getAPServiceAutoRetryParams", OP(getAPServiceAutoRetryParams()),
         P::get_ap_service_auto_retry_params, kEmpty, retryReply, retryResult, kEmpty,
         "autoRetryParams"},
        {"setPelAccessAutoRetryParams",
         VOID_OP(setPelAccessAutoRetryParams(AutoRetryParams{.killSwitch = true},
                                             AutoRetrySettingType::killSwitchOnly)),
         P::set_pel_access_auto_retry,
         j(R"({"settingType":"killSwitchOnly","autoRetryParams":{"autoRetry":false,"killSwitch":true}})"),
         kEmpty, kDone, kNull, "data"},
        {"getPelAccessAutoRetryParams", OP(getPelAccessAutoRetryParams()),
         P::get_pel_access_auto_retry, kEmpty, retryReply, retryResult,
         j(R"({"autoRetryParams":[]})"), "autoRetryParams"},
        {"parseDestinationFilter", OP(parseDestinationFilter(1, texts("tcp 198.51.100.0/24:443"))),
         P::get_parse_dest_filter,
         j(R"({"destination_filters_size":1,"destination_filters":["tcp 198.51.100.0/24:443"]})"),
         Json{{"list", {destinationFilter()}}}, Json::array({destinationFilter()}),
         j(R"({"list":[[]]})"), "list[0]"},
        {"serialiseDestinationFilters", OP(serialiseDestinationFilters(oneFilter())),
         P::do_serialise_dest_filter, Json{{"protocols", {destinationFilter()}}},
         j(R"({"list":["tcp 198.51.100.0/24:443"]})"), j(R"(["tcp 198.51.100.0/24:443"])"), kEmpty,
         "list"},
    };
}

// The text of a decode error, or "" for anything else.
std::string decodeError(std::exception_ptr error) {
    // Rethrowing is the way to sort a stored exception by type. The pointer must not be null,
    // which the caller ensures by checking first that the call failed.
    try {
        std::rethrow_exception(error);
    } catch (const JsonTypeError& e) {
        return e.what();
    } catch (const JsonFormatError& e) {
        return e.what();
    } catch (const NoElementError& e) {
        return e.what();
    } catch (const GeneralError& e) {
        // This type keeps its text in a QString member, so it is read from there and converted.
        return toStd(e.message);
    } catch (...) {
        // An exception of another type gives empty text, which the caller treats as a failure: a
        // bad reply has to be refused as a decode error and not fail in some other way.
        return {};
    }
}

// The fixture starts the client on an in-process transport and keeps the probe. A test plays the
// service: it starts an operation, looks at the line in probe->sent, replies by that line's index
// and pumps the loop until the outcome is done.
class Operations : public ::testing::Test {
protected:
    void SetUp() override {
        // Log lines are dropped unless a test sets a sink of its own, which replaces this one.
        logger().setSink([](const QString&) {});
        ASSERT_TRUE(
            qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(probe))).ok());
    }
    // Tests install sinks that refer to their own local lists, so the sink is cleared before the
    // client is destroyed and might log again.
    void TearDown() override { logger().setSink(nullptr); }

    // The data of the last line sent, after checking its procedure.
    Json lastSent(P procedure) {
        // The envelope's other keys are not compared, so the caller can set the returned data
        // directly against its expectation.
        const Json envelope = probe->sentEnvelope(static_cast<int>(probe->sent.size()) - 1);
        EXPECT_EQ(envelope["procedure"], std::string(enumName(procedure)));
        return envelope["data"];
    }
    // This answers the line sent last. A test with several calls open has to reply by index
    // through the probe instead. Callers that want a normal reply leave errorClass null.
    void replyLast(const Json& data, const Json& errorClass = Json()) {
        probe->reply(static_cast<int>(probe->sent.size()) - 1, data, errorClass);
    }
    // The result is false when two seconds pass without an end. It says nothing about success, so
    // callers check ok() or threw() afterwards.
    template <class T> bool finish(const std::shared_ptr<qvtest::Outcome<T>>& outcome) {
        return qvtest::pumpUntil([&] { return outcome->done; }, 2s);
    }

    // The transport handed to the client shares this object, so the test can go on reading and
    // answering lines after giving the transport away.
    std::shared_ptr<qvtest::LinkProbe> probe = std::make_shared<qvtest::LinkProbe>();
    RPCClient client;
};

} // namespace

TEST_F(Operations, EverySentProcedureWritesItsDataAndReadsItsReply) {
    QStringList lines;
    // This sink stays in place for the whole table, so the search at the end covers the lines
    // logged for good and bad replies alike.
    logger().setSink([&](const QString& line) { lines << line; });
    // Some operations share a procedure, as the three node lists do, and a set counts it once. The
    // size is therefore the number of procedures and not of rows.
    std::set<int> sent;
    for (const auto& c : operations()) {
        SCOPED_TRACE(c.name);
        sent.insert(static_cast<int>(c.procedure));

        // The table runs on one link, so the lines of earlier rows are still in the list. Each row
        // expects to add one line for its good call and one for its bad call.
        const auto before = probe->sent.size();
        auto good = qvtest::startTask(c.run(client));
        // The loop is not pumped between the start and this check, so the request has to go out
        // while the call is being started.
        ASSERT_EQ(probe->sent.size(), before + 1) << "one line per call";
        // Comparing the dumped text makes the order of the keys count, and a failure prints both
        // sides in full.
        EXPECT_EQ(json::dump(lastSent(c.procedure)), json::dump(c.request));
        replyLast(c.reply);
        ASSERT_TRUE(finish(good));
        ASSERT_TRUE(good->ok()) << good->errorText();
        EXPECT_EQ(json::dump(*good->value), json::dump(c.result));

        // The operation is run again from the start because the first call has already been
        // answered.
        auto bad = qvtest::startTask(c.run(client));
        ASSERT_EQ(probe->sent.size(), before + 2);
        replyLast(c.badReply);
        ASSERT_TRUE(finish(bad));
        ASSERT_FALSE(bad->ok()) << "accepted " << json::dump(c.badReply);
        const std::string text = decodeError(bad->error);
        // Empty text means that the call failed with something other than the decode errors known
        // to decodeError().
        EXPECT_NE(text, "") << "not a decode error: " << bad->errorText();
        EXPECT_NE(text.find(c.mention), std::string::npos) << text;
    }

    // 65 procedures are sent, the 16 others only have reply records.
    EXPECT_EQ(sent.size(), 65u);
    // With the table this list has to cover the whole enum: 65 + 16 = 81. A procedure added to the
    // enum makes the count below fail until it has a row or an entry here.
    const P neverSent[] = {P::get_nodes_country,
                           P::get_connection_settings,
                           P::do_lumivoss_mode_start,
                           P::do_enable_log,
                           P::clear_tunnel_route_constraint,
                           P::stop_vpn_tunnel,
                           P::do_verify_user_token,
                           P::get_latest_version,
                           P::get_platform_latest_version,
                           P::do_platform_user_signup,
                           P::set_max_auto_reconnection,
                           P::get_current_auth_user,
                           P::enable_traffic_logs,
                           P::disable_traffic_logs,
                           P::get_private_dns_enabled,
                           P::shutdown};
    // No procedure may stand on both sides, or the sum below could come out right while another
    // one was left out.
    for (const P p : neverSent)
        EXPECT_FALSE(sent.count(static_cast<int>(p))) << enumName(p);
    EXPECT_EQ(sent.size() + std::size(neverSent), enumCount<RPCProcedureName>());

    // Passwords, codes, tokens, sessions and digests went out and came back, never into a line.
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
        EXPECT_FALSE(line.contains(toQ(kHash))) << line.toStdString();
    }
    // This keeps the search above meaningful: the marked password really was part of a request, so
    // its absence from the log is not for want of sending it.
    EXPECT_TRUE(probe->sent.join(u'\n').contains(QStringLiteral("pw-SECRET")));
}

TEST_F(Operations, AnErrorReplyReachesTheCallerUnchanged) {
    auto start = qvtest::startTask(client.startPrivacyRoute(QuorvaneRouteConstraint{}));
    // The class "sdk" selects the exception type, and the code 1040 must arrive as
    // connectivity_error.
    replyLast(j(R"({"code":1040})"), "sdk");
    ASSERT_TRUE(finish(start));
    ASSERT_TRUE(start->threw<QuorvaneSDKException>());
    // threw() tells only the type, so the exception is thrown again to look at its field. The
    // assertion before it ensures that this handler matches.
    try {
        std::rethrow_exception(start->error);
    } catch (const QuorvaneSDKException& e) {
        EXPECT_EQ(e.error, QuorvaneSDKError::connectivity_error);
    }
}

TEST_F(Operations, ARouteStartWithoutWhatItsModeNeedsSendsNothing) {
    PStartRouteRequest tunnel;
    tunnel.mode = QuorvaneMode::tunnel;
    PStartRouteRequest privacy;
    // The tunnel request has neither a service nor service constraints, and the other, with the
    // mode it starts out with, has no route constraint. Both must fail with the same text.
    for (auto request : {tunnel, privacy}) {
        auto start = qvtest::startTask(client.call<PStartRouteResponse>(request));
        ASSERT_TRUE(finish(start));
        ASSERT_TRUE(start->threw<GeneralError>());
        EXPECT_EQ(start->errorText(), "Invalid state");
    }
    // Checked after both attempts, so the refusal has to come before a line is written and not
    // from the service's answer.
    EXPECT_TRUE(probe->sent.isEmpty());
}

TEST_F(Operations, SetDnsServersWithNoServerSendsNothing) {
    // The request carries one server, the first of the list, so an empty list has nothing to send.
    // The call ends with std::out_of_range as its outcome.
    auto set = qvtest::startTask(client.setDnsServers({}));
    ASSERT_TRUE(finish(set));
    EXPECT_TRUE(set->threw<std::out_of_range>());
    EXPECT_TRUE(probe->sent.isEmpty());
}

TEST_F(Operations, AReleaseTagThatIsNoVersionNumberIsLoggedOnce) {
    QStringList errors;
    // Just error lines are kept, so debug lines about the request and its reply do not disturb the
    // count.
    logger().setSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("[E]")))
            errors << line;
    });
    auto releases = qvtest::startTask(client.getAllReleaseVersion());
    // The groups stand at the top level here, while the table's row has them under "data", and
    // both forms must be read. Two of the three tags, "v2" and "1.2", are not made of three
    // numbers.
    replyLast(j(R"({"latest":[{"tag":"2.10.3"},{"tag":"v2"}],"eol":[{"tag":"1.2"}]})"));
    ASSERT_TRUE(finish(releases));
    ASSERT_TRUE(releases->ok()) << releases->errorText();
    // The first group is "latest". Its tag "2.10.3" gives 2 * 1000000 + 10 * 1000 + 3 = 2010003,
    // and the tag that cannot be read gives 0 without failing the reply.
    EXPECT_EQ(releases->value->at(0).second.at(0).number, 2'010'003);
    EXPECT_EQ(releases->value->at(0).second.at(1).number, 0);
    // Two unreadable tags give two lines, in the order in which the groups are read.
    ASSERT_EQ(errors.size(), 2) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("Unknown version number from platform API: v2")));
    EXPECT_TRUE(
        errors[1].endsWith(QStringLiteral("Unknown version number from platform API: 1.2")));
}

TEST_F(Operations, StopAllRoutesSendsEveryStopBeforeAnyAnswerAndReportsTheFirstFailure) {
    auto all = qvtest::startTask(client.stopAllRoutes());
    // The operation first asks for the list of routes, and no stop can go out before that is
    // answered.
    ASSERT_EQ(probe->sent.size(), 1);
    EXPECT_EQ(probe->sentEnvelope(0)["procedure"], "get_all_routes");
    // The ids are deliberately out of order, so the checks below show that the stops follow the
    // list and are not sorted.
    probe->reply(0, Json{{"routes", {route(4), route(9), route(2)}}});
    // Four lines are the list request and three stops. None of the stops has been answered yet, so
    // stopping one route at a time would never get this far.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return probe->sent.size() == 4; }, 2s));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(probe->sentEnvelope(i)["procedure"], "do_route_stop");
    EXPECT_EQ(probe->sentEnvelope(1)["data"], j(R"({"routeId":4})"));
    EXPECT_EQ(probe->sentEnvelope(2)["data"], j(R"({"routeId":9})"));
    EXPECT_EQ(probe->sentEnvelope(3)["data"], j(R"({"routeId":2})"));

    // The third fails first, then the second: the third's failure is the one reported, and only
    // once the first stop has answered too.
    probe->reply(3, j(R"({"error":"third","stack":"s"})"), "generic");
    probe->reply(2, j(R"({"code":1040})"), "sdk");
    // Two passes of the loop give both failures time to be taken, so an operation that ended early
    // would be caught by the next check.
    qvtest::pumpEvents();
    qvtest::pumpEvents();
    EXPECT_FALSE(all->done);
    probe->reply(1, kEmpty);
    ASSERT_TRUE(finish(all));
    ASSERT_TRUE(all->threw<QuorvaneServiceError>()) << all->errorText();
    // Of the two failures one is an SDK error and the other a service error, so the type already
    // tells them apart. The text confirms that it is the third stop's.
    try {
        std::rethrow_exception(all->error);
    } catch (const QuorvaneServiceError& e) {
        EXPECT_EQ(e.error, QStringLiteral("third"));
    }
}

TEST_F(Operations, StopAllRoutesWithNothingToStopOrNoListSendsNoStop) {
    auto none = qvtest::startTask(client.stopAllRoutes());
    probe->reply(0, j(R"({"routes":[]})"));
    ASSERT_TRUE(finish(none));
    EXPECT_TRUE(none->ok()) << none->errorText();

    auto failing = qvtest::startTask(client.stopAllRoutes());
    probe->reply(1, j(R"({"code":1040})"), "sdk");
    ASSERT_TRUE(finish(failing));
    EXPECT_TRUE(failing->threw<QuorvaneSDKException>());

    auto malformed = qvtest::startTask(client.stopAllRoutes());
    // The route's id is text, so the list cannot be read and the operation has to fail instead of
    // stopping a part of the routes.
    probe->reply(2, j(R"({"routes":[{"id":"x"}]})"));
    ASSERT_TRUE(finish(malformed));
    EXPECT_TRUE(malformed->threw<JsonTypeError>());

    // Three operations and three lines: each asked for the list once and sent nothing more.
    ASSERT_EQ(probe->sent.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(probe->sentEnvelope(i)["procedure"], "get_all_routes");
}

TEST_F(Operations, StopAllRoutesSucceedsWhenEveryStopDoes) {
    auto all = qvtest::startTask(client.stopAllRoutes());
    probe->reply(0, Json{{"routes", {route(4), route(9)}}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return probe->sent.size() == 3; }, 2s));
    // The stops are answered in reverse, so the operation may not rely on replies arriving in the
    // order of its requests.
    probe->reply(2, kEmpty);
    probe->reply(1, kEmpty);
    ASSERT_TRUE(finish(all));
    EXPECT_TRUE(all->ok()) << all->errorText();
}

TEST_F(Operations, SignupOpensTheConsolePageAndSendsNothing) {
    QList<QUrl> opened;
    // The opener is set on the class and not on this client, so it outlasts the fixture. It also
    // refers to a local list and must be replaced before the test returns.
    RPCClient::setLinkOpener(qvtest::answering([&opened](const QUrl& url) {
        opened << url;
        return false; // not taken: the sign-up completes all the same
    }));
    // An expectation and not an assertion, so a failure here still reaches the line that removes
    // the opener.
    EXPECT_TRUE(qvtest::runTask(client.userSignup()).ok());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(Config::WEB_CONSOLE_URL) +
                                       QStringLiteral("/auth/signup"))});

    // Without an opener the sign-up completes and opens nothing.
    RPCClient::setLinkOpener(nullptr);
    EXPECT_TRUE(qvtest::runTask(client.userSignup()).ok());
    // The count is still the one from the first sign-up. The service is not involved in either, as
    // the empty list of lines shows.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(probe->sent.isEmpty());
}
