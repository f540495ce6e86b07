// Reading the replies of every procedure: one realistic reply per procedure, the reading rules
// at their edges, and the replies whose reading has logic of its own.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "procedures/procedures.h"
#include "shared/errors.h"
#include "tests/base/procedures_fixtures.h"

using namespace qvtest::wire;
using P = RPCProcedureName;

namespace {

// The reference points into the record, so it lasts no longer than the unique_ptr that owns it.
// Tests that pass a temporary record therefore copy the result with "const auto", or use it within
// the same expression.
template <class R> const R& as(const std::unique_ptr<IProcedureResponse>& record) {
    const auto* typed = dynamic_cast<const R*>(record.get());
    // The pointer form of dynamic_cast gives null instead of throwing, both for a record of
    // another type and for an empty unique_ptr, so one check covers both.
    if (!typed)
        throw std::logic_error("reply record of another type");
    return *typed;
}

// Nothing here keeps a procedure from being listed twice; the test that walks the table finds that
// out by counting distinct procedures.
struct Realistic {
    P procedure;
    Json data;
};

// One realistic reply per procedure.
std::vector<Realistic> realisticReplies() {
    // Used for the procedures whose reply carries no fields. The first test also takes an empty
    // reply as the sign that the record's data must be empty.
    const Json empty = Json::object();
    // Three procedures answer with this same shape: the general retry flags, those of the AP
    // service and those of the PEL access.
    const Json retry = j(R"({"autoRetryParams":{"autoRetry":true,"killSwitch":false}})");
    return {
        {P::get_service_info, j(R"({"preBootError":null,"ciCommitSHA":"a1b2c3"})")},
        {P::get_nodes_list, Json{{"list", {node("10.1.0.1"), node("10.1.0.2", 45)}}}},
        {P::get_nodes_country, j(R"({"list":["CH","DE"]})")},
        {P::get_connection_settings, j(R"({"autoReconnect":true,"killSwitch":false})")},
        {P::do_set_connection_settings, empty},
        {P::get_sdk_config, sdkConfig()},
        {P::do_set_sdk_config, empty},
        {P::get_all_routes, Json{{"routes", {route(1), route(2, "PENDING_STOP")}}}},
        {P::get_route, Json{{"route", route(7)}}},
        {P::do_route_start, j(R"({"routeId":12})")},
        {P::do_route_stop, empty},
        {P::get_log, j(R"({"content":"line 1\nline 2","platform":"linux"})")},
        {P::do_restart_service, empty},
        {P::get_data_source, j(R"({"list":["eth0","wlan0"]})")},
        {P::do_lumivoss_mode_start, j(R"({"startResponse":true})")},
        {P::do_lumivoss_mode_start_with_dataSources, j(R"({"startResponse":true})")},
        {P::do_lumivoss_mode_stop, j(R"({"lumivossStopResponse":true})")},
        {P::do_enable_log, empty},
        {P::do_set_user_route_from_config, j(R"({"routeId":13})")},
        {P::get_platform_route_constraint,
         Json{{"platformRouteConstraint", {{"2", platformRule(2)}, {"10", platformRule(10)}}}}},
        {P::do_set_platform_route_constraint, empty},
        {P::restart_service_route, empty},
        {P::get_access_route_constraint, Json{{"routeConstraint", chain()}}},
        {P::do_set_access_route_constraint, empty},
        {P::do_set_ap_service_route_constraint, empty},
        {P::get_ap_service_route_constraint,
         Json{{"apServiceRouteConstraint", {{"wiki", serviceRule()}}}}},
        {P::clear_inactive_routes, empty},
        {P::clear_tunnel_route_constraint, empty},
        {P::restart_route, empty},
        {P::stop_vpn_tunnel, empty},
        {P::get_lumivoss_route_constraint, Json{{"lumivossRouteConstraint", lumivossRule()}}},
        {P::do_set_lumivoss_route_constraint, empty},
        {P::save_application_mode, empty},
        {P::get_application_mode, j(R"({"applicationMode":"lumivoss"})")},
        {P::do_verify_user_token, j(R"({"result":true})")},
        {P::set_auto_retry_params, empty},
        {P::get_auto_retry_params, retry},
        {P::get_parse_dest_filter, Json{{"list", {destinationFilter()}}}},
        {P::do_serialise_dest_filter, j(R"({"list":["tcp 198.51.100.0/24:443"]})")},
        {P::get_latest_version, version("2.4.1")},
        {P::do_platform_user_login, j(R"({"value":"qvu.secret"})")},
        {P::do_platform_user_response_mfa, j(R"({"value":"qvu.secret"})")},
        {P::do_platform_user_logout, empty},
        {P::do_platform_user_sso_login,
         j(R"({"ssoSessionId":"sso-1","type":"oidc","redirectUri":"https://idp.example/a"})")},
        {P::do_platform_user_sso_get_token, j(R"({"value":null,"mfaId":null})")},
        {P::get_platform_user_info,
         j(R"({"_id":"u1","name":"Ada","email":"ada@example.org","roles":["admin"]})")},
        {P::get_platform_latest_version, version("2.5.0")},
        {P::get_user_services_accesses, Json{{"list", {service()}}}},
        {P::do_platform_user_signup, empty},
        {P::set_token, empty},
        {P::get_token, j(R"({"token":"qvu.secret"})")},
        {P::get_device_current, j(R"({"deviceInfo":{"_id":"d1","name":"gw","tenant":"acme"}})")},
        {P::set_max_auto_reconnection, empty},
        {P::get_max_auto_reconnection, j(R"({"maxAutoReconnect":5})")},
        {P::set_ap_service_auto_retry_params, empty},
        {P::get_ap_service_auto_retry_params, retry},
        {P::set_pel_access_auto_retry, empty},
        {P::get_pel_access_auto_retry, retry},
        {P::get_dns_server, j(R"({"dnsServer":"9.9.9.9"})")},
        {P::set_dns_server, empty},
        {P::get_action_log, Json{{"actionLogs", {actionLog()}}}},
        {P::get_action_log_file_path, j(R"({"actionLogFilePath":"/var/log/quorvane"})")},
        {P::set_action_log_file_path, empty},
        {P::get_current_auth_user, Json{{"credentials", credentials("admin")}}},
        {P::get_all_auth_user, Json{{"credentialsList", {credentials("a"), credentials("b")}}}},
        {P::change_current_auth_user_password, empty},
        {P::delete_auth_user, empty},
        {P::add_auth_user, empty},
        {P::enable_traffic_logs, empty},
        {P::disable_traffic_logs, empty},
        {P::set_traffic_logs_folder, empty},
        {P::get_traffic_logs_folder, j(R"({"trafficLogFolder":"/var/lib/quorvane/traffic"})")},
        {P::get_traffic_logs, Json{{"trafficLogs", trafficLog()}}},
        {P::get_node_refresh_period, j(R"({"refreshPeriod":"Off"})")},
        {P::set_node_refresh_period, empty},
        {P::get_auto_reconnect_status,
         j(R"({"max_attempts":5,"current_attempt":2,"time_of_last_attempt":"2024-05-01T10:00:00Z",
               "current_delay_ms":4000})")},
        {P::get_release_version_info,
         Json{{"data", {{"latest", {version("2.5.0")}}, {"current", {version("2.4.1")}}}}}},
        {P::get_private_dns_enabled, j(R"({"isPrivateDNSEnabled":false})")},
        {P::shutdown, empty},
        {P::set_ipv6_manual_mode, empty},
        {P::set_ipv6, empty},
    };
}

} // namespace

// Each row goes through a full round: the reply is read into a record, the record is checked for
// its name and kept data, written out, and the written form is read and written once more. A new
// procedure needs a row in the table and a new total at the end of this test.
TEST(ProcedureReplies, EveryProcedureHasItsOwnRecordReadingARealisticReply) {
    const auto table = realisticReplies();
    // A set, so that a procedure listed twice counts once. If one row repeated another's procedure
    // and its own went missing, the size would fall one short of the enum's count.
    std::set<int> seen;
    for (const auto& [procedure, data] : table) {
        // Names the procedure in every failure of this pass; without it a failed check in the loop
        // would not tell which row it came from.
        SCOPED_TRACE(toStd(rpcProcedureText(procedure)));
        seen.insert(static_cast<int>(procedure));
        std::unique_ptr<IProcedureResponse> record;
        // The ASSERT form leaves the test when the read throws, so the lines below do not
        // dereference a record that was not made.
        ASSERT_NO_THROW(record = parseRPCResponse(procedure, data));
        EXPECT_EQ(record->name(), procedure);
        // The two SSO replies do have content in the table, yet their records are expected to hold
        // an empty object as data. For rows that are empty anyway the expected value is the same
        // empty object.
        const bool keepsNoData = data.empty() || procedure == P::do_platform_user_sso_login ||
                                 procedure == P::do_platform_user_sso_get_token;
        // For the remaining procedures the whole reply must be kept as it came, including keys
        // that no field of the record stands for.
        EXPECT_EQ(record->data, keepsNoData ? Json::object() : data);
        // The writer writes what its reader reads: reading it back changes nothing.
        const Json written = record->toJson();
        // The second read starts from the written form and is compared with it, not with the
        // original reply, because a writer may change values. The sign-in writer, for one, puts a
        // fixed text in place of the token, and that text must survive the next round.
        std::unique_ptr<IProcedureResponse> again;
        ASSERT_NO_THROW(again = parseRPCResponse(procedure, written)) << json::dump(written);
        // The version writer alone writes "id" for the "_id" it reads.
        const bool versions = procedure == P::get_latest_version ||
                              procedure == P::get_platform_latest_version ||
                              procedure == P::get_release_version_info;
        // The second read looks for "_id" and finds "id", so the id does not come through and the
        // two written forms can differ. For these three procedures the check stops at the second
        // read not throwing.
        if (!versions) {
            EXPECT_EQ(again->toJson(), written);
        }
    }
    // Compares the distinct procedures with the enum itself, so an enum value without a row fails
    // here.
    EXPECT_EQ(seen.size(), enumCount<RPCProcedureName>());
    // Pins the total as a number as well: removing a procedure together with its row would still
    // satisfy the check above, but not this one.
    EXPECT_EQ(enumCount<RPCProcedureName>(), 81u);
}

// The procedures that are never sent have no operation row to pin their readers: each field read
// is compared with the reply here (values away from the defaults).
TEST(ProcedureReplies, NeverSentRepliesReadEachField) {
    // Pairs a reply with a check of its own, since each record type has different fields. The
    // check takes the record by reference and does not become its owner.
    struct Row {
        P procedure;
        Json data;
        std::function<void(const std::unique_ptr<IProcedureResponse>&)> check;
    };
    const Row rows[] = {
        {P::get_nodes_country, j(R"({"list":["CH","DE"]})"),
         [](const auto& r) {
             // Compares the whole list, so the order of the countries counts as well as their
             // names.
             EXPECT_EQ(as<PGetNodeCountryListResponse>(r).list, QStringList({"CH", "DE"}));
         }},
        {P::get_connection_settings, j(R"({"autoReconnect":true,"killSwitch":true})"),
         [](const auto& r) {
             // Both flags are true here, while the realistic row has killSwitch false; a reader
             // that left either one at false would fail.
             EXPECT_EQ(as<PGetConnSettingsResponse>(r).settings,
                       (QuorvaneSDKConnSettings{true, true}));
         }},
        {P::do_lumivoss_mode_start, j(R"({"startResponse":true})"),
         [](const auto& r) { EXPECT_TRUE(as<PStartLumivossModeResponse>(r).startResponse); }},
        {P::do_verify_user_token, j(R"({"result":true})"),
         [](const auto& r) { EXPECT_TRUE(as<PVerifyUserTokenResponse>(r).result); }},
        {P::get_private_dns_enabled, j(R"({"isPrivateDNSEnabled":true})"),
         [](const auto& r) {
             // The realistic row holds false for this flag, which an unread field could also show;
             // true has to come from the reply.
             EXPECT_TRUE(as<PGetPrivateDNSEnabledResponse>(r).isPrivateDNSEnabled);
         }},
        {P::get_current_auth_user, Json{{"credentials", credentials("admin")}},
         [](const auto& r) {
             const auto& c = as<PGetCurrentAuthUserResponse>(r).credentials;
             // The credentials may be missing, so this guards the dereferences below. Inside a
             // lambda, ASSERT returns from the lambda alone, and the loop goes on with the next
             // row.
             ASSERT_TRUE(c);
             EXPECT_EQ(c->username, QStringLiteral("admin"));
             // Must equal all 64 characters of the fixture's hash, so a shortened or masked value
             // fails.
             EXPECT_EQ(c->hashedPassword, QString(64, QLatin1Char('a')));
             EXPECT_FALSE(c->isAdmin);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(toStd(rpcProcedureText(row.procedure)));
        // The temporary record lives until the end of this full expression, so the references
        // taken inside the check stay valid while it runs.
        row.check(parseRPCResponse(row.procedure, row.data));
    }
    // Both version procedures are read into the same record type, so one set of checks serves
    // them. They stand outside the rows because the loop only changes the procedure.
    for (const P p : {P::get_latest_version, P::get_platform_latest_version}) {
        SCOPED_TRACE(toStd(rpcProcedureText(p)));
        const auto record = parseRPCResponse(p, version("2.5.1"));
        const auto& v = as<PGetLatestVersionResponse>(record);
        // The expected number equals 2 * 1000000 + 5 * 1000 + 1 for the tag "2.5.1". The last part
        // is 1 rather than 0, so a reader that dropped it would be noticed.
        EXPECT_EQ(v.version.number, 2005001);
        // Read from the key "_id", which the fixture builds as "v-" plus the tag.
        EXPECT_EQ(v.version.id, QStringLiteral("v-2.5.1"));
        EXPECT_EQ(v.version.tag, QStringLiteral("2.5.1"));
        EXPECT_EQ(v.version.url, QStringLiteral("https://downloads.example/quorvane"));
        EXPECT_EQ(v.version.platform, QStringLiteral("linux"));
        EXPECT_EQ(v.version.note, QStringLiteral("fixes"));
        EXPECT_EQ(v.version.status, QStringLiteral("released"));
    }
}

// Covers the procedures whose row in the realistic table is the empty object, this time with a
// reply that does have content, to show that the content is neither read nor kept.
TEST(ProcedureReplies, RepliesThatCarryNothingReadNothing) {
    const P nothing[] = {P::do_set_connection_settings,
                         P::do_route_stop,
                         P::restart_route,
                         P::restart_service_route,
                         P::clear_inactive_routes,
                         P::clear_tunnel_route_constraint,
                         P::stop_vpn_tunnel,
                         P::set_token,
                         P::do_platform_user_logout,
                         P::do_platform_user_signup,
                         P::add_auth_user,
                         P::change_current_auth_user_password,
                         P::delete_auth_user,
                         P::do_set_sdk_config,
                         P::do_restart_service,
                         P::set_max_auto_reconnection,
                         P::do_enable_log,
                         P::shutdown,
                         P::set_dns_server,
                         P::set_ipv6_manual_mode,
                         P::set_ipv6,
                         P::set_node_refresh_period,
                         P::set_action_log_file_path,
                         P::set_traffic_logs_folder,
                         P::enable_traffic_logs,
                         P::disable_traffic_logs,
                         P::do_set_access_route_constraint,
                         P::do_set_ap_service_route_constraint,
                         P::do_set_platform_route_constraint,
                         P::do_set_lumivoss_route_constraint,
                         P::save_application_mode,
                         P::set_auto_retry_params,
                         P::set_ap_service_auto_retry_params,
                         P::set_pel_access_auto_retry};
    // Catches an entry dropped from the list by accident, which the loop below could not notice.
    // Change the number together with the list.
    EXPECT_EQ(std::size(nothing), 34u);
    for (const P p : nothing) {
        SCOPED_TRACE(toStd(rpcProcedureText(p)));
        // Both keys have types that other readers refuse: a text "routeId" makes do_route_start
        // fail, for example. A procedure wrongly given a reader with fields would therefore tend
        // to throw here instead of passing quietly.
        const auto record = parseRPCResponse(p, j(R"({"routeId":"x","list":5})"));
        EXPECT_EQ(record->name(), p);
        // The unknown content must not stay in the record's data either, unlike the replies that
        // are kept whole.
        EXPECT_TRUE(record->data.empty());
        EXPECT_EQ(record->toJson(), Json::object());
    }
}

namespace {
// What a read may end in. Each value other than Ok belongs to one catch clause of the test below,
// so a new kind of error needs both a value and a clause.
enum class Expect { Ok, TypeError, FormatError, NoElement, General };

// The reply stays literal text until the test body parses it, so the table holds nothing but
// pointers to string literals, which last for the whole run.
struct EdgeCase {
    // Becomes the last part of the test's name through the generator at the end of the table. It
    // must be unique and made of letters, digits and underscores, as googletest requires.
    const char* name;
    P procedure;
    const char* data;
    Expect expect;
    // When left empty it matches any message, as searching for an empty string succeeds at
    // position 0. That makes it a real check only in the cases that fill it in; Expect::General
    // compares the whole message with it.
    const char* mention = ""; // the key the error names, or a part of the message
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EdgeCase. Without it a failure would print the bytes of the struct instead of the case's name.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state; it exists to give the test access to GetParam().
class ReadingRules : public ::testing::TestWithParam<EdgeCase> {};

} // namespace

// The outcome is decided by where control ends up: past the read, or in one of the clauses. Each
// place compares its own outcome with the expected one, so both a missing error and an error of
// the wrong kind fail. An exception of a type not listed leaves the body, and googletest reports
// it as a failure.
TEST_P(ReadingRules, FailsOnlyWhereTheRuleSays) {
    const auto& c = GetParam();
    // Parsed before the try block, so a mistake in a case's own text is not taken for an error of
    // the reader under test.
    const Json data = j(c.data);
    try {
        parseRPCResponse(c.procedure, data);
        // Reached when the read did not throw; a case that expects an error fails here.
        EXPECT_EQ(c.expect, Expect::Ok) << "read without an error";
    } catch (const JsonTypeError& e) {
        // The kind of error is checked first, then that the message names the key at fault. For
        // nested data this is a path, such as "routes[0]" for the first route.
        EXPECT_EQ(c.expect, Expect::TypeError) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    } catch (const JsonFormatError& e) {
        EXPECT_EQ(c.expect, Expect::FormatError) << e.what();
        // The mention includes quotation marks, as in "\"2.0\"", so the message has to quote the
        // bad key exactly as the reply had it.
        EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    } catch (const NoElementError& e) {
        EXPECT_EQ(c.expect, Expect::NoElement) << e.what();
        // Depending on the case, the mention is the unknown text itself ("Lumivoss") or the key
        // that lacks a value ("logLevel").
        EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    } catch (const GeneralError& e) {
        EXPECT_EQ(c.expect, Expect::General) << e.what();
        // Compared in full, so a message that showed a token instead of its mask would fail. In
        // the MFA case both "value" and "token" are masked, although the value is null, while
        // "state" stays readable.
        EXPECT_EQ(toStd(e.message), c.mention);
    }
}

// The cases pin how strict each reader is. An absent route, platform rule set or action log list
// is accepted, but an absent "routes", "deviceInfo" or "dnsServer" is an error. Whole numbers must
// be written as such: 12.5 is refused as a route id, and so is 3.0 as a reconnect limit. Platform
// rule keys must be integers within 64 bits, so "2.0" and 9999999999999999999, which is above
// 9223372036854775807, fail. The connection settings are lenient and accept the text "true" for a
// flag. Errors inside a container name its path, such as "platformRouteConstraint.3".
INSTANTIATE_TEST_SUITE_P(
    Replies, ReadingRules,
    ::testing::Values(
        EdgeCase{"route_absent", P::get_route, "{}", Expect::Ok},
        EdgeCase{"route_null", P::get_route, R"({"route":null})", Expect::Ok},
        EdgeCase{"route_text", P::get_route, R"({"route":"x"})", Expect::TypeError, "route"},
        EdgeCase{"routes_empty", P::get_all_routes, R"({"routes":[]})", Expect::Ok},
        EdgeCase{"routes_absent", P::get_all_routes, "{}", Expect::TypeError, "routes"},
        EdgeCase{"routes_item_not_object", P::get_all_routes, R"({"routes":[3]})",
                 Expect::TypeError, "routes[0]"},
        EdgeCase{"start_id_text", P::do_route_start, R"({"routeId":"12"})", Expect::TypeError,
                 "routeId"},
        EdgeCase{"start_id_fraction", P::do_route_start, R"({"routeId":12.5})", Expect::TypeError,
                 "routeId"},
        EdgeCase{"start_id_absent", P::do_route_start, "{}", Expect::TypeError, "routeId"},
        EdgeCase{"start_from_config_id_absent", P::do_set_user_route_from_config, "{}",
                 Expect::TypeError, "routeId"},
        EdgeCase{"service_info_sha_number", P::get_service_info, R"({"ciCommitSHA":5})",
                 Expect::TypeError, "ciCommitSHA"},
        EdgeCase{"conn_settings_text_flag", P::get_connection_settings,
                 R"({"autoReconnect":"true"})", Expect::Ok},
        EdgeCase{"nodes_absent", P::get_nodes_list, "{}", Expect::TypeError, "list"},
        EdgeCase{"countries_any_items", P::get_nodes_country, R"({"list":[5,null,"CH"]})",
                 Expect::Ok},
        EdgeCase{"reconnect_status_whole", P::get_auto_reconnect_status,
                 R"({"max_attempts":5,"current_attempt":1,"current_delay_ms":2.5})",
                 Expect::TypeError, "current_delay_ms"},
        EdgeCase{"login_empty", P::do_platform_user_login, "{}", Expect::General,
                 "Invalid signin response JSON: {}"},
        EdgeCase{
            "mfa_neither_form_secrets_masked", P::do_platform_user_response_mfa,
            R"({"value":null,"token":"qvu.abc","state":"pending"})", Expect::General,
            R"(Invalid signin response JSON: {"value":"********","token":"********","state":"pending"})"},
        EdgeCase{"login_value_number", P::do_platform_user_login, R"({"value":5})",
                 Expect::TypeError, "value"},
        EdgeCase{"challenge_without_types", P::do_platform_user_login, R"({"mfaId":"m1"})",
                 Expect::TypeError, "mfaTypes"},
        EdgeCase{"sso_session_partial", P::do_platform_user_sso_login,
                 R"({"ssoSessionId":"s","type":"oidc"})", Expect::TypeError, "redirectUri"},
        EdgeCase{"sso_token_pending", P::do_platform_user_sso_get_token, "{}", Expect::Ok},
        EdgeCase{"token_absent", P::get_token, "{}", Expect::Ok},
        EdgeCase{"token_number", P::get_token, R"({"token":5})", Expect::TypeError, "token"},
        EdgeCase{"device_absent", P::get_device_current, "{}", Expect::TypeError, "deviceInfo"},
        EdgeCase{"auth_users_absent", P::get_all_auth_user, "{}", Expect::TypeError,
                 "credentialsList"},
        EdgeCase{"auth_users_empty", P::get_all_auth_user, R"({"credentialsList":[]})", Expect::Ok},
        EdgeCase{"release_inner_not_object", P::get_release_version_info, R"({"data":5})",
                 Expect::TypeError, "data"},
        EdgeCase{"release_item_not_object", P::get_release_version_info, R"({"eol":["1.0.0"]})",
                 Expect::TypeError, "eol[0]"},
        EdgeCase{"dns_absent", P::get_dns_server, "{}", Expect::TypeError, "dnsServer"},
        EdgeCase{"log_without_platform", P::get_log, R"({"content":""})", Expect::TypeError,
                 "platform"},
        EdgeCase{"action_log_path_null", P::get_action_log_file_path,
                 R"({"actionLogFilePath":null})", Expect::TypeError, "actionLogFilePath"},
        EdgeCase{"refresh_period_number", P::get_node_refresh_period, R"({"refreshPeriod":1})",
                 Expect::TypeError, "refreshPeriod"},
        EdgeCase{"max_reconnect_float", P::get_max_auto_reconnection, R"({"maxAutoReconnect":3.0})",
                 Expect::TypeError, "maxAutoReconnect"},
        EdgeCase{"action_logs_absent", P::get_action_log, "{}", Expect::Ok},
        EdgeCase{"action_logs_null", P::get_action_log, R"({"actionLogs":null})", Expect::Ok},
        EdgeCase{"action_logs_object", P::get_action_log, R"({"actionLogs":{}})", Expect::TypeError,
                 "actionLogs"},
        EdgeCase{"traffic_logs_absent", P::get_traffic_logs, "{}", Expect::TypeError,
                 "trafficLogs"},
        EdgeCase{"traffic_folder_null", P::get_traffic_logs_folder, R"({"trafficLogFolder":null})",
                 Expect::Ok},
        EdgeCase{"gateway_start_absent", P::do_lumivoss_mode_start_with_dataSources, "{}",
                 Expect::Ok},
        EdgeCase{"gateway_start_text", P::do_lumivoss_mode_start_with_dataSources,
                 R"({"startResponse":"true"})", Expect::TypeError, "startResponse"},
        EdgeCase{"gateway_stop_text", P::do_lumivoss_mode_stop,
                 R"({"lumivossStopResponse":"true"})", Expect::TypeError, "lumivossStopResponse"},
        EdgeCase{"private_dns_absent", P::get_private_dns_enabled, "{}", Expect::TypeError,
                 "isPrivateDNSEnabled"},
        EdgeCase{"access_rule_absent", P::get_access_route_constraint, "{}", Expect::Ok},
        EdgeCase{"access_rule_null", P::get_access_route_constraint, R"({"routeConstraint":null})",
                 Expect::Ok},
        EdgeCase{"access_rule_list", P::get_access_route_constraint, R"({"routeConstraint":[]})",
                 Expect::TypeError, "routeConstraint"},
        EdgeCase{"platform_rules_null", P::get_platform_route_constraint,
                 R"({"platformRouteConstraint":null})", Expect::Ok},
        EdgeCase{"platform_rule_key_text", P::get_platform_route_constraint,
                 R"({"platformRouteConstraint":{"a":{}}})", Expect::FormatError, "\"a\""},
        EdgeCase{"platform_rule_key_fraction", P::get_platform_route_constraint,
                 R"({"platformRouteConstraint":{"2.0":{}}})", Expect::FormatError, "\"2.0\""},
        EdgeCase{"platform_rule_key_past_int64", P::get_platform_route_constraint,
                 R"({"platformRouteConstraint":{"9999999999999999999":{}}})", Expect::FormatError,
                 "\"9999999999999999999\""},
        EdgeCase{"platform_rule_value_text", P::get_platform_route_constraint,
                 R"({"platformRouteConstraint":{"3":"rule"}})", Expect::TypeError,
                 "platformRouteConstraint.3"},
        EdgeCase{"service_rules_null", P::get_ap_service_route_constraint,
                 R"({"apServiceRouteConstraint":null})", Expect::Ok},
        EdgeCase{"service_rule_value_list", P::get_ap_service_route_constraint,
                 R"({"apServiceRouteConstraint":{"wiki":[]}})", Expect::TypeError,
                 "apServiceRouteConstraint.wiki"},
        EdgeCase{"gateway_rule_absent", P::get_lumivoss_route_constraint, "{}", Expect::Ok},
        EdgeCase{"mode_absent", P::get_application_mode, "{}", Expect::Ok},
        EdgeCase{"mode_wrong_case", P::get_application_mode, R"({"applicationMode":"Lumivoss"})",
                 Expect::NoElement, "Lumivoss"},
        EdgeCase{"mode_number", P::get_application_mode, R"({"applicationMode":1})",
                 Expect::TypeError, "applicationMode"},
        EdgeCase{"retry_flags_absent", P::get_auto_retry_params, "{}", Expect::TypeError,
                 "autoRetryParams"},
        EdgeCase{"retry_flags_text", P::get_pel_access_auto_retry,
                 R"({"autoRetryParams":{"autoRetry":"yes"}})", Expect::TypeError, "autoRetry"},
        EdgeCase{"retry_flags_list", P::get_ap_service_auto_retry_params,
                 R"({"autoRetryParams":[]})", Expect::TypeError, "autoRetryParams"},
        EdgeCase{"parsed_filters_absent", P::get_parse_dest_filter, "{}", Expect::TypeError,
                 "list"},
        EdgeCase{"serialised_filters_absent", P::do_serialise_dest_filter, "{}", Expect::TypeError,
                 "list"},
        EdgeCase{"verify_token_text", P::do_verify_user_token, R"({"result":"yes"})",
                 Expect::TypeError, "result"},
        EdgeCase{"current_auth_user_null", P::get_current_auth_user, R"({"credentials":null})",
                 Expect::Ok},
        EdgeCase{"latest_version_without_tag", P::get_platform_latest_version, "{}",
                 Expect::TypeError, "tag"},
        EdgeCase{"sdk_config_without_level", P::get_sdk_config, R"({"isEnableDatetimeLog":true})",
                 Expect::NoElement, "logLevel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProcedureReplies, SigninFormsAndTheRedactingWriter) {
    // A sign-in reply has two forms, a token or an MFA challenge. This one has the keys of both,
    // and the token wins: the record is granted and the "m1" of the reply is dropped. The result
    // is copied because the record it comes from is a temporary.
    const auto granted = as<PUserLoginResponse>(parseRPCResponse(
        P::do_platform_user_login, j(R"({"value":"qvu.secret","mfaId":"m1","mfaTypes":[]})")));
    EXPECT_TRUE(granted.response.isGranted());
    EXPECT_FALSE(granted.response.mfaId);
    EXPECT_TRUE(granted.response.mfaTypes.isEmpty());
    // The writer puts a fixed text in place of the token and still writes the two MFA keys, as
    // null and an empty list. Comparing the dumped text also fixes the order of the keys.
    EXPECT_EQ(json::dump(granted.toJson()),
              R"({"value":"token_is_redacted_when_sent_to_app","mfaId":null,"mfaTypes":[]})");

    // The same two forms are read from the answer to an MFA challenge. A null value does not count
    // as a token, so the "mfaId" makes this a further challenge.
    const auto challenge = as<PUserResponseMFAResponse>(parseRPCResponse(
        P::do_platform_user_response_mfa, j(R"({"value":null,"mfaId":"m1","mfaTypes":["totp"]})")));
    EXPECT_FALSE(challenge.response.isGranted());
    EXPECT_EQ(challenge.response.mfaId, QStringLiteral("m1"));
    EXPECT_EQ(challenge.response.mfaTypes, QStringList{QStringLiteral("totp")});

    // An empty reply means that the SSO sign-in has not finished: the record has no sign-in
    // response and there is no error. The plain login refuses the same empty reply with a
    // GeneralError.
    const auto pending =
        as<PUserSSOGetTokenResponse>(parseRPCResponse(P::do_platform_user_sso_get_token, j("{}")));
    EXPECT_FALSE(pending.response.signinResponse);
    EXPECT_EQ(pending.toJson(), Json::object());
    // An empty "mfaTypes" list is enough for a challenge; it is the absence of the key that the
    // login case above reports as an error.
    const auto ssoChallenge = as<PUserSSOGetTokenResponse>(
        parseRPCResponse(P::do_platform_user_sso_get_token, j(R"({"mfaId":"m2","mfaTypes":[]})")));
    // Stops the test before the next line dereferences a response that is not there.
    ASSERT_TRUE(ssoChallenge.response.signinResponse);
    EXPECT_EQ(ssoChallenge.response.signinResponse->mfaId, QStringLiteral("m2"));
}

TEST(ProcedureReplies, ReleaseListsReadOneLevelDownWhenTheyCan) {
    // Reduces a reply to the name and length of each list in the record's order, so one comparison
    // covers which kinds exist, how they are ordered and how many versions each has.
    auto kinds = [](const Json& data) {
        const auto r =
            as<PGetAllReleaseVersionResponse>(parseRPCResponse(P::get_release_version_info, data));
        std::vector<std::pair<std::string, std::size_t>> out;
        for (const auto& [kind, list] : r.versions)
            out.emplace_back(toStd(kind), list.size());
        return out;
    };
    // All four kinds are expected in this order even when the reply names a single one; the others
    // come out as empty lists.
    const std::vector<std::pair<std::string, std::size_t>> oneLatest{
        {"latest", 1}, {"current", 0}, {"future", 0}, {"eol", 0}};
    const Json latest = Json::array({version("2.5.0")});
    // The same list is read whether it sits under "data" or at the top level, as the next check
    // shows.
    EXPECT_EQ(kinds(Json{{"data", {{"latest", latest}}}}), oneLatest);
    EXPECT_EQ(kinds(Json{{"latest", latest}}), oneLatest);
    // A null "data" counts as absent and the top level is read instead. Any use of another type
    // differs from this: the number 5 is refused in the edge cases above.
    EXPECT_EQ(kinds(Json{{"data", nullptr}, {"latest", latest}}), oneLatest);
    // The inner object wins over the top level.
    EXPECT_EQ(kinds(Json{{"data", {{"eol", nullptr}}}, {"latest", latest}})[0].second, 0u);
}

// The keys arrive as text and are kept as integers, next to their rules in a list of pairs rather
// than a sorted map.
TEST(ProcedureReplies, PlatformRuleKeysAreIntegersInTheServicesOrder) {
    const auto r = as<PGetPlatformRoutesResponse>(parseRPCResponse(
        P::get_platform_route_constraint,
        Json{{"platformRouteConstraint",
              {{"10", platformRule(10)}, {"2", platformRule(2)}, {"-1", platformRule(1)}}}}));
    ASSERT_EQ(r.platformRouteConstraint.size(), 3u);
    // The order 10, 2, -1 is neither rising by value nor sorted as text, so it can only come from
    // the reply. The last key also shows that negative ones are accepted.
    EXPECT_EQ(r.platformRouteConstraint[0].first, 10);
    EXPECT_EQ(r.platformRouteConstraint[1].first, 2);
    EXPECT_EQ(r.platformRouteConstraint[2].first, -1);
    // Read together with its route.
    ASSERT_TRUE(r.platformRouteConstraint[1].second.route);
    // The fixture gives the route of platformRule(2) the id 40 + 2, so 42 shows that the rule
    // under key 2 got its own route.
    EXPECT_EQ(r.platformRouteConstraint[1].second.route->id, 42);
    // Written back as text keys.
    EXPECT_TRUE(r.toJson()["platformRouteConstraint"].contains("2"));

    // "2" and "02" name one rule: the later value wins, in the place of the first.
    const auto twice = as<PGetPlatformRoutesResponse>(parseRPCResponse(
        P::get_platform_route_constraint,
        Json{{"platformRouteConstraint", {{"2", platformRule(2)}, {"02", platformRule(5)}}}}));
    // Both texts convert to the integer 2, so two entries of the reply become one.
    ASSERT_EQ(twice.platformRouteConstraint.size(), 1u);
    // The id comes from the body of platformRule(5), stored under "02", while the pair's key is 2.
    // The key and the rule's own id are not required to agree.
    EXPECT_EQ(twice.platformRouteConstraint[0].second.id, 5);
}

// A long reply's service rules: every rule in the reply's order with its own service, and of
// several bad rules the first in that order is the one reported.
TEST(ProcedureReplies, ALongReplysServiceRulesKeepTheirOrderAndTheFirstFault) {
    // Keys and nicknames count down from 10000 to 1, so the reply starts with "s10000" and ends
    // with "s1". Neither sorting the keys as text nor as numbers would give that order.
    constexpr int kRules = 10000;
    Json map = Json::object();
    for (int i = 0; i < kRules; ++i) {
        Json rule = serviceRule();
        // Ties the service to its key: the rule under "s42" holds the nickname "n42", so a rule
        // that received another one's service is found.
        rule["quorvaneServices"]["nickname"] = "n" + std::to_string(kRules - i);
        map["s" + std::to_string(kRules - i)] = std::move(rule);
    }
    const auto r = as<PGetAPServiceRoutesResponse>(parseRPCResponse(
        P::get_ap_service_route_constraint, Json{{"apServiceRouteConstraint", map}}));
    // Checked before the loop, which would otherwise index past the end of a shorter result.
    ASSERT_EQ(r.apServiceRouteConstraint.size(), std::size_t(kRules));
    for (int i = 0; i < kRules; ++i) {
        const auto& [key, rule] = r.apServiceRouteConstraint[std::size_t(i)];
        // ASSERT ends the test at the first mismatch; one shifted rule could otherwise print
        // thousands of failures.
        ASSERT_EQ(key, QStringLiteral("s%1").arg(kRules - i));
        ASSERT_EQ(rule.quorvaneServices.nickname, QStringLiteral("n%1").arg(kRules - i));
    }
    // With the keys counting down, "s9000" is at index 1000 and "s100" at 9900, while "s3" and
    // "s2" are neighbours at 9997 and 9998. The first of each pair is the one that must be
    // reported, whether the two faults lie far apart or side by side.
    for (const auto& [first, later] : {std::pair{"s9000", "s100"}, std::pair{"s3", "s2"}}) {
        // A fresh copy for each pair, so the faults of the first round are not still there in the
        // second.
        Json bad = map;
        // Assigning to a key that exists replaces its value and leaves its place in the reply, on
        // which the expected order of the faults depends.
        bad[first] = Json::array();
        bad[later] = "rule";
        try {
            parseRPCResponse(P::get_ap_service_route_constraint,
                             Json{{"apServiceRouteConstraint", bad}});
            // Without this line a read that accepted both bad rules would skip the catch clause
            // and let the test pass.
            ADD_FAILURE() << "read without an error";
        } catch (const JsonTypeError& e) {
            // Compares the full path with the error's key, so naming the later rule or just the
            // outer key is a failure.
            EXPECT_EQ(e.key(), std::string("apServiceRouteConstraint.") + first) << e.what();
        }
    }
}

TEST(ProcedureReplies, ApplicationModeAndRetryFlags) {
    // A reply without a mode falls back to pellatineAccess. A mode that is present but unknown is
    // an error instead, as the case "mode_wrong_case" shows.
    EXPECT_EQ(as<PGetApplicationModeResponse>(parseRPCResponse(P::get_application_mode, j("{}")))
                  .applicationMode,
              ApplicationMode::pellatineAccess);
    EXPECT_EQ(as<PGetApplicationModeResponse>(
                  parseRPCResponse(P::get_application_mode,
                                   j(R"({"applicationMode":"anonymisationServices"})")))
                  .applicationMode,
              ApplicationMode::anonymisationServices);
    // An empty flags object reads as the defaults, whereas leaving out "autoRetryParams"
    // altogether is a type error in the edge cases.
    EXPECT_EQ(as<PGetAutoRetryParamsResponse>(
                  parseRPCResponse(P::get_auto_retry_params, j(R"({"autoRetryParams":{}})")))
                  .autoRetryParams,
              AutoRetryParams{});
    // The text carries the name of the enum in front of the value's name, not the value's name
    // alone.
    EXPECT_EQ(autoRetrySettingTypeText(AutoRetrySettingType::killSwitchOnly),
              QStringLiteral("AutoRetrySettingType.killSwitchOnly"));
}

TEST(ProcedureReplies, LumivossFlagsAreReadOnlyUnderTheirOwnKeys) {
    // A stop reply that has just the start key reads as false without an error, so the flag is
    // neither taken from the wrong key nor required to be present.
    EXPECT_FALSE(as<PStopLumivossModeResponse>(
                     parseRPCResponse(P::do_lumivoss_mode_stop, j(R"({"startResponse":true})")))
                     .lumivossStopResponse);
    EXPECT_TRUE(as<PStartLumivossWithDataSourcesResponse>(
                    parseRPCResponse(P::do_lumivoss_mode_start_with_dataSources,
                                     j(R"({"startResponse":true})")))
                    .startResponse);
}

// A reply read by taking it apart gives what the ordinary read gives, and a bad entry fails it with
// the same error.
template <class Resp>
void expectConsumedLikeRead(const Json& good, std::initializer_list<Json> bads) {
    // Turns the outcome of a read into text that can be compared: the message of the exception, or
    // an empty string when nothing was thrown.
    const auto errorOf = [](const auto& read) {
        try {
            read();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const auto read = Resp::fromJson(good);
    // The two records are compared through their written form, so this helper needs no equality
    // operator on the record type.
    EXPECT_EQ(Resp::consume(good).toJson(), read.toJson());
    for (const Json& bad : bads) {
        // The ordinary read supplies the expected message, so the texts of the errors are not
        // repeated in the tests and may change without touching them.
        const std::string want = errorOf([&] { Resp::fromJson(bad); });
        // Makes sure that the reply really is bad. If the ordinary read accepted it, both messages
        // would be empty and the comparison below would prove nothing.
        EXPECT_FALSE(want.empty()) << json::dump(bad);
        EXPECT_EQ(errorOf([&] { Resp::consume(bad); }), want) << json::dump(bad);
    }
}

TEST(ProcedureReplies, ConsumedServicesListIsTheOrdinaryOne) {
    // The middle service has another id and no "localURIs", so it differs from its neighbours and
    // a wrong order in the list would be seen.
    Json other = service();
    other["_id"] = "s2";
    other.erase("localURIs");
    const Json good{{"list", {service(), other, service()}}};
    const auto taken = PUserAccessesResponse::consume(good);
    ASSERT_EQ(taken.list.size(), 3u);
    EXPECT_EQ(taken.list, PUserAccessesResponse::fromJson(good).list);
    // The entry must still hold its complete source object: keys unknown to the interface, such as
    // "x-extra", are included, and comparing the dumped text covers their order too.
    EXPECT_EQ(json::dump(taken.list[1].rawData.get()), json::dump(other));

    Json noName = service();
    noName.erase("nickname");
    // The bad replies cover an entry that is not an object, an entry without a required key, a
    // "list" of the wrong type and a missing "list".
    expectConsumedLikeRead<PUserAccessesResponse>(good, {Json{{"list", {service(), 5}}},
                                                         Json{{"list", {service(), noName}}},
                                                         Json{{"list", "x"}}, Json::object()});
}

// Also with a list long enough to be read in ranges on several cores.
TEST(ProcedureReplies, ConsumedPlatformRulesAreTheOrdinaryOnes) {
    // Makes a reply with two rules: the first has the given number of filters, some replaced by
    // position, and the second has none. Every position in the map must be below the number of
    // filters.
    const auto rules = [](int filters, const std::map<int, Json>& replaced) {
        Json rule = platformRule(1);
        // A reference into the rule, so the edits below change the rule itself. They must be done
        // before the rule is copied into the returned reply.
        Json& list = rule["destinationFilters"];
        // Starts at 1 because platformRule() already brings one filter: for 3 filters the loop
        // adds two, with the ports 1 and 2.
        for (int i = 1; i < filters; ++i) {
            Json filter = destinationFilter();
            // Each added filter gets its own port number, so filters that changed places would
            // make the written forms differ.
            filter["ports"] = Json{{"list", {i}}};
            list.push_back(std::move(filter));
        }
        for (const auto& [at, value] : replaced)
            list[std::size_t(at)] = value;
        Json other = platformRule(2);
        // An empty list next to the long one checks that a rule without filters is read the same
        // way by both paths.
        other["destinationFilters"] = Json::array();
        return Json{{"platformRouteConstraint", {{"1", rule}, {"2", other}}}};
    };
    // The short list and the long one go through the same checks, so the results must not depend
    // on how the work is divided.
    for (const int filters : {3, 9000}) {
        // Filter 1 is replaced by one whose "protocols" is null and which has no other key; this
        // is accepted, and the protocols are then expected to be unset.
        const Json good = rules(filters, {{1, Json{{"protocols", nullptr}}}});
        const auto taken = PGetPlatformRoutesResponse::consume(good);
        ASSERT_EQ(taken.platformRouteConstraint.size(), 2u);
        EXPECT_EQ(taken.platformRouteConstraint[0].second.destinationFilters.size(), filters);
        EXPECT_FALSE(taken.platformRouteConstraint[0].second.destinationFilters[1].protocols);
        // The two integer keys stay valid and a third, "x", is added, so the fault lies in a key
        // and not in the contents of a rule.
        Json wrongKey = good;
        wrongKey["platformRouteConstraint"]["x"] = platformRule(3);
        // Two of the replies hold two bad filters each, so both ways of reading must agree on
        // which one to report. With 9000 filters the third reply has them at 4500 and 8999, with 3
        // filters at 1 and 2. The first reply has its one fault at the very end, after everything
        // before it was read.
        expectConsumedLikeRead<PGetPlatformRoutesResponse>(
            good, {rules(filters, {{filters - 1, 5}}),
                   rules(filters, {{1, Json{{"ports", "x"}}}, {filters - 1, 5}}),
                   rules(filters, {{filters / 2, Json::array()}, {filters - 1, "x"}}), wrongKey,
                   Json{{"platformRouteConstraint", {{"1", {{"destinationFilters", 1}}}}}}});
    }
}
