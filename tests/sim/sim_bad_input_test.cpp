// What a careless interface could send: the simulator answers as a service would, logs, and
// goes on.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_util.h"
#include "tests/support/json_helpers.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"

using qv::sim::SimEngine;

namespace {

// Pushes one malformed or refused request line at a time into a new signed-in engine through a raw
// link and checks what comes back. A row of the table holds the raw text, the kind of answer
// expected and a word that the error has to contain. The test counts the rejection, takes the
// reply apart according to its error class, and then makes an ordinary call on the same link to
// show that the bad line did not break it.
enum class Outcome { noReply, generic, protocolError };

// The name becomes the suffix of the test's name, so it must be unique in the table and made of
// letters, digits and underscores. Rows that expect no reply leave out the last field, as there is
// no text to search.
struct BadLine {
    const char* name;
    std::string line;
    Outcome outcome;
    const char* mentions = ""; // a word the error text must hold
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadLine. A failing row is then shown by its name instead of a dump of its bytes.
void PrintTo(const BadLine& b, std::ostream* os) {
    *os << b.name;
}

// The data is spliced in as raw JSON text, so a row can send what a typed builder would not:
// req("get_token", "[]") ends in "data":[]. Nothing is escaped, and the request id is fixed at r1,
// which the test looks for in the reply.
std::string req(const char* procedure, const std::string& data) {
    return std::string("{\"reqId\":\"r1\",\"type\":\"procedure\",\"procedure\":\"") + procedure +
           "\",\"data\":" + data + "}";
}

// Used as text, not as a parsed value, because the rows paste it into request lines.
const std::string& kAuto = qvtest::kAutoText;
// All five hops are filled in, so the extra start_on_boot key is the one thing left for the
// simulator to object to.
const std::string kChainWithFlag = R"({"pu1":)" + kAuto + R"(,"pu2":)" + kAuto + R"(,"ps1":)" +
                                   kAuto + R"(,"ps2":)" + kAuto + R"(,"pr":)" + kAuto +
                                   R"(,"start_on_boot":true})";

// The rows run from the outside of a request inwards. Without a readable text reqId there is
// nothing to address a reply to, so the line is dropped; with one, a bad type or procedure gives a
// generic error; a known procedure with bad data gives a protocol error. Many rows are near misses
// in spelling, and the word to find is then the accepted key: restart_route is sent routeId and
// the error must say routeID, while get_route does take routeId but refuses both "1" and 1.0.
std::vector<BadLine> badLines() {
    return {
        {"not_json", "this is not json", Outcome::noReply},
        {"empty", "", Outcome::noReply},
        {"cut_short", R"({"reqId":"r1","type":)", Outcome::noReply},
        {"a_list", "[]", Outcome::noReply},
        {"no_req_id", R"({"type":"procedure","procedure":"get_token","data":{}})",
         Outcome::noReply},
        {"numeric_req_id", R"({"reqId":5,"type":"procedure","procedure":"get_token","data":{}})",
         Outcome::noReply},
        {"wrong_type", R"({"reqId":"r1","type":"Procedure","procedure":"get_token","data":{}})",
         Outcome::generic, "type"},
        {"unknown_procedure", req("no_such_procedure", "{}"), Outcome::generic,
         "no_such_procedure"},
        {"procedure_in_capitals", req("GET_TOKEN", "{}"), Outcome::generic, "GET_TOKEN"},
        {"numeric_procedure", R"({"reqId":"r1","type":"procedure","procedure":7,"data":{}})",
         Outcome::generic, "7"},
        {"data_null", req("get_token", "null"), Outcome::protocolError, "object"},
        {"data_list", req("get_token", "[]"), Outcome::protocolError, "object"},
        {"extra_key", req("get_token", R"({"token":"x"})"), Outcome::protocolError, "token"},
        {"restart_with_routeId", req("restart_route", R"({"routeId":1})"), Outcome::protocolError,
         "routeID"},
        {"route_id_as_text", req("get_route", R"({"routeId":"1"})"), Outcome::protocolError,
         "routeId"},
        {"route_id_as_real", req("get_route", R"({"routeId":1.0})"), Outcome::protocolError,
         "routeId"},
        {"platform_key_spelling",
         req("do_set_platform_route_constraint",
             R"({"key":1,"platformRouteConstraint":{},"command":"modify"})"),
         Outcome::protocolError, "platformrouteConstraint"},
        {"platform_key_as_text",
         req("do_set_platform_route_constraint", R"({"key":"1","command":"delete"})"),
         Outcome::protocolError, "key"},
        {"gateway_sources_spelling",
         req("do_lumivoss_mode_start_with_dataSources",
             R"({"dataSourceCount":0,"dataSources":[]})"),
         Outcome::protocolError, "datasources"},
        {"traffic_folder_plural", req("set_traffic_logs_folder", R"({"trafficLogsFolder":"/x"})"),
         Outcome::protocolError, "trafficLogFolder"},
        {"sso_session_spelling", req("do_platform_user_sso_get_token", R"({"sessionId":"x"})"),
         Outcome::protocolError, "sessionID"},
        {"filter_size_camel",
         req("get_parse_dest_filter", R"({"destinationFiltersSize":0,"destination_filters":[]})"),
         Outcome::protocolError, "destination_filters_size"},
        {"sdk_config_wrapped",
         req("do_set_sdk_config",
             R"({"config":{"logLevel":"Info","sdkNodePort":null,"reconnectCount":null,"isEnableDatetimeLog":true}})"),
         Outcome::protocolError, "logLevel"},
        {"log_level_lower_case",
         req("do_set_sdk_config",
             R"({"logLevel":"info","sdkNodePort":null,"reconnectCount":null,"isEnableDatetimeLog":true})"),
         Outcome::protocolError, "logLevel"},
        {"start_with_start_on_boot",
         req("do_route_start", R"({"mode":"privacy","routeConstraint":)" + kChainWithFlag + "}"),
         Outcome::protocolError, "start_on_boot"},
        {"start_with_missing_hop",
         req("do_route_start", R"({"mode":"privacy","routeConstraint":{"pu1":)" + kAuto + "}}"),
         Outcome::protocolError, "pu2"},
        {"mfa_type_not_totp",
         req("do_platform_user_response_mfa", R"({"mfaId":"x","mfaType":"sms","mfaResponse":"1"})"),
         Outcome::protocolError, "totp"},
        {"password_in_clear",
         req("add_auth_user",
             R"({"user":{"username":"u","isAdmin":false,"hashedPassword":"secret"}})"),
         Outcome::protocolError, "hashedPassword"},
        {"mode_unknown", req("save_application_mode", R"({"applicationMode":"Lumivoss"})"),
         Outcome::protocolError, "Lumivoss"},
        {"retry_type_unknown",
         req("set_pel_access_auto_retry",
             R"({"settingType":"both","autoRetryParams":{"autoRetry":true,"killSwitch":false}})"),
         Outcome::protocolError, "settingType"},
        {"reversed_window", req("get_traffic_logs", R"({"timestampStart":10,"timestampEnd":5})"),
         Outcome::protocolError, "timestampEnd"},
    };
}

class BadInput : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadInput, GetsTheServicesErrorAndChangesNothingElse) {
    const BadLine& bad = GetParam();
    // Declared before the engine, so that it is in place when the engine is built and goes away
    // after it.
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    qvtest::RawLink link(engine);
    link.sendLine(QString::fromStdString(bad.line));
    // Checked for all outcomes, since for a line that gets no reply this count is the one sign
    // that it was seen and refused.
    EXPECT_EQ(engine.rejectedLines(), 1);
    if (bad.outcome == Outcome::noReply) {
        EXPECT_TRUE(link.lines.empty());
    } else {
        // Fatal on failure, because the next line reads the first element.
        ASSERT_EQ(link.lines.size(), 1u);
        const Json reply = json::parse(link.lines[0]);
        EXPECT_EQ(reply["reqId"], "r1");
        EXPECT_EQ(reply["type"], "procedure");
        std::string text;
        // The two classes carry their text under different keys: a generic error in data.error, an
        // sdk error in data.message beside a numeric code.
        if (bad.outcome == Outcome::generic) {
            EXPECT_EQ(reply["errorClass"], "generic");
            text = reply["data"]["error"];
        } else {
            EXPECT_EQ(reply["errorClass"], "sdk");
            EXPECT_EQ(reply["data"]["code"], 2000);
            text = reply["data"]["message"];
        }
        EXPECT_NE(text.find(bad.mentions), std::string::npos) << text;
    }
    // the link is still served
    EXPECT_TRUE(link.call("get_token")["data"]["token"].is_string());
}

// A row shows up as Sim/BadInput.GetsTheServicesErrorAndChangesNothingElse/not_json, so a single
// one can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Sim, BadInput, ::testing::ValuesIn(badLines()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
