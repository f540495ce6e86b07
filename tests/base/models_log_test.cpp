/*
 * Reads action-log and traffic-log records from JSON, writes them back, and compares values, exact
 * output text and the key a type error names. entry() builds a minimal action-log entry to which a
 * case adds members or gives another level or action; the tables pass it through fromJson and,
 * where the output matters, toJson and json::dump. The last test takes whole replies the same way
 * and compares them with fixture files, so a change in key order, defaults or number form shows
 * there too.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "models/action_log.h"
#include "models/traffic_log.h"
#include "tests/support/json_helpers.h"

using qvtest::expectTypeError;
using qvtest::J;

namespace {

// Binary mode keeps the line ends as stored, since the exports are compared byte for byte. A file
// that can't be opened gives an empty string, and the comparison then fails.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/base/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An entry with only the required keys, plus what a case adds.
std::string entry(const std::string& extra = "", const std::string& level = "INFO",
                  const std::string& action = "ROUTE_STARTED") {
    // extra lands just before the closing brace, so it must be empty or begin with a comma. level
    // and action go between quotes unescaped, so they must already be valid inside a JSON string.
    return R"({"timestamp":"t","level":")" + level + R"(","action":")" + action +
           R"(","route":{"id":1},"user":"u","status":"SUCCESS")" + extra + "}";
}

} // namespace

// Level and status are matched without regard to case but untrimmed, and unknown text falls back
// to info or success. Action and connection mode must match exactly, or NoElementError is thrown;
// a missing or null mode reads as access.
TEST(ActionLogRecord, LevelAndStatusForgiveActionAndModeDoNot) {
    struct Case {
        const char* level;
        LogLevel expected;
    } levels[] = {{"warning", LogLevel::warning},
                  {"Error", LogLevel::error},
                  {"INFO", LogLevel::info},
                  {"wArNiNg", LogLevel::warning},
                  {"bogus", LogLevel::info},
                  {"WARNINGS", LogLevel::info},
                  {" ERROR", LogLevel::info},
                  {"", LogLevel::info},
                  // Unicode upper case: the dotless i becomes I, the long s becomes S.
                  {"\u0131nfo", LogLevel::info},
                  {"warn\u0131ng", LogLevel::warning},
                  {"\u00e9rror", LogLevel::info}};
    for (const auto& c : levels)
        EXPECT_EQ(ActionLog::fromJson(J(entry("", c.level))).level, c.expected) << c.level;

    struct StatusCase {
        const char* status;
        LogStatus expected;
    } statuses[] = {{"failed", LogStatus::failed},
                    {"Partial", LogStatus::partial},
                    {"OK", LogStatus::success},
                    {"\u017fucce\u017f\u017f", LogStatus::success},
                    {"FA\u0131LED", LogStatus::failed},
                    {"PART\u0130AL", LogStatus::success}, // the dotted capital I is no I
                    {"FAILED_", LogStatus::success}};
    for (const auto& c : statuses) {
        // entry() fixes the status at SUCCESS, so it is replaced in the parsed value.
        auto in = J(entry());
        in["status"] = J(std::string("\"") + c.status + "\"");
        EXPECT_EQ(ActionLog::fromJson(in).status, c.expected) << c.status;
    }

    // Walks the enum by index, so a new action is covered without a change here; the values must
    // run from 0 to enumCount - 1 without gaps.
    for (std::size_t i = 0; i < enumCount<LogAction>(); ++i) {
        const auto action = static_cast<LogAction>(i);
        EXPECT_EQ(ActionLog::fromJson(J(entry("", "INFO", std::string(enumName(action))))).action,
                  action);
    }
    for (const char* action : {"route_started", "ROUTE_START", "Route_Started"}) {
        try {
            ActionLog::fromJson(J(entry("", "INFO", action)));
            ADD_FAILURE() << action;
        } catch (const NoElementError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unknown action: ") + action);
        }
    }

    EXPECT_EQ(ActionLog::fromJson(J(entry())).connectionMode, ConnectionMode::access);
    EXPECT_EQ(ActionLog::fromJson(J(entry(R"(,"connection_mode":null)"))).connectionMode,
              ConnectionMode::access);
    EXPECT_EQ(ActionLog::fromJson(J(entry(R"(,"connection_mode":"services")"))).connectionMode,
              ConnectionMode::services);
    EXPECT_THROW(ActionLog::fromJson(J(entry(R"(,"connection_mode":"Services")"))), NoElementError);
    expectTypeError([] { ActionLog::fromJson(J(entry(R"(,"connection_mode":1)"))); },
                    "connection_mode", "mode 1");
}

TEST(ActionLogRecord, OptionalPartsAreWrittenOnlyWhenPresent) {
    // The start shared by all the outputs. entry() gives the route just a numeric id, so the id
    // has turned into text and the other route members are defaults.
    const char* const required = R"({"timestamp":"t","level":"INFO","action":"ROUTE_STARTED",)"
                                 R"("route":{"id":"1","name":"","data_source":"",)"
                                 R"("data_source_filter":"","refresh_period":"Off",)"
                                 R"("start_on_boot":false},"user":"u","status":"SUCCESS",)";
    // Absent and null parts leave no key, while an empty object or list is kept and written. In
    // the last case b has no old, which is written as null; the parts come out in the writer's
    // order, but the keys inside details and changes keep the order of the input.
    struct Case {
        std::string extra;
        std::string written;
    } cases[] = {
        {"", R"("connection_mode":"access"})"},
        {R"(,"changes":{})", R"("changes":{},"connection_mode":"access"})"},
        {R"(,"changes":null,"details":null,"error":null,"impacted_features":null)",
         R"("connection_mode":"access"})"},
        {R"(,"error":"e","impacted_features":[],"changes":{"b":{"new":1},"a":{"old":[1],"new":null}},"details":{"z":1.0,"a":null})",
         R"("details":{"z":1.0,"a":null},"changes":{"b":{"old":null,"new":1},)"
         R"("a":{"old":[1],"new":null}},"impacted_features":[],"error":"e","connection_mode":"access"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::dump(ActionLog::fromJson(J(entry(c.extra))).toJson()), required + c.written)
            << c.extra;

    const auto a = ActionLog::fromJson(J(entry(cases[3].extra)));
    // Stops the test here, before the dereference and at(1) below, if there are too few changes.
    ASSERT_TRUE(a.changes);
    ASSERT_EQ(a.changes->size(), 2u);
    EXPECT_EQ(a.changes->at(0).first, "b"); // the service's order, not sorted
    EXPECT_EQ(a.changes->at(0).second.toString(), "null → 1");
    EXPECT_EQ(a.changes->at(1).second.toString(), "[1] → null");
    EXPECT_EQ((ChangeDetail{"Off", "5m"}).toString(), "Off → 5m");
}

TEST(ActionLogRecord, EachReadingRuleFailsNamingItsKey) {
    // The key tells where a nested value failed: changes.name for an object member,
    // impacted_features[1] for a list item. The BOGUS entry breaks two rules and expects the type
    // error for status, so that type must be checked before the action is looked up.
    struct Case {
        std::string in;
        const char* key;
    } cases[] = {
        {R"({"level":"INFO","action":"ROUTE_STARTED","route":{},"user":"u","status":"S"})",
         "timestamp"},
        {R"({"timestamp":"t","level":1,"action":"ROUTE_STARTED","route":{},"user":"u","status":"S"})",
         "level"},
        {R"({"timestamp":"t","level":"I","action":"ROUTE_STARTED","user":"u","status":"S"})",
         "route"},
        {R"({"timestamp":"t","level":"I","action":"ROUTE_STARTED","route":[],"user":"u","status":"S"})",
         "route"},
        {R"({"timestamp":"t","level":"I","action":"ROUTE_STARTED","route":{},"status":"S"})",
         "user"},
        {R"({"timestamp":"t","level":"I","action":"ROUTE_STARTED","route":{},"user":"u"})",
         "status"},
        {R"({"timestamp":"t","level":null,"action":"ROUTE_STARTED","route":{},"user":"u","status":"S"})",
         "level"},
        {R"({"timestamp":"t","level":"I","action":["ROUTE_STARTED"],"route":{},"user":"u","status":"S"})",
         "action"},
        {R"({"timestamp":"t","level":"I","action":"ROUTE_STARTED","route":{},"user":"u","status":{}})",
         "status"},
        {R"({"timestamp":"t","level":"I","action":"BOGUS","route":{},"user":"u","status":false})",
         "status"},
        {entry(R"(,"details":[1])"), "details"},
        {entry(R"(,"changes":[])"), "changes"},
        {entry(R"(,"changes":{"name":"x"})"), "changes.name"},
        {entry(R"(,"impacted_features":"all")"), "impacted_features"},
        {entry(R"(,"impacted_features":["a",2])"), "impacted_features[1]"},
        {entry(R"(,"error":false)"), "error"},
    };
    for (const auto& c : cases)
        expectTypeError([&] { ActionLog::fromJson(J(c.in)); }, c.key, c.in);
}

TEST(RouteSnapshotRecord, DefaultsIdTextAndOptionalKeys) {
    // Numbers become their JSON text, and both null and a missing key give the text "null", not an
    // empty string.
    struct Case {
        const char* in;
        const char* id;
    } ids[] = {{R"({"id":12})", "12"},
               {R"({"id":"r-12"})", "r-12"},
               {R"({"id":1.5})", "1.5"},
               {R"({"id":null})", "null"},
               {R"({})", "null"}};
    for (const auto& c : ids)
        EXPECT_EQ(RouteSnapshot::fromJson(J(c.in)).id, c.id) << c.in;

    // An empty destination_filters list is not written, unlike the empty impacted_features of an
    // action log, which is.
    const auto s = RouteSnapshot::fromJson(J(R"({"id":12,"destination_filters":[]})"));
    EXPECT_EQ(json::dump(s.toJson()),
              R"({"id":"12","name":"","data_source":"","data_source_filter":"",)"
              R"("refresh_period":"Off","start_on_boot":false})");

    // A key missing from the nested route is reported as plain id, with no route in front, while a
    // bad filter carries its index. The text "true" is not converted to a bool.
    struct Bad {
        const char* in;
        const char* key;
    } bad[] = {
        {R"({"destination_filters":[1]})", "destination_filters[0]"},
        {R"({"destination_filters":{}})", "destination_filters"},
        {R"({"route_constraint":"auto"})", "route_constraint"},
        {R"({"route":5})", "route"},
        {R"({"route":{"status":"ROUTE_ACTIVE"}})", "id"},
        {R"({"start_on_boot":"true"})", "start_on_boot"},
        {R"({"name":3})", "name"},
    };
    for (const auto& c : bad)
        expectTypeError([&] { RouteSnapshot::fromJson(J(c.in)); }, c.key, c.in);
}

// The route and the chain of a snapshot are the entry's own: a copy changed or emptied leaves
// the original as it was, and two entries are equal by what they hold.
TEST(RouteSnapshotRecord, CopiesHoldTheirOwnRouteAndChain) {
    const auto original = RouteSnapshot::fromJson(
        J(R"({"id":3,"route":{"id":3,"status":"ROUTE_ACTIVE","pu1":"1.1.1.1"},)"
          R"("route_constraint":{"pu1":{"country":"France","ip":null,"continent":null},"pu2":)" +
          qvtest::kAutoText + R"(,"ps1":)" + qvtest::kAutoText + R"(,"ps2":)" + qvtest::kAutoText +
          R"(,"pr":)" + qvtest::kAutoText + "}}"));
    ASSERT_TRUE(original.route);
    ASSERT_TRUE(original.routeConstraint);
    const std::string written = json::dump(original.toJson());

    RouteSnapshot changed = original;
    EXPECT_EQ(changed, original);
    // Both edits reach through route and routeConstraint; if the copy shared either with the
    // original, the dump below would differ from written.
    changed.route->id = 4;
    changed.routeConstraint->pu1.country = QStringLiteral("Spain");
    EXPECT_NE(changed, original);
    EXPECT_EQ(json::dump(original.toJson()), written);

    RouteSnapshot emptied = original;
    emptied.route.reset();
    EXPECT_NE(emptied, original);
    emptied.routeConstraint.reset();
    // With both parts gone just the id differs from the defaults, so this equals a snapshot read
    // from an id alone.
    EXPECT_EQ(emptied, RouteSnapshot::fromJson(J(R"({"id":3})")));
    // Assigns onto a snapshot whose two parts are empty, so assignment has to create them, not
    // just overwrite what is there.
    emptied = original;
    EXPECT_EQ(emptied, original);
    // changed has held route id 4 since the edit above, and is not read again after the move.
    const RouteSnapshot moved = std::move(changed);
    EXPECT_EQ(moved.route->id, 4);
    EXPECT_EQ(json::dump(original.toJson()), written);
}

TEST(TrafficLogRecord, NumberTypes) {
    // Both arguments are pasted in as raw JSON, so a case can choose an integer, a real number or,
    // with its own quotes, a string.
    auto log = [](const std::string& down, const std::string& routeId = "7") {
        return R"({"timestamp_start":1,"timestamp_end":2,"route_entries":[{"route_uuid":"u",)"
               R"("route_id":)" +
               routeId +
               R"(,"vantrel":"v","visited":[{"service":"s","count":1}],)"
               R"("consumption":{"down_bytes":)" +
               down + R"(,"up_bytes":1e3},"timestamp_start":1,"timestamp_end":2}]})";
    };
    // The writer has its own key order: visited comes before consumption in the input but last
    // here. The input 1e3 is written as 1000.0.
    const char* const written =
        R"({"timestamp_start":1,"timestamp_end":2,"route_entries":[{"route_uuid":"u",)"
        R"("route_id":7,"vantrel":"v","consumption":{"down_bytes":1024.0,"up_bytes":1000.0},)"
        R"("timestamp_start":1,"timestamp_end":2,"visited":[{"service":"s","count":1}]}]})";
    // An integer byte count is that number of bytes; the writer always writes real numbers.
    EXPECT_EQ(json::dump(TrafficLog::fromJson(J(log("1024.0"))).toJson()), written);
    EXPECT_EQ(json::dump(TrafficLog::fromJson(J(log("1024"))).toJson()), written);

    expectTypeError([&] { TrafficLog::fromJson(J(log("\"1024\""))); }, "down_bytes", "text bytes");
    // The leniency goes one way: an integer is accepted as a byte count, but 7.0 is not accepted
    // as an integer id.
    expectTypeError([&] { TrafficLog::fromJson(J(log("1024", "7.0"))); }, "route_id", "7.0");
    struct Bad {
        const char* in;
        const char* key;
    } bad[] = {
        {R"({"timestamp_start":1.0,"timestamp_end":2,"route_entries":[]})", "timestamp_start"},
        {R"({"timestamp_start":1,"route_entries":[]})", "timestamp_end"},
        {R"({"timestamp_start":1,"timestamp_end":2})", "route_entries"},
        {R"({"timestamp_start":1,"timestamp_end":2,"route_entries":[[]]})", "route_entries[0]"},
    };
    for (const auto& c : bad)
        expectTypeError([&] { TrafficLog::fromJson(J(c.in)); }, c.key, c.in);
    for (const char* key : {"route_uuid", "route_id", "vantrel", "visited", "consumption",
                            "timestamp_start", "timestamp_end"}) {
        // Parses afresh in each round, so that one key alone is missing. The outer record keeps
        // its own timestamp_start and timestamp_end, so an error naming those comes from the
        // entry.
        Json in = J(log("1.0"));
        in["route_entries"][0].erase(key);
        expectTypeError([&] { TrafficLog::fromJson(in); }, key, key);
    }
    expectTypeError([] { VisitedService::fromJson(J(R"({"service":"s","count":1.0})")); }, "count",
                    "count 1.0");
}

// The audit-log exports: the action log as an indented list of entries, the traffic log as its
// own record, both with two-space indentation.
TEST(LogExports, MatchTheGoldenFiles) {
    // The keys are out of the writer's order, id is a number in one entry and text in the other,
    // and level and status vary in case, so the export shows what reading into a record does to
    // them.
    const Json reply = J(R"([
      {"connection_mode":"access","route":{"start_on_boot":true,"refresh_period":"5m",
        "destination_filters":[{"ports":{"from":80,"to":443},"addresses":null,"protocols":{"tcp":true}}],
        "route_constraint":{"pr":{"country":"SE"},"pu1":{},"pu2":{},"ps1":{},"ps2":{},"start_on_boot":true},
        "name":"Office","data_source":"local_traffic_capture","id":12},
       "status":"success","user":"ada@example.invalid","action":"ROUTE_EDITED","level":"info",
       "impacted_features":["anonymisationPlatform"],"timestamp":"2024-05-01T10:00:00Z",
       "changes":{"refresh_period":{"old":"Off","new":"5m"},"weight":{"new":2,"old":45.0}}},
      {"error":"no exit node","details":{"reason":"timeout","after_ms":10000},"timestamp":"2024-05-01T10:05:00Z",
       "level":"Error","action":"ROUTE_FAILED","user":"system","status":"FAILED","connection_mode":"services",
       "route":{"id":"7","route":{"mode":"Tunnel","status":"ROUTE_INACTIVE","id":7,"pu1":"1.1.1.1","pr":"5.5.5.5"}}}
    ])");
    // ActionLog reads a single entry, so the list is rebuilt from the records; dumping reply
    // itself would keep the received form.
    Json actions = Json::array();
    for (const Json& item : reply)
        actions.push_back(ActionLog::fromJson(item).toJson());
    EXPECT_EQ(json::dumpIndented(actions), readFixture("action_logs_export.json"));

    // Mixes integer and real byte counts, which are all written as reals (2.048e3 as 2048.0), and
    // has one entry with an empty visited list.
    const Json traffic = J(R"({"route_entries":[
        {"visited":[{"count":3,"service":"wiki.acme"}],"timestamp_end":1714554000000,
         "timestamp_start":1714550400000,"consumption":{"up_bytes":512.5,"down_bytes":1024},
         "vantrel":"5.5.5.5","route_id":7,"route_uuid":"3f2a"},
        {"route_uuid":"3f2a","route_id":7,"vantrel":"5.5.5.5","visited":[],
         "consumption":{"down_bytes":0,"up_bytes":2.048e3},
         "timestamp_start":1714554000000,"timestamp_end":1714557600000}],
      "timestamp_end":1714636800000,"timestamp_start":1714550400000})");
    EXPECT_EQ(json::dumpIndented(TrafficLog::fromJson(traffic).toJson()),
              readFixture("traffic_logs_export.json"));
}
