/*
 * Reads routing rules from JSON text with fromJson and writes them back with toJson, comparing the
 * dumped text character by character, so key order, nulls and number forms such as 45.0 all count.
 * The JSON constants go both into the input and into the expected output, which is mostly built as
 * a shared head and tail around the part that the toJson flag changes. Failing inputs go through
 * expectTypeError together with the key that the error must name.
 */
#include <gtest/gtest.h>

#include "models/base_model.h"
#include "models/rules.h"
#include "tests/support/json_helpers.h"

using qvtest::expectTypeError;
using qvtest::J;
using qvtest::kAutoText;

namespace {

// The key order and the 45.0 matter here, because the service rule must dump this text again
// exactly as it stands.
const std::string kService =
    R"({"nickname":"Wiki","_id":"s1","publicIP":"1.2.3.4","localIP":"10.0.0.5",)"
    R"("status":{"active":true},"tenant":{"name":"Acme"},"weight":45.0})";
// This is also the text of a default chain: rules read without a chain are expected to dump it.
const std::string kAutoChain = R"({"pu1":)" + kAutoText + R"(,"pu2":)" + kAutoText + R"(,"ps1":)" +
                               kAutoText + R"(,"ps2":)" + kAutoText + R"(,"pr":)" + kAutoText + "}";
const std::string kRoute = R"({"id":9,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":"5.5.5.5",)"
                           R"("status":"ROUTE_ACTIVE","service":null,"mode":"privacy"})";
// Unknown nested keys, nulls and 45.0 must come back unchanged.
const std::string kFilter =
    R"({"protocols":{"tcp":true,"z":[1,2.5]},"addresses":{"list":["10.0.0.0/8"],"v":45.0},)"
    R"("ports":null})";

// The keys stand in another order than toJson writes them: filterName and Id come first here but
// near the end of the output. dataSourceFilter is left out, so the output must show it as an empty
// string.
const std::string kPlatformRule = R"({"filterName":"Office","Id":3,"destinationFilters":[)" +
                                  kFilter + R"(],"quorvaneRouteConstraint":)" + kAutoChain +
                                  R"(,"dataSource":"local_traffic_capture","Route":)" + kRoute +
                                  R"(,"refreshPeriod":"5m","startOnBoot":true})";

} // namespace

// Checked at compile time, so a rule type that stops meeting QuorvaneBaseModel breaks the build
// instead of failing a test.
static_assert(QuorvaneBaseModel<QuorvanePlatformRouteConstraint>);
static_assert(QuorvaneBaseModel<QuorvaneAnonServiceConstraint>);
static_assert(QuorvaneBaseModel<LumivossRouteConstraint>);
static_assert(QuorvaneBaseModel<QuorvanePlatformDestinationConstraints>);

TEST(PlatformRule, DecodeRouteAndEncodeRoute) {
    // The second argument decides whether Route is read. With true the route is taken; without it
    // the same text gives a rule with no route and no error.
    const auto reply = QuorvanePlatformRouteConstraint::fromJson(J(kPlatformRule), true);
    const auto imported = QuorvanePlatformRouteConstraint::fromJson(J(kPlatformRule));
    // An ASSERT, because the next check dereferences the route and must not run without one.
    ASSERT_TRUE(reply.route);
    EXPECT_EQ(reply.route->id, 9);
    EXPECT_FALSE(imported.route);
    EXPECT_EQ(imported.id, 3);
    EXPECT_EQ(imported.filterName, "Office");
    EXPECT_EQ(imported.refreshPeriod, "5m");
    EXPECT_TRUE(imported.startOnBoot);

    // Everything before Route is the same in all three dumps below, whatever the flag and however
    // the rule was read.
    const std::string head = R"({"quorvaneRouteConstraint":)" + kAutoChain +
                             R"(,"dataSource":"local_traffic_capture","dataSourceFilter":"",)";
    const std::string tail =
        R"("Id":3,"filterName":"Office","destinationFilters":[)" + kFilter + "]}";
    EXPECT_EQ(json::dump(reply.toJson(true)), head + R"("Route":)" + kRoute +
                                                  R"(,"refreshPeriod":"5m","startOnBoot":true,)" +
                                                  tail);
    // With false the dump hides what the rule holds: route 9 becomes {}, "5m" becomes "Off" and
    // true becomes false. Such a dump cannot be read back to the same rule.
    EXPECT_EQ(json::dump(reply.toJson(false)),
              head + R"("Route":{},"refreshPeriod":"Off","startOnBoot":false,)" + tail);
    // With true a missing route is written as null, which keeps it apart from the {} of a dump
    // made with false.
    EXPECT_EQ(json::dump(imported.toJson(true)),
              head + R"("Route":null,"refreshPeriod":"5m","startOnBoot":true,)" + tail);
    // The text form follows the dump made with false, so it shows neither the route nor the real
    // refresh period.
    EXPECT_EQ(reply.toString(), json::kvText(reply.toJson(false)));
}

// destinationFilters must be given, though it may be empty. A null Id becomes 1, and a Route that
// is text is passed over without an error even when routes are asked for.
TEST(PlatformRule, Defaults) {
    const auto r = QuorvanePlatformRouteConstraint::fromJson(
        J(R"({"destinationFilters":[],"Route":"ignored","Id":null})"), true);
    EXPECT_EQ(r.id, 1);
    EXPECT_FALSE(r.filterName);
    EXPECT_FALSE(r.route);
    EXPECT_EQ(r.refreshPeriod, "Off");
    EXPECT_FALSE(r.startOnBoot);
    EXPECT_EQ(r.dataSource, "");
    EXPECT_EQ(r.dataSourceFilter, "");
    // A missing chain is filled with a default one here, whereas the gateway rule below leaves it
    // empty.
    ASSERT_TRUE(r.quorvaneRouteConstraint);
    EXPECT_EQ(*r.quorvaneRouteConstraint, QuorvaneRouteConstraint{});
    EXPECT_EQ(json::dump(r.toJson(true)),
              R"({"quorvaneRouteConstraint":)" + kAutoChain +
                  R"(,"dataSource":"","dataSourceFilter":"","Route":null,"refreshPeriod":"Off",)"
                  R"("startOnBoot":false,"Id":1,"filterName":null,"destinationFilters":[]})");
}

// A nested failure names the innermost key, not the path: a bad filter member gives "ports" and a
// bad route id gives "id". Only a list element that is no object is named by its place, as in
// "destinationFilters[0]".
TEST(PlatformRule, EachReadingRuleFailsNamingItsKey) {
    // The one required key in valid form, so each case that starts with it can fail only through
    // the key added after it. Id shows how strict the types are: 1.0 is refused although its value
    // is whole.
    const std::string f = R"("destinationFilters":[])";
    struct Case {
        std::string in;
        const char* key;
    } cases[] = {
        {"{}", "destinationFilters"},
        {R"({"destinationFilters":{}})", "destinationFilters"},
        {R"({"destinationFilters":[5]})", "destinationFilters[0]"},
        {R"({"destinationFilters":[{"ports":[80]}]})", "ports"},
        {"{" + f + R"(,"Id":1.0})", "Id"},
        {"{" + f + R"(,"filterName":7})", "filterName"},
        {"{" + f + R"(,"quorvaneRouteConstraint":"auto"})", "quorvaneRouteConstraint"},
        {"{" + f + R"(,"quorvaneRouteConstraint":{"pu1":{}}})", "pu2"},
        {"{" + f + R"(,"dataSource":1})", "dataSource"},
        {"{" + f + R"(,"refreshPeriod":false})", "refreshPeriod"},
        {"{" + f + R"(,"startOnBoot":"false"})", "startOnBoot"},
        {"{" + f + R"(,"Route":{"id":"x"}})", "id"},
    };
    for (const auto& c : cases)
        expectTypeError([&] { QuorvanePlatformRouteConstraint::fromJson(J(c.in), true); }, c.key,
                        c.in);
}

TEST(DestinationFilter, KeptExactlyAsReceived) {
    const auto f = QuorvanePlatformDestinationConstraints::fromJson(J(kFilter));
    EXPECT_EQ(json::dump(f.toJson()), kFilter);
    EXPECT_EQ(f.toString(), "{protocols: {tcp: true, z: [1, 2.5]}, addresses: {list: [10.0.0.0/8], "
                            "v: 45.0}, ports: null}");
    // Members that were not received are written as null, so an empty object grows to three keys.
    EXPECT_EQ(json::dump(QuorvanePlatformDestinationConstraints::fromJson(J("{}")).toJson()),
              R"({"protocols":null,"addresses":null,"ports":null})");
}

// Unlike the platform rule, this one reads Route with no flag given. Both chains are missing from
// the input and must come out as defaults.
TEST(ServiceRule, ReadsBothChainsAndTheRouteAlways) {
    const std::string in = R"({"quorvaneServices":)" + kService + R"(,"Route":)" + kRoute +
                           R"(,"refreshPeriod":"1d","dataSourceFilter":"tcp"})";
    const auto r = QuorvaneAnonServiceConstraint::fromJson(J(in));
    EXPECT_EQ(r.quorvaneServices.nickname, "Wiki");
    ASSERT_TRUE(r.quorvaneRouteConstraint);
    EXPECT_EQ(*r.quorvaneRouteConstraint, QuorvaneRouteConstraint{});
    // Compared without a dereference: this chain is held directly, while quorvaneRouteConstraint
    // is optional and may be empty.
    EXPECT_EQ(r.tunnelRouteConstraint, QuorvaneRouteConstraint{});
    ASSERT_TRUE(r.route);
    EXPECT_EQ(r.route->pr, "5.5.5.5");

    const std::string head = R"({"quorvaneRouteConstraint":)" + kAutoChain +
                             R"(,"dataSource":"","dataSourceFilter":"tcp",)";
    const std::string tail =
        R"("quorvaneServices":)" + kService + R"(,"tunnelRouteConstraint":)" + kAutoChain + "}";
    EXPECT_EQ(json::dump(r.toJson(true)), head + R"("Route":)" + kRoute +
                                              R"(,"refreshPeriod":"1d","startOnBoot":false,)" +
                                              tail);
    // Without an argument toJson acts as with false, so route and refresh period are hidden here
    // too.
    EXPECT_EQ(json::dump(r.toJson()),
              head + R"("Route":{},"refreshPeriod":"Off","startOnBoot":false,)" + tail);
    EXPECT_EQ(r.toString(), json::kvText(r.toJson(false)));
    EXPECT_TRUE(r.toString().contains("quorvaneServices: {nickname: Wiki, _id: s1"));

    // The service has no default: a missing one fails, and so does one given as plain text.
    expectTypeError([] { QuorvaneAnonServiceConstraint::fromJson(J("{}")); }, "quorvaneServices",
                    "no service");
    expectTypeError(
        [] { QuorvaneAnonServiceConstraint::fromJson(J(R"({"quorvaneServices":"s1"})")); },
        "quorvaneServices", "service as text");
    // A missing tunnel chain gets the default, but one that is present with the wrong type is an
    // error.
    expectTypeError(
        [&] {
            QuorvaneAnonServiceConstraint::fromJson(
                J(R"({"quorvaneServices":)" + kService + R"(,"tunnelRouteConstraint":[]})"));
        },
        "tunnelRouteConstraint", "tunnel chain as list");
}

// The route key is quorvaneRoute here, not Route, and it is read without a flag.
TEST(GatewayRule, ReadsAndWrites) {
    const std::string in =
        R"({"quorvaneRoute":)" + kRoute + R"(,"quorvaneRouteConstraint":)" + kAutoChain +
        R"(,"isRoutertrafficEnabled":true,"startOnBoot":true,"dataSource":"eth0"})";
    const auto r = LumivossRouteConstraint::fromJson(J(in));
    ASSERT_TRUE(r.quorvaneRoute);
    ASSERT_TRUE(r.quorvaneRouteConstraint);
    EXPECT_TRUE(r.isRoutertrafficEnabled);
    EXPECT_TRUE(r.startOnBoot);
    const std::string head = R"({"quorvaneRouteConstraint":)" + kAutoChain +
                             R"(,"dataSource":"eth0","isRoutertrafficEnabled":true,)";
    EXPECT_EQ(json::dump(r.toJson(true)),
              head + R"("quorvaneRoute":)" + kRoute + R"(,"startOnBoot":true})");
    // Only the route and startOnBoot are hidden without the flag; isRoutertrafficEnabled keeps its
    // true.
    EXPECT_EQ(json::dump(r.toJson()), head + R"("quorvaneRoute":{},"startOnBoot":false})");
    EXPECT_EQ(r.toString(), json::kvText(r.toJson(false)));

    // Chain and route are taken only when they hold an object.
    const auto bare = LumivossRouteConstraint::fromJson(
        J(R"({"isRoutertrafficEnabled":false,"quorvaneRoute":5})"));
    // The 5 given as route is dropped without an error, and the missing chain stays empty, so both
    // are written as null below.
    EXPECT_FALSE(bare.quorvaneRoute);
    EXPECT_FALSE(bare.quorvaneRouteConstraint);
    EXPECT_EQ(bare.dataSource, "");
    EXPECT_FALSE(bare.startOnBoot);
    EXPECT_EQ(json::dump(bare.toJson(true)),
              R"({"quorvaneRouteConstraint":null,"dataSource":"","isRoutertrafficEnabled":false,)"
              R"("quorvaneRoute":null,"startOnBoot":false})");

    // This is the one key that must be there, and only a real boolean will do: missing, null and
    // the text "true" all fail.
    for (const char* bad :
         {R"({})", R"({"isRoutertrafficEnabled":null})", R"({"isRoutertrafficEnabled":"true"})"})
        expectTypeError([&] { LumivossRouteConstraint::fromJson(J(bad)); },
                        "isRoutertrafficEnabled", bad);
}
