/*
 * Checks how routes, per-hop node constraints, whole route constraints and the common constraint
 * base are read from JSON, written back and shown as text. Rows in the tables hold an input with
 * the exact output, or with the key that the type error must name. Output is compared as text, so
 * key order and explicit nulls are part of what is fixed. A route constraint is made of five node
 * constraints, which is why the single hop is tested before the chain. The tests share only
 * constants.
 */
#include <gtest/gtest.h>

#include "models/base_model.h"
#include "models/route.h"
#include "tests/support/json_helpers.h"

using qvtest::expectTypeError;
using qvtest::J;
using qvtest::kAutoText;

namespace {

// The member extra is unknown to the record and mixes 1 with 2.0, so a service that was rebuilt
// from its fields would be noticed in the route output.
const char* const kService =
    R"({"_id":"s1","nickname":"Wiki","publicIP":"1.2.3.4","localIP":"10.0.0.5",)"
    R"("status":{"active":true},"tenant":{"name":"Acme"},"extra":[1,2.0]})";

} // namespace

static_assert(QuorvaneBaseModel<QuorvaneRouteConstraint>);
static_assert(QuorvaneBaseModel<QuorvaneNodeConstraint>);

TEST(RouteRecord, ReadsAndWritesInTheWireOrder) {
    struct Case {
        std::string in;
        // The exact text expected back. Hops absent from the input appear as null, and the keys
        // follow the fixed order that starts with id and ends with mode.
        std::string out;
    } cases[] = {
        // Mode in capitals reads as tunnel and is written back as "tunnel"; service kept as is.
        {std::string(R"({"mode":"TUNNEL","status":"ROUTE_ACTIVE","service":)") + kService +
             R"(,"id":7,"pr":"9.9.9.9"})",
         std::string(R"({"id":7,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":"9.9.9.9",)") +
             R"("status":"ROUTE_ACTIVE","service":)" + kService + R"(,"mode":"tunnel"})"},
        // No mode and no service: a privacy route with "service": null.
        {R"({"id":1,"pu1":"a","pu2":"b","ps1":"c","ps2":"d","pr":"e","status":"PENDING_STOP"})",
         R"({"id":1,"pu1":"a","pu2":"b","ps1":"c","ps2":"d","pr":"e","status":"PENDING_STOP",)"
         R"("service":null,"mode":"privacy"})"},
        // Null mode and an unknown mode text are privacy too.
        {R"({"id":2,"status":"MAX_ATTEMPTS_REACHED","mode":null,"service":null})",
         R"({"id":2,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,)"
         R"("status":"MAX_ATTEMPTS_REACHED","service":null,"mode":"privacy"})"},
        {R"({"id":3,"status":"RECONNECTING","mode":"bridge"})",
         R"({"id":3,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,)"
         R"("status":"RECONNECTING","service":null,"mode":"privacy"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::dump(QuorvaneRoute::fromJson(J(c.in)).toJson()), c.out) << c.in;

    // The table compares JSON only; here the first row is read again to check the typed mode and
    // the nested service record.
    const auto tunnel = QuorvaneRoute::fromJson(J(cases[0].in));
    EXPECT_EQ(tunnel.mode, QuorvaneMode::tunnel);
    ASSERT_TRUE(tunnel.service);
    EXPECT_EQ(tunnel.service->nickname, "Wiki");
    EXPECT_EQ(QuorvaneRoute::fromJson(J(cases[1].in)).toString(),
              "{id: 1, pu1: a, pu2: b, ps1: c, ps2: d, pr: e, status: PENDING_STOP, service: null, "
              "mode: privacy}");
    // A default route has id -1, which marks it apart from the ids read in these tests.
    const QuorvaneRoute fresh;
    EXPECT_EQ(fresh.id, -1);
    EXPECT_EQ(fresh.status, UserRouteStatus::PENDING_START);
    EXPECT_EQ(fresh.mode, QuorvaneMode::privacy);
}

TEST(RouteRecord, EachReadingRuleFailsNamingItsKey) {
    struct Case {
        const char* in;
        // 1.0 is refused as an id although its value is whole, because the JSON number is not an
        // integer. A fault inside service is named by its inner key, nickname, and input that is
        // not an object at all is reported as "route".
        const char* key;
    } cases[] = {
        {R"({"status":"ROUTE_ACTIVE"})", "id"},
        {R"({"id":1.0,"status":"ROUTE_ACTIVE"})", "id"},
        {R"({"id":"1","status":"ROUTE_ACTIVE"})", "id"},
        {R"({"id":1,"status":"ROUTE_ACTIVE","ps2":5})", "ps2"},
        {R"({"id":1,"status":"ROUTE_ACTIVE","mode":5})", "mode"},
        {R"({"id":1,"status":"ROUTE_ACTIVE","service":"s1"})", "service"},
        {R"({"id":1,"status":"ROUTE_ACTIVE","service":{"_id":"s"}})", "nickname"},
        {R"({"id":1})", "status"},
        {R"([1])", "route"},
    };
    for (const auto& c : cases)
        expectTypeError([&] { QuorvaneRoute::fromJson(J(c.in)); }, c.key, c.in);

    // Status must match in exact case and has no fallback, unlike mode, where "TUNNEL" is accepted
    // and unknown text becomes privacy. It also fails with its own exception type, so the type
    // error helper cannot be used.
    for (const char* status : {"route_active", "ACTIVE", "Route_Active"}) {
        const std::string in = std::string(R"({"id":1,"status":")") + status + R"("})";
        try {
            QuorvaneRoute::fromJson(J(in));
            // Reached only when no exception was thrown; without it an accepted status would pass
            // silently.
            ADD_FAILURE() << in;
        } catch (const NoElementError& e) {
            EXPECT_NE(std::string(e.what()).find(status), std::string::npos) << e.what();
        }
    }
}

TEST(NodeConstraintRecord, DisplayText) {
    using C = QuorvaneNodeConstraint;
    struct Case {
        C constraint;
        const char* text;
    } cases[] = {
        {C{}, "Automatic"},
        {C{std::nullopt, std::nullopt, "Europe"}, "Continent: Europe"},
        {C{"DE", "10.1.1.1", std::nullopt}, "IP: 10.1.1.1, Country: DE"},
        {C{"FR", "1.1.1.1", "Europe"}, "IP: 1.1.1.1, Country: FR, Continent: Europe"},
        {C{"", "", ""}, ""},
        {C{"", std::nullopt, "Asia"}, "Continent: Asia"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.constraint.toDisplayString(), c.text) << c.text;
}

TEST(NodeConstraintRecord, ReadsNullOrAbsentAsNone) {
    const auto c = QuorvaneNodeConstraint::fromJson(J(R"({"continent":"Asia","country":null})"));
    EXPECT_EQ(c, (QuorvaneNodeConstraint{std::nullopt, std::nullopt, "Asia"}));
    // The absent ip is written as null, so the output has the same three keys whichever of them
    // the input had.
    EXPECT_EQ(json::dump(c.toJson()), R"({"country":null,"ip":null,"continent":"Asia"})");
    expectTypeError([] { QuorvaneNodeConstraint::fromJson(J(R"({"ip":4})")); }, "ip", "ip 4");
}

TEST(RouteConstraintRecord, StartOnBootOnlyWhenAskedFor) {
    // pr comes first in the input to show that the output order does not depend on it. pu2 is an
    // empty object and must be written like the hops given as kAutoText.
    const std::string in = std::string(R"({"pr":{"country":"SE"},"pu1":)") + kAutoText +
                           R"(,"pu2":{},"ps1":{"ip":"1.1.1.1"},"ps2":)" + kAutoText +
                           R"(,"start_on_boot":true})";
    const auto c = QuorvaneRouteConstraint::fromJson(J(in));
    EXPECT_TRUE(c.startOnBoot);
    // Left without its closing brace, so that each expectation can end it with or without
    // start_on_boot, and so that it can serve as input further down.
    const std::string hops = std::string(R"({"pu1":)") + kAutoText + R"(,"pu2":)" + kAutoText +
                             R"(,"ps1":{"country":null,"ip":"1.1.1.1","continent":null},"ps2":)" +
                             kAutoText + R"(,"pr":{"country":"SE","ip":null,"continent":null})";
    EXPECT_EQ(json::dump(c.toJson()), hops + "}");
    EXPECT_EQ(json::dump(c.toJson(true)), hops + R"(,"start_on_boot":true})");
    EXPECT_FALSE(c.toString().contains("start_on_boot"));
    EXPECT_TRUE(c.toString().startsWith("{pu1: {country: null, ip: null, continent: null}, "));

    // Absence reads as false, yet toJson(true) writes that false explicitly. The argument decides
    // whether the key appears, not the value.
    const auto without = QuorvaneRouteConstraint::fromJson(J(hops + "}"));
    EXPECT_FALSE(without.startOnBoot);
    EXPECT_EQ(json::dump(without.toJson(true)), hops + R"(,"start_on_boot":false})");

    const QuorvaneRouteConstraint fresh;
    EXPECT_EQ(fresh.pr.toDisplayString(), "Automatic");
    EXPECT_FALSE(fresh.startOnBoot);

    // The clone is independent of the original.
    auto copy = c.clone();
    copy.pr.country = "NO";
    EXPECT_EQ(c.pr.country, "SE");
    EXPECT_EQ(copy.ps1.ip, "1.1.1.1");
}

// An empty object is a valid hop meaning no restriction, but a missing hop, null or plain text is
// an error that names the hop. The fourth row has five valid hops, so only start_on_boot can fail.
TEST(RouteConstraintRecord, EveryHopMustBeAnObject) {
    const std::string all = std::string(R"("pu1":{},"pu2":{},"ps1":{},"ps2":{})");
    struct Case {
        std::string in;
        const char* key;
    } cases[] = {
        {"{" + all + "}", "pr"},
        {"{" + all + R"(,"pr":null})", "pr"},
        {"{" + all + R"(,"pr":"auto"})", "pr"},
        {"{" + all + R"(,"pr":{},"start_on_boot":"yes"})", "start_on_boot"},
        {R"({"pu2":{},"ps1":{},"ps2":{},"pr":{}})", "pu1"},
    };
    for (const auto& c : cases)
        expectTypeError([&] { QuorvaneRouteConstraint::fromJson(J(c.in)); }, c.key, c.in);
}

// Hops without an address never match each other, so an empty chain has no duplicates, and neither
// do two hops that share only a country. The first row has A in places one and three, so comparing
// neighbours would not be enough. "a" and "A" differ, as case counts.
TEST(RouteConstraintRecord, DuplicatedNodesCompareAddressesOnly) {
    using N = QuorvaneNodeConstraint;
    const N none{};
    auto ip = [](const char* a) { return N{std::nullopt, a, std::nullopt}; };
    auto country = [](const char* c) { return N{c, std::nullopt, std::nullopt}; };
    struct Case {
        QuorvaneRouteConstraint chain;
        bool duplicated;
    } cases[] = {
        {{ip("A"), none, ip("A"), ip("B"), none}, true},
        {{ip("A"), ip("B"), none, none, none}, false},
        {{country("DE"), country("DE"), none, none, none}, false},
        {{none, none, none, ip("C"), ip("C")}, true},
        {{ip("a"), ip("A"), none, none, none}, false},
        {{}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].chain.hasDuplicatedNodes(), cases[i].duplicated) << "case " << i;
}

// The same object is written twice. With false, the route becomes an empty object, the period
// "Off" and the boot flag false, even though all three are set; with true, the real values appear.
// dataSource is written unchanged both times.
TEST(ConstraintBase, EncodeRouteDecidesWhatIsWritten) {
    QuorvaneConstraintBase base;
    // Mode and hops are left out here, so the full output also shows the route's own defaults
    // being filled in.
    base.route = QuorvaneRoute::fromJson(J(R"({"id":4,"status":"ROUTE_ACTIVE"})"));
    base.refreshPeriod = "1h";
    base.startOnBoot = true;
    base.dataSource = "local_traffic_capture";
    EXPECT_EQ(json::dump(base.toJsonBase(false)),
              R"({"quorvaneRouteConstraint":null,"dataSource":"local_traffic_capture",)"
              R"("dataSourceFilter":"","Route":{},"refreshPeriod":"Off","startOnBoot":false})");
    EXPECT_EQ(json::dump(base.toJsonBase(true)),
              R"({"quorvaneRouteConstraint":null,"dataSource":"local_traffic_capture",)"
              R"("dataSourceFilter":"","Route":{"id":4,"pu1":null,"pu2":null,"ps1":null,)"
              R"("ps2":null,"pr":null,"status":"ROUTE_ACTIVE","service":null,"mode":"privacy"},)"
              R"("refreshPeriod":"1h","startOnBoot":true})");
}
