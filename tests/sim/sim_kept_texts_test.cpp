// The long lists' texts are kept between requests: whatever changes a list (a request, a route's
// life on the clock, a hand holding a reference into the state), the next reply is the one a
// service that never kept a text would send.
#include <functional>

#include <gtest/gtest.h>

#include "tests/sim/sim_test_util.h"
#include "tests/support/json_helpers.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qvtest::RawLink;

namespace {

// Checks that a kept reply text is dropped whenever its list changes, by comparing two engines. A
// row prepares both in the same way; the first is asked for the list before the change and the
// second is not. The same change is then made to both, the shared clock moves on, and both are
// asked: the replies must be equal, and the first engine's must differ from its earlier one. Each
// row runs with the texts made at the first request and again with the texts made ahead.
constexpr std::int64_t kHourMs = 3600 * 1000;

using Change = std::function<void(SimEngine&, RawLink&)>;

// The arm step runs once for each engine, so a row must take its references from the engine it is
// handed and not share them between the two. The name serves as the test's suffix and must be
// unique.
struct ListChange {
    const char* name;
    const char* procedure;
    std::function<Json()> request;
    // Runs before the first request; the change it returns may use what it took then.
    std::function<Change(SimEngine&)> arm;
    // Then the clock moves on by this much.
    qv::Millis wait{0};
};

// Prints the name, as the functions in a row have no readable form.
void PrintTo(const ListChange& row, std::ostream* os) {
    *os << row.name;
}

Json nothing() {
    return Json::object();
}

// Worked out anew at each request, so the window of 86,400,000 ms follows the virtual clock. After
// a wait of one hour both of its ends have moved by 3,600,000 ms, which is the whole change in the
// last row.
Json lastDay() {
    const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
    return Json{{"timestampStart", now - 24 * kHourMs}, {"timestampEnd", now}};
}

Json nodes(const char* type) {
    return Json{{"type", type}};
}

// A change made through one of the service's own procedures.
Change request(const char* procedure, Json data) {
    // Captured by value because the returned function runs after this one has ended. The procedure
    // name is copied as a bare pointer, so it has to be a string literal or live as long.
    return [procedure, data](SimEngine&, RawLink& link) {
        const Json reply = link.call(QString::fromLatin1(procedure), data);
        // A refused request would leave the list as it was, so the refusal is reported here with
        // its text.
        ASSERT_TRUE(reply["errorClass"].is_null()) << reply.dump();
    };
}

// The setting is made at once, before the first request, and the returned change does nothing. It
// can therefore be a row's whole arm step, or be called by another for its effect with the result
// dropped.
Change manyTrafficRoutes(SimEngine& e) {
    e.state().dailyTrafficRoutes = 400;
    return [](SimEngine&, RawLink&) {};
}

// The rows cover three ways for a list to change: through a request, by the clock, and by writing
// through a reference into the state. The last is the hardest, since no call tells the engine
// about it. Each change must alter the reply, or the test fails for having shown nothing.
std::vector<ListChange> changes() {
    return {
        {"route_connects_and_logs_it", "get_action_log", nothing,
         [](SimEngine&) {
             // The log is read 1500 ms after the start, so entries written by the route's timed
             // steps count as well as those of the request itself.
             return request("do_route_start",
                            {{"mode", "privacy"}, {"routeConstraint", qvtest::kChain}});
         },
         1500ms},
        {"service_rule_saved", "get_ap_service_route_constraint", nothing,
         [](SimEngine& e) {
             const auto& rules = e.state().apServiceRouteConstraints;
             Json rule = rules.begin().value();
             // Flips the flag on a copy, so the rule saved under the existing key really differs
             // from the one there.
             rule["startOnBoot"] = !rule["startOnBoot"].get<bool>();
             return request("do_set_ap_service_route_constraint",
                            {{"apServiceRouteConstraint", rule},
                             {"key", rules.begin().key()},
                             {"command", "add"}});
         }},
        {"service_rule_deleted", "get_ap_service_route_constraint", nothing,
         [](SimEngine& e) {
             Json& rules = e.state().apServiceRouteConstraints;
             // Adds a second rule before the first request, so that deleting the first key leaves
             // a list that is shorter but not empty.
             rules["65f0aa000000000000000099"] = rules.begin().value();
             return request("do_set_ap_service_route_constraint",
                            {{"apServiceRouteConstraint", nullptr},
                             {"key", rules.begin().key()},
                             {"command", "delete"}});
         }},
        {"platform_rule_saved", "get_platform_route_constraint", nothing,
         [](SimEngine& e) {
             // The state keeps its rules under text keys, while the request below names the same
             // rule by the integer 1.
             Json rule = e.state().platformRouteConstraints["1"];
             rule["filterName"] = "Renamed";
             return request("do_set_platform_route_constraint",
                            {{"key", 1}, {"platformrouteConstraint", rule}, {"command", "modify"}});
         }},
        {"web_user_added", "get_all_auth_user", nothing,
         [](SimEngine&) {
             // The hash has to look like one: 64 characters of 'a' are accepted, whereas a plain
             // word is refused.
             return request("add_auth_user", {{"user",
                                               {{"username", "newcomer"},
                                                {"isAdmin", false},
                                                {"hashedPassword", std::string(64, 'a')}}}});
         }},
        {"node_changed_through_a_kept_reference", "get_nodes_list", [] { return nodes("pu"); },
         [](SimEngine& e) -> Change {
             // Taken before the first reply and written to after it, with no further call to
             // state() that could hint at a change.
             Json& node = e.state().nodeLists["pu"][0];
             return [&node](SimEngine&, RawLink&) { node["status"]["active"] = false; };
         }},
        {"entries_swapped_through_a_kept_reference", "get_user_services_accesses", nothing,
         [](SimEngine& e) -> Change {
             // Fifty entries make sure that positions 3 and 40 exist. The swap keeps the length
             // and the set of entries, so just the order gives the change away.
             qv::sim::fillServices(e.state(), 50);
             auto& list = e.state().services.get_ref<Json::array_t&>();
             return [&list](SimEngine&, RawLink&) { std::swap(list[3], list[40]); };
         }},
        // The library's own comparison takes these for unchanged values.
        {"integer_becomes_real", "get_user_services_accesses", nothing,
         [](SimEngine& e) -> Change {
             Json& service = e.state().services[0];
             // JSON comparison holds 45 and 45.0 to be equal, yet they are written as 45 and 45.0.
             // A check by value would therefore send the old text.
             service["weight"] = 45;
             return [&service](SimEngine&, RawLink&) { service["weight"] = 45.0; };
         }},
        {"zero_becomes_negative_zero", "get_nodes_list", [] { return nodes("vantrel"); },
         [](SimEngine& e) -> Change {
             Json& at = e.state().nodeLists["vantrel"][1]["location"];
             // The same trap with the sign: 0.0 == -0.0 is true, but the texts are 0.0 and -0.0.
             at["lng"] = 0.0;
             return [&at](SimEngine&, RawLink&) { at["lng"] = -0.0; };
         }},
        {"data_source_added", "get_data_source", nothing,
         [](SimEngine&) -> Change {
             return [](SimEngine& e, RawLink&) {
                 e.state().dataSources.push_back(QStringLiteral("network_interface_wlan9"));
             };
         }},
        {"data_source_renamed_in_place", "get_data_source", nothing,
         [](SimEngine& e) -> Change {
             QStringList& sources = e.state().dataSources;
             // Replaces an entry without changing the length, which a check of the list's size
             // would miss.
             return [&sources](SimEngine&, RawLink&) {
                 sources[0] = QStringLiteral("network_interface_eth7");
             };
         }},
        {"traffic_routes_fewer", "get_traffic_logs", lastDay,
         [](SimEngine& e) -> Change {
             manyTrafficRoutes(e);
             return [](SimEngine& e, RawLink&) { e.state().dailyTrafficRoutes = 390; };
         }},
        {"traffic_exit_moves", "get_traffic_logs", lastDay,
         [](SimEngine& e) -> Change {
             manyTrafficRoutes(e);
             // The traffic log draws on the node list, so its kept text depends on a different
             // list from the one its name suggests: a new address here must appear there.
             Json& exit = e.state().nodeLists["vantrel"][2];
             return [&exit](SimEngine&, RawLink&) { exit["address"] = "203.0.113.77"; };
         }},
        {"traffic_exit_added", "get_traffic_logs", lastDay,
         [](SimEngine& e) -> Change {
             manyTrafficRoutes(e);
             // Refers to the array and not to an element, because adding an entry may move the
             // elements and leave such a reference dangling.
             Json& exits = e.state().nodeLists["vantrel"];
             return [&exits](SimEngine&, RawLink&) {
                 Json exit = exits[0];
                 exit["address"] = "203.0.113.78";
                 exits.push_back(std::move(exit));
             };
         }},
        {"traffic_window_moves_on", "get_traffic_logs", lastDay, manyTrafficRoutes, 1h},
    };
}

// The reply's line with its request id left out.
QString answer(RawLink& link, const ListChange& row) {
    // Leaves just this request's lines to count and read.
    link.lines.clear();
    const QString id = link.send(QString::fromLatin1(row.procedure), row.request());
    EXPECT_EQ(link.lines.size(), 1u);
    // Each request has its own id, so two otherwise equal replies would differ without this
    // replacement.
    return link.lines.empty() ? QString() : link.lines.back().replace(id, QStringLiteral("ID"));
}

class KeptTexts : public ::testing::TestWithParam<ListChange> {
protected:
    // One clock for both engines, so that times written into their replies agree.
    qvtest::VirtualScheduler clock;
};

TEST_P(KeptTexts, TheReplyAfterAChangeIsTheOneOfAServiceThatKeptNoText) {
    const ListChange& row = GetParam();
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "texts made ahead" : "texts made at the first request");
        // The service that kept its text, asked before and after the change...
        SimEngine engine;
        ASSERT_TRUE(qv::sim::applyScenario(engine, QStringLiteral("route-active")));
        // Comes before the texts are made ahead, so that they already include what the row sets
        // up.
        Change change = row.arm(engine);
        if (prepared)
            engine.prepareListTexts();
        RawLink link(engine);
        const QString before = answer(link, row);
        // The second answer may come from the kept text and must equal the first. If replies
        // varied by themselves, the comparisons below would prove nothing.
        ASSERT_EQ(answer(link, row), before);
        // ...and one that never answered before the same change.
        SimEngine fresh;
        ASSERT_TRUE(qv::sim::applyScenario(fresh, QStringLiteral("route-active")));
        // Arms the second engine with references into its own state. Its list is not asked for
        // until the change has been made.
        Change same = row.arm(fresh);
        RawLink freshLink(fresh);

        // Both changes happen at the same instant of the clock, and the single advance after them
        // moves both engines on together.
        change(engine, link);
        same(fresh, freshLink);
        clock.advance(row.wait);
        const std::string after = answer(link, row).toStdString();
        // Guards the next check: if the change had no effect on the reply, an outdated text would
        // match as well.
        EXPECT_NE(after, before.toStdString());
        EXPECT_EQ(after, answer(freshLink, row).toStdString());
    }
}

// Names each case after its row, as in KeptTexts with the ending data_source_added.
INSTANTIATE_TEST_SUITE_P(Sim, KeptTexts, ::testing::ValuesIn(changes()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
