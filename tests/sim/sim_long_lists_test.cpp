// The scenarios of the lists a page shows at 100,000 entries: each list's length, entries that
// read as the wire needs them (the fixture's first, the generated ones after), distinct keys for
// the rows, and a reply line the link accepts.
#include <functional>
#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include <QDateTime>

#include "config/config.h"
#include "tests/sim/sim_test_util.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"

using qv::sim::SimEngine;
using qvtest::RawLink;

namespace {

// Typed as 64 bits because it is added to and taken from epoch milliseconds, which don't fit in
// 32.
constexpr std::int64_t kHourMs = 3600 * 1000;

// Accepts lower-case digits only, and an empty text passes, so a caller has to check the length as
// well.
bool isHex(const std::string& text) {
    return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void checkService(const Json& s) {
    for (const char* k : {"_id", "nickname", "publicIP", "localIP"})
        EXPECT_TRUE(s[k].is_string()) << k;
    EXPECT_TRUE(s["status"]["active"].is_boolean());
    EXPECT_TRUE(s["tenant"]["name"].is_string());
}

// A rule carries a whole service record, which is held to the same shape as an entry of the
// service list, and two separate chains of five hops.
void checkServiceRule(const Json& rule) {
    checkService(rule["quorvaneServices"]);
    for (const char* chain : {"quorvaneRouteConstraint", "tunnelRouteConstraint"})
        for (const char* hop : {"pu1", "pu2", "ps1", "ps2", "pr"})
            EXPECT_TRUE(rule[chain][hop].is_object()) << chain << " " << hop;
    for (const char* k : {"dataSource", "dataSourceFilter", "refreshPeriod"})
        EXPECT_TRUE(rule[k].is_string()) << k;
    EXPECT_TRUE(rule["startOnBoot"].is_boolean());
}

void checkNode(const Json& n) {
    EXPECT_TRUE(n["_id"].is_string());
    EXPECT_TRUE(n["address"].is_string());
    EXPECT_TRUE(n["masterCompatible"].is_boolean());
    EXPECT_TRUE(n["status"]["active"].is_boolean());
    for (const char* k : {"country", "continent", "city"})
        EXPECT_TRUE(n["location"][k].is_string()) << k;
    // These two stop the helper before get<double>() is tried on a wrong type. A coordinate must
    // be written as a real: 45 would be read as an integer and fail, 45.0 passes.
    ASSERT_TRUE(n["location"]["lat"].is_number_float()) << n.dump();
    ASSERT_TRUE(n["location"]["lng"].is_number_float()) << n.dump();
    EXPECT_LE(std::abs(n["location"]["lat"].get<double>()), 90.0);
    EXPECT_LE(std::abs(n["location"]["lng"].get<double>()), 180.0);
}

void checkActionLog(const Json& a) {
    static const std::set<std::string> actions = {
        "ROUTE_CREATED", "ROUTE_DELETED",      "ROUTE_EDITED",
        "ROUTE_STARTED", "ROUTE_CONNECTED",    "ROUTE_STOPPED",
        "ROUTE_FAILED",  "ROUTE_RECONNECTING", "ROUTE_REFRESHING"};
    for (const char* k : {"timestamp", "level", "action", "user", "status"})
        EXPECT_TRUE(a[k].is_string()) << k;
    EXPECT_TRUE(actions.count(a["action"].get<std::string>())) << a["action"];
    EXPECT_TRUE(a["route"].is_object());
    EXPECT_TRUE(a["route"]["name"].is_string());
    // The text must parse as an ISO date with milliseconds; being a string is not enough.
    EXPECT_TRUE(
        QDateTime::fromString(toQ(a["timestamp"].get<std::string>()), Qt::ISODateWithMs).isValid());
    EXPECT_TRUE(a["connection_mode"] == "access" || a["connection_mode"] == "services");
}

void checkTrafficEntry(const Json& e) {
    EXPECT_TRUE(e["route_uuid"].is_string());
    EXPECT_TRUE(e["route_id"].is_number_integer());
    EXPECT_TRUE(e["vantrel"].is_string());
    // Without this an empty array would pass, as the loop below would have nothing to check.
    ASSERT_FALSE(e["visited"].empty());
    for (const Json& v : e["visited"]) {
        EXPECT_TRUE(v["service"].is_string());
        EXPECT_TRUE(v["count"].is_number_integer());
    }
    // A byte count written as an integer fails the whole log.
    EXPECT_TRUE(e["consumption"]["down_bytes"].is_number_float());
    EXPECT_TRUE(e["consumption"]["up_bytes"].is_number_float());
    EXPECT_TRUE(e["timestamp_start"].is_number_integer());
    // Equal times are allowed, so an entry may start and end in the same millisecond.
    EXPECT_LE(e["timestamp_start"].get<std::int64_t>(), e["timestamp_end"].get<std::int64_t>());
}

void checkWebUser(const Json& u) {
    EXPECT_TRUE(u["username"].is_string());
    EXPECT_TRUE(u["isAdmin"].is_boolean());
    const std::string hash = u["hashedPassword"].get<std::string>();
    // The length is checked apart from the digits because isHex() accepts an empty text.
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_TRUE(isHex(hash)) << hash;
}

// A source is a bare string rather than an object, so the checks are on the text itself: one fixed
// name, or a name with the interface prefix.
void checkDataSource(const Json& d) {
    ASSERT_TRUE(d.is_string());
    const std::string name = d.get<std::string>();
    EXPECT_TRUE(name == "local_traffic_capture" || name.starts_with("network_interface_")) << name;
}

// Called from the test body through the row's request, not while the table is built, so the time
// is read while the test's clock exists. The day is wider than the 23 hours the entries' starts
// are spread over, so the whole log is asked for.
Json lastDay() {
    const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
    return Json{{"timestampStart", now - 24 * kHourMs}, {"timestampEnd", now}};
}

// One list to test: the scenario that makes it long, the request that reads it, and what its reply
// must hold. The list and the keys are JSON pointers, the first from the reply's data and the
// others from an entry. The request is a function so that it can depend on the time of the test.
struct LongList {
    const char* name;
    const char* scenario;
    const char* procedure;
    std::function<Json()> request;
    const char* list; // where the list lies in the reply's data
    std::size_t length;
    std::function<void(const Json& entry)> shape;
    // What tells the entries apart (a page keys its rows by it); empty: the entry itself.
    std::vector<const char*> keys;
};

void PrintTo(const LongList& row, std::ostream* os) {
    *os << row.name;
}

// A default Json would be null; a request without parameters still sends an object.
Json nothing() {
    return Json::object();
}

std::vector<LongList> longLists() {
    // Returns a request function that keeps the pointer to the type. That is sound because the
    // callers pass string literals, which live as long as the program.
    const auto nodes = [](const char* type) { return [type] { return Json{{"type", type}}; }; };
    return {
        {"platform_services",
         "many-platform-services",
         "get_user_services_accesses",
         nothing,
         "/list",
         100000,
         checkService,
         {"/_id"}},
        {"platform_service_rules",
         "many-platform-services",
         "get_ap_service_route_constraint",
         nothing,
         "/apServiceRouteConstraint",
         25000,
         checkServiceRule,
         {}},
        {"pu_nodes",
         "long-node-lists",
         "get_nodes_list",
         nodes("pu"),
         "/list",
         100000,
         checkNode,
         {"/_id", "/address"}},
        {"master_nodes",
         "long-node-lists",
         "get_nodes_list",
         nodes("master"),
         "/list",
         100000,
         [](const Json& n) {
             // The master list has the common node shape and one more condition: each entry that
             // is looked at must be able to serve as master.
             checkNode(n);
             EXPECT_TRUE(n["masterCompatible"].get<bool>());
         },
         {"/_id", "/address"}},
        {"exit_nodes",
         "long-node-lists",
         "get_nodes_list",
         nodes("vantrel"),
         "/list",
         100000,
         checkNode,
         {"/_id", "/address"}},
        {"action_log",
         "long-action-log",
         "get_action_log",
         nothing,
         "/actionLogs",
         100000,
         checkActionLog,
         {"/timestamp"}},
        {"traffic_log",
         "long-traffic-log",
         "get_traffic_logs",
         lastDay,
         "/trafficLogs/route_entries",
         100000,
         checkTrafficEntry,
         {"/route_uuid", "/route_id"}},
        {"web_users",
         "many-web-users",
         "get_all_auth_user",
         nothing,
         "/credentialsList",
         100000,
         checkWebUser,
         {"/username"}},
        {"data_sources",
         "many-data-sources",
         "get_data_source",
         nothing,
         "/list",
         100000,
         checkDataSource,
         {}},
    };
}

// The reply to one request; the lines before it are dropped, so that a long one is read once.
Json ask(RawLink& link, const char* procedure, const Json& data = Json::object()) {
    link.lines.clear();
    return link.call(QString::fromLatin1(procedure), data);
}

// The clock is declared before the engine, so it is built first and destroyed last, and the engine
// never outlives it.
class LongLists : public ::testing::TestWithParam<LongList> {
protected:
    qvtest::VirtualScheduler clock;
    SimEngine engine;
};

TEST_P(LongLists, AnswersTheWholeListInOneLineTheLinkAccepts) {
    const LongList& row = GetParam();
    // The scenario is applied before the link is opened, so the link meets the lists at their full
    // length.
    ASSERT_TRUE(qv::sim::applyScenario(engine, QString::fromLatin1(row.scenario)));
    RawLink link(engine);
    const Json reply = link.call(QString::fromLatin1(row.procedure), row.request());
    ASSERT_TRUE(reply.is_object()) << "no reply";
    // The message is cut to 400 characters, as a reply here can hold 100,000 entries.
    ASSERT_TRUE(reply["errorClass"].is_null()) << reply.dump().substr(0, 400);
    // The whole answer must be this one line: neither a list split over several lines nor a second
    // message beside it.
    ASSERT_EQ(link.lines.size(), 1u);
    // The interface ends the link on a longer line, and the page would never load.
    EXPECT_LE(link.lines[0].size(), Config::MAX_LINE_BYTES / 2);

    const Json& list = reply["data"].at(Json::json_pointer(row.list));
    ASSERT_EQ(list.size(), row.length);
    // A list may be an array or an object keyed by service. Pointers to the values give both a
    // position to index by, without copying the entries; they stay valid because the reply is not
    // changed.
    std::vector<const Json*> entries;
    for (const Json& entry : list)
        entries.push_back(&entry);
    // The shape is checked at the start, middle and end only, such as 0, 12,500 and 24,999 of the
    // 25,000 rules. The first entry comes from the fixture and the later ones are generated, so
    // both kinds are seen.
    for (std::size_t i : {std::size_t(0), row.length / 2, row.length - 1}) {
        SCOPED_TRACE("entry " + std::to_string(i));
        row.shape(*entries[i]);
    }
    // Only the service rules come as an object. Each rule must lie under the id of the service it
    // holds.
    if (list.is_object()) {
        for (const auto& [key, rule] : list.items())
            ASSERT_EQ(rule["quorvaneServices"]["_id"], key);
    }
    // Each key has to be distinct on its own, not just in combination: a traffic entry needs its
    // own uuid and its own id. A row without keys compares whole entries. The conditional yields a
    // vector by value, which the loop keeps alive.
    for (const char* key : row.keys.empty() ? std::vector<const char*>{""} : row.keys) {
        const Json::json_pointer at(key);
        std::unordered_set<std::string> seen;
        for (const Json* entry : entries)
            seen.insert(json::dump(entry->at(at)));
        // The set drops duplicates, so one repeated value makes it smaller than the list.
        EXPECT_EQ(seen.size(), row.length) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, LongLists, ::testing::ValuesIn(longLists()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LongListScenarios, OpenThePagesThatShowThem) {
    qvtest::VirtualScheduler clock;
    struct Opens {
        const char* scenario;
        const char* mode; // the page the boot opens with a route running; nullptr: none runs
    };
    for (const Opens& o :
         {Opens{"many-platform-services", "anonymisationServices"},
          Opens{"many-data-sources", "lumivoss"}, Opens{"long-node-lists", nullptr},
          Opens{"long-action-log", nullptr}, Opens{"long-traffic-log", nullptr}}) {
        SCOPED_TRACE(o.scenario);
        // A new engine for each scenario, so that a route started by one is not counted for the
        // next.
        SimEngine engine;
        ASSERT_TRUE(qv::sim::applyScenario(engine, QString::fromLatin1(o.scenario)));
        RawLink link(engine);
        EXPECT_TRUE(ask(link, "get_platform_user_info")["errorClass"].is_null());
        // Copied, not bound by reference: ask() returns a temporary, and the array inside it is
        // gone at the end of this line.
        const Json routes = ask(link, "get_all_routes")["data"]["routes"];
        if (!o.mode) {
            EXPECT_TRUE(routes.empty());
            // Without a running route there is no mode to compare, so the rest is for the other
            // scenarios.
            continue;
        }
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0]["status"], "ROUTE_ACTIVE");
        EXPECT_EQ(ask(link, "get_application_mode")["data"]["applicationMode"], o.mode);
    }
}

TEST(LongListScenarios, ThePlatformServicesRouteRunsForTheSecondServiceAndItsStoredRule) {
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    ASSERT_TRUE(qv::sim::applyScenario(engine, QStringLiteral("many-platform-services")));
    RawLink link(engine);
    const Json services = ask(link, "get_user_services_accesses");
    // Refers into the reply above, which is kept in a variable for that reason.
    const Json& second = services["data"]["list"][1];
    const Json route = ask(link, "get_all_routes")["data"]["routes"][0];
    EXPECT_EQ(route["mode"], "tunnel");
    EXPECT_EQ(route["service"]["_id"], second["_id"]);
    // The rules as stored: their reply is read in the table above, and takes seconds to read.
    const Json& rules = engine.state().apServiceRouteConstraints;
    ASSERT_TRUE(rules.contains(second["_id"].get<std::string>()));
    const Json& rule = rules[second["_id"].get<std::string>()];
    // The stored rule and the route list must name the same route, so that the page can tell which
    // rule is running.
    EXPECT_EQ(rule["Route"]["id"], route["id"]);
    EXPECT_EQ(rule["quorvaneServices"], second);
}

TEST(LongListScenarios, TheTrafficLogKeepsToTheAskedWindow) {
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    ASSERT_TRUE(qv::sim::applyScenario(engine, QStringLiteral("long-traffic-log")));
    RawLink link(engine);
    const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
    // The window lies inside the log on both sides, so entries have to be left out before it and
    // after it.
    const std::int64_t start = now - 3 * kHourMs, end = now - kHourMs;
    const Json reply =
        ask(link, "get_traffic_logs", {{"timestampStart", start}, {"timestampEnd", end}});
    const Json& logs = reply["data"]["trafficLogs"];
    EXPECT_EQ(logs["timestamp_start"], start);
    EXPECT_EQ(logs["timestamp_end"], end);
    // 200,000 / 23 is about 8,695.7, so with a tolerance of 2 the count may be 8,694 to 8,697.
    const Json& entries = logs["route_entries"];
    // Two hours of the 23 that the starts are spread over, give or take the ends of the range.
    EXPECT_NEAR(double(entries.size()), 100000.0 * 2 / 23, 2);
    for (const Json& e : entries) {
        // An entry has to lie wholly inside the window; one that starts in it but ends after it
        // must not be listed.
        ASSERT_GE(e["timestamp_start"].get<std::int64_t>(), start);
        ASSERT_LE(e["timestamp_end"].get<std::int64_t>(), end);
    }
}

// A scenario adds to what the others left: the access route of "route-active" still finds its
// exit among 100,000 nodes, and the gateway's sources keep the fixture's first.
TEST(LongListScenarios, CombineWithTheOthers) {
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    // The long node list comes first, so "route-active" has to pick its exit from the lengthened
    // list.
    for (const char* name : {"long-node-lists", "route-active", "many-data-sources"})
        ASSERT_TRUE(qv::sim::applyScenario(engine, QString::fromLatin1(name))) << name;
    RawLink link(engine);
    const Json routes = ask(link, "get_all_routes")["data"]["routes"];
    // One route comes from "route-active" and one from "many-data-sources". The first is the
    // access route, whose exit is looked up below.
    ASSERT_EQ(routes.size(), 2u);
    const Json nodes = ask(link, "get_nodes_list", {{"type", "vantrel"}});
    const Json& exit = nodes["data"]["list"];
    EXPECT_EQ(exit.size(), 100000u);
    const auto pr = std::find_if(exit.begin(), exit.end(),
                                 [&](const Json& n) { return n["address"] == routes[0]["pr"]; });
    // Must hold before the iterator is read on the next line.
    ASSERT_NE(pr, exit.end());
    EXPECT_EQ((*pr)["location"]["country"], "Germany");
    const Json reply = ask(link, "get_data_source");
    const Json& sources = reply["data"]["list"];
    EXPECT_EQ(sources.size(), 100000u);
    EXPECT_EQ(sources[0], "network_interface_lo");
}

} // namespace
