/*
 * Feeds small JSON texts to the node, tenant access, version and identity records and compares the
 * fields, text forms and rewritten JSON with expected values. Several tests are tables in which a
 * row pairs an input with its result, or with the key that the type error must name, and one loop
 * runs the rows. The helpers at the top supply the valid parts, so a row spells out little beyond
 * the part under test. Address texts get a second check against helpers that build the same text
 * through QUrl.
 */
#include <unordered_set>

#include <gtest/gtest.h>

#include <QSet>

#include "config/config.h"
#include "models/base_model.h"
#include "models/identity.h"
#include "models/node.h"
#include "models/tenant_access.h"
#include "models/version.h"
#include "runtime/logger.h"
#include "tests/support/json_helpers.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

using qvtest::expectTypeError;
using qvtest::J;
using qvtest::LogCapture;

namespace {

// Splices its arguments in as raw text without escaping, so id and address must not hold quotes or
// backslashes, and lat must already be a JSON number. Passing lat as text lets a caller pick the
// spelling: "45" gives an integer in the JSON, "45.0" a floating-point value. The other members
// are fixed, and the first test below relies on their values.
std::string node(const std::string& id, const std::string& address, const std::string& lat) {
    return R"({"_id":")" + id + R"(","address":")" + address +
           R"(","masterCompatible":true,"status":{"active":false},)"
           R"("location":{"country":"DE","continent":"Europe","lat":)" +
           lat + R"(,"lng":13.4}})";
}

// The start of a tenant access object, left open after a comma. A user must append at least one
// member and the closing brace. localIP is not included, so the appended tail decides whether it
// is present and what type it has.
const std::string kServiceHead = R"({"_id":"s1","nickname":"Wiki","publicIP":"1.2.3.4",)"
                                 R"("status":{"active":true},"tenant":{"name":"Acme"},)";
} // namespace

// Checked at compile time: a record that stops meeting the concept breaks the build of these tests
// instead of failing one at run time.
static_assert(QuorvaneBaseModel<QuorvaneNode>);
static_assert(QuorvaneBaseModel<QuorvaneTenantAccess>);
static_assert(QuorvaneBaseModel<QuorvaneVersion>);
static_assert(QuorvaneBaseModel<QuorvaneUser>);
static_assert(QuorvaneBaseModel<QuorvaneDeviceInfo>);
static_assert(QuorvaneBaseModel<WebAuthCredentials>);

TEST(NodeRecord, ReadsEveryFieldAndEqualsByAddress) {
    const auto a = QuorvaneNode::fromJson(J(node("n1", "10.0.0.1", "45.0")));
    EXPECT_EQ(a.id, "n1");
    EXPECT_TRUE(a.masterCompatible);
    EXPECT_FALSE(a.active);
    EXPECT_EQ(a.country, "DE");
    EXPECT_EQ(a.continent, "Europe");
    EXPECT_DOUBLE_EQ(a.lat, 45.0);
    EXPECT_DOUBLE_EQ(a.lng, 13.4);
    EXPECT_EQ(a.toString(), "{id: n1, address: 10.0.0.1, master: true, active: false, "
                            "country: DE, continent: Europe}");

    // b shares only the address with a, while c shares a's id and coordinates but not its address.
    // That makes a equal to b and different from c only if equality looks at the address and
    // ignores the id.
    const auto b = QuorvaneNode::fromJson(J(node("n2", "10.0.0.1", "1.5")));
    const auto c = QuorvaneNode::fromJson(J(node("n1", "10.0.0.2", "45.0")));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Three nodes with two distinct addresses must leave two entries. Both containers are tried
    // because QSet and std::unordered_set find their hash functions separately, and each hash has
    // to agree with equality: hashing the id as well could keep a and b apart.
    EXPECT_EQ((QSet<QuorvaneNode>{a, b, c}).size(), 2);
    EXPECT_EQ((std::unordered_set<QuorvaneNode>{a, b, c}).size(), 2u);

    // The empty node carries "unknown" texts in its fields, yet writes an empty object. Its
    // defaults are for display and do not leak into the JSON.
    const auto empty = QuorvaneNode::emptyNode();
    EXPECT_EQ(empty.country, "unknown");
    EXPECT_EQ(empty.continent, "unknown");
    EXPECT_EQ(json::dump(empty.toJson()), "{}");
}

TEST(NodeRecord, IntegerCoordinatesAreAcceptedAsNumbers) {
    // A coordinate written as an integer is read as that number, and given back as written.
    const std::string text = node("n1", "10.0.0.1", "45");
    // lat is compared as a double, so the integer 45 must be converted on reading. The rewritten
    // text still has to say 45 and not 45.0, which the converted field alone could not tell.
    const auto n = QuorvaneNode::fromJson(J(text));
    EXPECT_DOUBLE_EQ(n.lat, 45.0);
    EXPECT_EQ(json::dump(n.toJson()), text);
}

TEST(NodeRecord, EachReadingRuleFailsNamingItsKey) {
    // Valid fragments, combined so that a row breaks one rule at a time. base ends in a comma and
    // must be followed by another member; loc and st carry no commas, so the rows add them.
    const std::string loc = R"("location":{"country":"DE","continent":"EU","lat":1.0,"lng":2.0})";
    const std::string st = R"("status":{"active":true})";
    const std::string base = R"("_id":"n","address":"a","masterCompatible":false,)";
    struct Case {
        std::string in;
        // The key the error must name is the innermost one at fault: an empty status object is
        // reported as "active", whereas a missing status is reported as "status".
        const char* key;
    } cases[] = {
        {R"({"address":"a","masterCompatible":false,)" + st + "," + loc + "}", "_id"},
        {R"({"_id":"n","address":1,"masterCompatible":false,)" + st + "," + loc + "}", "address"},
        {R"({"_id":"n","address":"a","masterCompatible":"no",)" + st + "," + loc + "}",
         "masterCompatible"},
        {"{" + base + loc + "}", "status"},
        {"{" + base + R"("status":{},)" + loc + "}", "active"},
        {"{" + base + st + "}", "location"},
        {"{" + base + st + R"(,"location":{"country":"DE","continent":"EU","lat":"1","lng":2.0}})",
         "lat"},
        {"{" + base + st + R"(,"location":{"country":"DE","continent":"EU","lat":1.0}})", "lng"},
        {"{" + base + st + R"(,"location":{"continent":"EU","lat":1.0,"lng":2.0}})", "country"},
    };
    for (const auto& c : cases)
        expectTypeError([&] { QuorvaneNode::fromJson(J(c.in)); }, c.key, c.in);
}

TEST(NodePool, ListsInRequestOrder) {
    const auto a = QuorvaneNode::fromJson(J(node("1", "a", "1.0")));
    const auto b = QuorvaneNode::fromJson(J(node("2", "b", "1.0")));
    // The lists are told apart by position alone: first puNodes, then masterNodes, then
    // vantrelNodes. Swapping two of them in a request would go unnoticed by the types, so the
    // order is pinned here. Fewer than three lists is refused with invalid_argument.
    const auto pool = QuorvaneNodePool::getPoolFromRPC({{a}, {b}, {a, b}});
    EXPECT_EQ(pool.puNodes, std::vector<QuorvaneNode>{a});
    EXPECT_EQ(pool.masterNodes, std::vector<QuorvaneNode>{b});
    EXPECT_EQ(pool.vantrelNodes.size(), 2u);
    EXPECT_THROW(QuorvaneNodePool::getPoolFromRPC({{a}, {b}}), std::invalid_argument);
    EXPECT_EQ(enumName(QuorvaneNodeCompat::vantrel), "vantrel");
}

TEST(TenantAccessRecord, UriTable) {
    struct Case {
        std::string tail;
        const char* uri;
    } cases[] = {
        {R"("localIP":"10.0.0.5"})", "10.0.0.5"},
        {R"("localIP":"http://wiki.acme:8080/x","localURIs":null})", "http://wiki.acme:8080/x"},
        {R"("localIP":"10.0.0.5","localURIs":[{"scheme":"https","host":"wiki.acme","ip":"10.0.0.5"}]})",
         "https://wiki.acme"},
        {R"("localIP":"10.0.0.5","localURIs":[{"scheme":"http","host":null,"ip":"10.0.0.5","port":8080,"path":"docs","queries":{"a":"1","b":2},"fragment":"top"},{"ip":"x"}]})",
         "http://10.0.0.5:8080/docs?a=1&b=2#top"},
        {R"("localIP":"10.0.0.5","localURIs":[{"scheme":"http","ip":"10.0.0.5","path":"","queries":{},"fragment":""}]})",
         "http://10.0.0.5"},
        {R"("localIP":"10.0.0.5","localURIs":[{"ip":"10.0.0.6","path":"/a"}]})", "//10.0.0.6/a"},
    };
    for (const auto& c : cases) {
        const auto a = QuorvaneTenantAccess::fromJson(J(kServiceHead + c.tail));
        EXPECT_EQ(a.localURI.toString(), c.uri) << c.tail;
        // strUrl stays equal to localIP in each row, even where the address itself was built from
        // a localURIs entry.
        EXPECT_EQ(a.localURI.strUrl, a.localIP);
    }
    const auto plain = QuorvaneTenantAccess::fromJson(J(kServiceHead + cases[0].tail));
    EXPECT_EQ(plain.localIP, "10.0.0.5");

    struct Bad {
        std::string tail;
        const char* key;
    } bad[] = {
        {R"("localIP":"10.0.0.5","localURIs":[{"host":"h"}]})", "ip"},
        {R"("localIP":"10.0.0.5","localURIs":"10.0.0.5"})", "localURIs"},
        {R"("localIP":"10.0.0.5","localURIs":[5]})", "localURIs[0]"},
        {R"("localIP":"10.0.0.5","localURIs":[{"ip":"a","port":"80"}]})", "port"},
        {R"("localIP":"10.0.0.5","localURIs":[{"ip":"a","port":70000}]})", "port"},
        {R"("localIP":"http://%zz"})", "localIP"},
        {R"("localIP":5})", "localIP"},
        {R"("nothing":0})", "localIP"},
    };
    for (const auto& c : bad)
        expectTypeError([&] { QuorvaneTenantAccess::fromJson(J(kServiceHead + c.tail)); }, c.key,
                        c.tail);
    // An empty array is not treated like null: it does not fall back to localIP but fails on the
    // missing first element, with out_of_range instead of a type error.
    EXPECT_THROW(
        QuorvaneTenantAccess::fromJson(J(kServiceHead + R"("localIP":"a","localURIs":[]})")),
        std::out_of_range);
}

// The address is written directly for plain parts; QUrl's text is the reference, on the inputs
// where the two ways could part: hosts QUrl normalises or decodes, characters it encodes or
// decodes, numbers it reads as addresses, and dot segments.
TEST(TenantAccessRecord, UriTextAsQUrlMakesIt) {
    const char* hosts[] = {"10.20.0.12",
                           "0.0.0.0",
                           "255.255.255.255",
                           "010.0.0.1",
                           "10.0.0.256",
                           "1.2.3",
                           "1.2.3.4.5",
                           "10.0.0.1.",
                           "0x7f.0.0.1",
                           "1.2.3.a",
                           "a.1",
                           "localhost",
                           "wiki.acme",
                           "Wiki.ACME",
                           "a..b",
                           "-a.b",
                           "a-.b",
                           "a-b.c",
                           "xn--bcher-kva.example",
                           "b\u00fccher.example",
                           "[::1]",
                           "::1",
                           "h_st",
                           "a b",
                           "a%41.b",
                           "",
                           "4294967295",
                           "2130706433"};
    const char* paths[] = {"wiki", "/wiki", "",     "/a/../b",     "./x",
                           "../x", "//x",   "/a b", "/\u00fc",     "/%41",
                           "/a?b", "/a#b",  "~x",   "/a.b_c-d~e/", "/A:B@c!$&'()*+,;="};
    const char* fragments[] = {"top", "", "a b", "\u00e4", "a#b", "x/y", "%41", "a.b-c_d~"};
    // Held as Json and not as strings so that null can stand in the same list. The texts cover
    // capitals, the characters + . and - inside a scheme, and a leading digit.
    const Json schemes[] = {"http", "HTTP", "h+s.-x", "1http", "", nullptr, "rdp"};
    // Each loop below varies one component and keeps the others fixed, so a mismatch points at the
    // component that caused it. Paths are tried both with and without a scheme.
    std::vector<Json> entries;
    for (const char* host : hosts)
        entries.push_back({{"scheme", "https"}, {"ip", "10.0.0.9"}, {"host", host}, {"port", 443}});
    for (const char* path : paths) {
        entries.push_back({{"scheme", "http"}, {"ip", "10.0.0.9"}, {"path", path}});
        entries.push_back({{"ip", "10.0.0.9"}, {"path", path}});
    }
    for (const char* fragment : fragments)
        entries.push_back({{"scheme", "http"}, {"ip", "a.b"}, {"fragment", fragment}});
    for (const Json& scheme : schemes)
        entries.push_back({{"scheme", scheme}, {"ip", "10.0.0.9"}, {"port", 0}});
    // 65535 is the highest port that fits; the scheme loop above covers port 0.
    entries.push_back({{"ip", "10.0.0.9"}, {"host", nullptr}, {"port", 65535}, {"queries", {}}});
    // The inner list starts with a number, so Json reads it as an array and not as a key with its
    // value. b is thus a query with two values, one of which contains a space.
    entries.push_back({{"ip", "10.0.0.9"}, {"queries", {{"a", "1"}, {"b", {2, "x y"}}}}});
    entries.push_back({{"scheme", "http"}, {"ip", ""}, {"path", "p"}});
    for (const Json& entry : entries) {
        Json service = J(kServiceHead + R"("localIP":"10.0.0.5"})");
        // Json::array makes it explicit that the entry is wrapped in a one-element array.
        service["localURIs"] = Json::array({entry});
        EXPECT_EQ(QuorvaneURI::fromServiceJson(service).uri,
                  tenant_access_detail::uriTextThroughQUrl(entry))
            << json::dump(entry);
    }

    const char* localIPs[] = {
        "10.0.0.5", "wiki", "",    "a b", "http://%zz", "http://wiki.acme:8080/x",
        "\u00fc",   "a:b",  "-",   ".",   "..",         "~",
        "A.b_c",    "%41",  "a/b", "#"};
    for (const char* localIP : localIPs) {
        Json service = J(kServiceHead + R"("localIP":""})");
        // Assigned after parsing, so the text needs no JSON escaping.
        service["localIP"] = localIP;
        // No value here means that QUrl rejects the text, and then the record must refuse it as
        // well, naming localIP. Both outcomes are checked, so the direct way may be neither
        // stricter nor looser than QUrl.
        const auto expected = tenant_access_detail::localIpTextThroughQUrl(toQ(localIP));
        if (expected)
            EXPECT_EQ(QuorvaneURI::fromServiceJson(service).uri, *expected) << localIP;
        else
            expectTypeError([&] { QuorvaneURI::fromServiceJson(service); }, "localIP", localIP);
    }
}

TEST(TenantAccessRecord, FieldsTextFormAndClientLaunch) {
    const std::string text = kServiceHead +
                             R"("localIP":"10.0.0.5","clientLaunch":{"method":"os","nativeUri":)"
                             R"("rdp://10.0.0.5"},"zeta":1,"alpha":45.0})";
    const auto a = QuorvaneTenantAccess::fromJson(J(text));
    EXPECT_EQ(a.id, "s1");
    EXPECT_EQ(a.tenantName, "Acme");
    EXPECT_TRUE(a.active);
    ASSERT_TRUE(a.clientLaunch);
    EXPECT_EQ(a.clientLaunch->method, "os");
    // zeta, alpha and the spelling 45.0 have no field in the checks above, so matching text shows
    // that the record gives back the JSON it read.
    EXPECT_EQ(json::dump(a.toJson()), text);
    EXPECT_EQ(a.toString(), "{id: s1, nickname: Wiki, publicIP: 1.2.3.4, localURI: 10.0.0.5, "
                            "tenantName: Acme, active: true, localIP: 10.0.0.5, "
                            "clientLaunch: {method: os, nativeUri: rdp://10.0.0.5}}");

    // A clientLaunch that is not an object is ignored; a bad field inside one is not.
    const auto ignored =
        QuorvaneTenantAccess::fromJson(J(kServiceHead + R"("localIP":"a","clientLaunch":"os"})"));
    EXPECT_FALSE(ignored.clientLaunch);
    EXPECT_TRUE(ignored.toString().endsWith("clientLaunch: null}"));
    expectTypeError(
        [] {
            QuorvaneTenantAccess::fromJson(
                J(kServiceHead + R"("localIP":"a","clientLaunch":{"method":1}})"));
        },
        "method", "method 1");
    expectTypeError(
        [] {
            // Written out in full because kServiceHead already contains a valid tenant. The error
            // names the inner key "name", not "tenant".
            QuorvaneTenantAccess::fromJson(
                J(R"({"_id":"s","nickname":"n","publicIP":"p","localIP":"a",)"
                  R"("status":{"active":true},"tenant":{}})"));
        },
        "name", "tenant without name");
}

// The first three parts are weighted by a million, a thousand and one: 2.10.3 gives 2,000,000 +
// 10,000 + 3 = 2,010,003. A fourth part is ignored. Too few parts, a letter, a leading v or a
// minus sign make the number 0 without an exception.
TEST(VersionRecord, NumberFromTheTag) {
    struct Case {
        const char* tag;
        // Zero is ambiguous, since 0.0.0 is a readable tag with that number. numberUnknown tells
        // the two apart.
        std::int64_t number;
    } cases[] = {
        {"1.2.3", 1'002'003},
        {"1.2.3.4", 1'002'003},
        {"2.10.3", 2'010'003},
        {"0.0.0", 0},
        {"1.2", 0},
        {"1.2.x", 0},
        {"v1.2.3", 0},
        {"1.-2.3", 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        // Created anew for each row and before the read, so the lines it holds can only come from
        // this row.
        LogCapture log;
        const auto v = QuorvaneVersion::fromJson(Json{{"tag", c.tag}});
        EXPECT_EQ(v.number, c.number) << c.tag;
        // Told to the caller, who logs it; the record itself never logs.
        EXPECT_EQ(v.numberUnknown, c.number == 0 && std::string(c.tag) != "0.0.0") << c.tag;
        EXPECT_TRUE(log.lines.isEmpty()) << c.tag << " " << log.lines.join("|").toStdString();
    }
}

TEST(VersionRecord, OptionalTextsAndKeyOrder) {
    const auto v = QuorvaneVersion::fromJson(
        J(R"({"status":"stable","_id":"r1","tag":"1.4.0","platform":"linux","note":"n",)"
          R"("url":"https://example.invalid/dl"})"));
    // Unlike the records that keep their JSON, this one is written from its fields in a fixed
    // order, whatever the input order was. The key also changes: it is read as "_id" and written
    // as "id".
    EXPECT_EQ(json::dump(v.toJson()),
              R"({"tag":"1.4.0","url":"https://example.invalid/dl","platform":"linux","note":"n",)"
              R"("id":"r1","status":"stable"})");
    const auto bare = QuorvaneVersion::fromJson(J(R"({"tag":"1.4.0"})"));
    EXPECT_EQ(bare.url, "");
    EXPECT_EQ(bare.id, "");
    // Leaving these keys out is allowed, as the bare record shows, but an explicit null is a type
    // error.
    for (const char* key : {"url", "platform", "note", "status", "_id"}) {
        Json in{{"tag", "1.0.0"}, {key, nullptr}};
        expectTypeError([&] { QuorvaneVersion::fromJson(in); }, key, key);
    }
    expectTypeError([] { QuorvaneVersion::fromJson(J(R"({"url":"u"})")); }, "tag", "no tag");

    // The success check must be an ASSERT, because the lines after it dereference the value. A
    // number above 0 also proves that the configured version has a form the tag rule can read.
    auto out = qvtest::runTask(QuorvaneVersion::currentAppVersion());
    ASSERT_TRUE(out.ok()) << out.errorText();
    EXPECT_EQ(out.value->tag, Config::APP_VERSION);
    EXPECT_GT(out.value->number, 0);
}

TEST(IdentityRecords, UserDeviceAndWebUser) {
    const std::string userText = R"({"name":"Ada","_id":"u1","email":"ada@example.invalid",)"
                                 R"("roles":["admin"],"quota":45.0})";
    const auto u = QuorvaneUser::fromJson(J(userText));
    EXPECT_EQ(u.id, "u1");
    EXPECT_EQ(json::dump(u.toJson()), userText);
    EXPECT_EQ(u.toString(), "{_id: u1, name: Ada, email: ada@example.invalid}");
    expectTypeError([] { QuorvaneUser::fromJson(J(R"({"_id":"u","name":"n"})")); }, "email",
                    "no email");

    const auto d =
        QuorvaneDeviceInfo::fromJson(J(R"({"tenant":"t1","name":"pc","_id":"d1","x":1})"));
    // x is dropped and the keys are reordered: the device record is rebuilt from its three fields,
    // while the user record above returns its input with roles and quota intact.
    EXPECT_EQ(json::dump(d.toJson()), R"({"_id":"d1","name":"pc","tenant":"t1"})");
    expectTypeError([] { QuorvaneDeviceInfo::fromJson(J(R"({"_id":"u","name":"n"})")); }, "tenant",
                    "no tenant");

    const std::string digest(64, 'a');
    const auto w =
        WebAuthCredentials::fromJson(Json{{"hashedPassword", digest}, {"username", "root"}});
    // An absent isAdmin reads as false and is then written out explicitly, so the JSON gains a
    // member that the input did not have.
    EXPECT_FALSE(w.isAdmin);
    EXPECT_EQ(json::dump(w.toJson()),
              R"({"username":"root","isAdmin":false,"hashedPassword":")" + digest + R"("})");
    const auto admin = WebAuthCredentials::fromJson(
        Json{{"username", "ops"}, {"isAdmin", true}, {"hashedPassword", digest}});
    EXPECT_EQ(admin.toString(), "WebAuthCredentials(username: ops, isAdmin: true)");
    // The digest must stay out of the text form, although toJson does write it.
    EXPECT_FALSE(admin.toString().contains(QString::fromStdString(digest)));
    // Null counts as not given and yields false. The number 1 is not taken as true; the last check
    // in this test expects a type error for it.
    EXPECT_FALSE(WebAuthCredentials::fromJson(
                     Json{{"username", "ops"}, {"isAdmin", nullptr}, {"hashedPassword", digest}})
                     .isAdmin);
    expectTypeError(
        [] { WebAuthCredentials::fromJson(J(R"({"username":"u","hashedPassword":1})")); },
        "hashedPassword", "digest 1");
    expectTypeError(
        [] {
            WebAuthCredentials::fromJson(J(R"({"username":"u","hashedPassword":"h","isAdmin":1})"));
        },
        "isAdmin", "isAdmin 1");
}
