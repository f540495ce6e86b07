// Records that keep the JSON they were read from give it back byte for byte: key order, unknown
// keys, 45.0 against 45, large and negative integers, nested nulls. Numbers keep their type and
// value and come back in their shortest spelling (2.50 would come back as 2.5).
#include <functional>

#include <gtest/gtest.h>

#include "models/identity.h"
#include "models/node.h"
#include "models/route.h"
#include "models/rules.h"
#include "models/tenant_access.h"

namespace {
// Members without enclosing braces, to be spliced in between commas. 18446744073709551615 is the
// largest unsigned 64-bit value and does not fit a signed one. -9007199254740993 is one past 2^53
// in size, so a trip through double would turn it into -9007199254740992.
const char* const kUnknown =
    R"("zz":{"b":1,"a":[45.0,45,-0.5,0.001,1e+300]},"big":18446744073709551615,"neg":-9007199254740993,)"
    R"("nil":null,"txt":"Zürich \"q\"")";

// The extra keys z and since sit inside location and status, so nested objects must be kept whole
// too, not just the top level.
const std::string kNode =
    std::string(R"({"zeta":true,"location":{"lng":13.0,"z":0,"lat":45.0,"continent":"Europe",)") +
    R"("country":"DE"},"address":"10.0.0.1","status":{"since":1.0,"active":true},)" + kUnknown +
    R"(,"masterCompatible":false,"_id":"n1"})";

const std::string kService =
    std::string(R"({"tenant":{"plan":"x","name":"Acme"},"localIP":"10.0.0.5","status":)") +
    R"({"active":false},"publicIP":"1.2.3.4",)" + kUnknown +
    R"(,"localURIs":[{"ip":"10.0.0.5","port":443,"scheme":"https","extra":2.5}],)"
    R"("nickname":"Wiki","_id":"s1"})";

const std::string kUser =
    std::string(R"({"email":"a@example.invalid",)") + kUnknown + R"(,"name":"Ada","_id":"u1"})";
} // namespace

TEST(RawDataRoundTrip, IdenticalText) {
    struct Case {
        const char* what;
        std::string text;
        // Hides the record type, so that one table can hold three different records.
        std::function<Json(const Json&)> readWrite;
    } cases[] = {
        {"node", kNode, [](const Json& j) { return QuorvaneNode::fromJson(j).toJson(); }},
        {"service", kService,
         [](const Json& j) { return QuorvaneTenantAccess::fromJson(j).toJson(); }},
        {"user", kUser, [](const Json& j) { return QuorvaneUser::fromJson(j).toJson(); }},
    };
    // The inputs must already use the compact spelling of json::dump, as the comparison is on
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(json::dump(c.readWrite(json::parse(c.text))), c.text) << c.what;
}

TEST(RawDataRoundTrip, NestedInRoutesAndRules) {
    // The route itself is rebuilt in a fixed key order, so its own keys are listed in that order
    // here. Only the service inside keeps the order it came with.
    const std::string route = R"({"id":3,"pu1":null,"pu2":null,"ps1":null,"ps2":null,"pr":null,)"
                              R"("status":"ROUTE_ACTIVE","service":)" +
                              kService + R"(,"mode":"tunnel"})";
    EXPECT_EQ(json::dump(QuorvaneRoute::fromJson(json::parse(route)).toJson()), route);

    const auto rule = QuorvaneAnonServiceConstraint::fromJson(
        json::parse(R"({"quorvaneServices":)" + kService + "}"));
    EXPECT_EQ(json::dump(rule.toJson(true)["quorvaneServices"]), kService);

    // Unknown members inside protocols, an object with an empty array and a null must come back as
    // they are.
    const std::string filter = std::string(R"({"protocols":{)") + kUnknown +
                               R"(},"addresses":{"v":45.0,"a":[]},"ports":null})";
    EXPECT_EQ(
        json::dump(QuorvanePlatformDestinationConstraints::fromJson(json::parse(filter)).toJson()),
        filter);
}
