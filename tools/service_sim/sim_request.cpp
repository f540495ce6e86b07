/*
 * Checks the shape of request data and reads typed values out of it, throwing BadRequest at the
 * first mismatch. The readers look up one key through present() and test its type before
 * converting. The rule checkers make sure that keys exist before they index, usually through
 * exactKeys, because indexing a const Json with an absent key is undefined. Their where argument
 * grows on the way down into nested values, so a message names the path, such as "rule.Route".
 */
#include "tools/service_sim/sim_request.h"

#include <set>

namespace qv::sim::req {
namespace {

[[noreturn]] void fail(const std::string& message) {
    throw BadRequest(message);
}

std::string describe(const char* key, const char* expected, const Json& got) {
    return "\"" + std::string(key) + "\" must be " + expected + ", got " + json::typeName(got);
}

// Requires only the key itself: a null value passes, and the caller decides whether null is
// allowed. The reference points into object, which has to outlive it.
const Json& present(const Json& object, const char* key) {
    if (!object.is_object())
        fail("expected an object holding \"" + std::string(key) + "\"");
    auto it = object.find(key);
    if (it == object.end())
        fail("missing key \"" + std::string(key) + "\"");
    return *it;
}

} // namespace

// Missing keys are looked for first, so an object with both a missing and an extra key is reported
// for the missing one. Once this returns, the checkers below can index each listed key with
// value[k].
void exactKeys(const Json& object, std::initializer_list<const char*> keys,
               const std::string& where) {
    if (!object.is_object())
        fail(where + " must be an object, got " + json::typeName(object));
    std::set<std::string> wanted;
    for (const char* k : keys) {
        wanted.insert(k);
        if (!object.contains(k))
            fail(where + ": missing key \"" + k + "\"");
    }
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!wanted.count(it.key()))
            fail(where + ": unexpected key \"" + it.key() + "\"");
}

QString text(const Json& object, const char* key) {
    const Json& v = present(object, key);
    if (!v.is_string())
        fail(describe(key, "text", v));
    return toQ(v.get<std::string>());
}

std::optional<QString> textOrNull(const Json& object, const char* key) {
    const Json& v = present(object, key);
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        fail(describe(key, "text or null", v));
    return toQ(v.get<std::string>());
}

std::int64_t integer(const Json& object, const char* key) {
    const Json& v = present(object, key);
    // Holds for signed and unsigned integers alike, but not for real numbers: 5 passes and 5.0 is
    // refused.
    if (!v.is_number_integer())
        fail(describe(key, "an integer", v));
    return v.get<std::int64_t>();
}

bool boolean(const Json& object, const char* key) {
    const Json& v = present(object, key);
    if (!v.is_boolean())
        fail(describe(key, "a boolean", v));
    return v.get<bool>();
}

const Json& object(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    if (!v.is_object())
        fail(describe(key, "an object", v));
    return v;
}

// nullptr stands for a key that is there with null; an absent key still throws. Otherwise the
// pointer leads into obj, which has to outlive it.
const Json* objectOrNull(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    if (v.is_null())
        return nullptr;
    if (!v.is_object())
        fail(describe(key, "an object or null", v));
    return &v;
}

const Json& list(const Json& obj, const char* key) {
    const Json& v = present(obj, key);
    if (!v.is_array())
        fail(describe(key, "a list", v));
    return v;
}

QStringList texts(const Json& obj, const char* key) {
    QStringList out;
    const Json& l = list(obj, key);
    // An empty list gives an empty result; one item that is not text refuses the whole list.
    for (const Json& item : l) {
        if (!item.is_string())
            fail("every item of \"" + std::string(key) + "\" must be text");
        out << toQ(item.get<std::string>());
    }
    return out;
}

// Each key has to be there, but its value may be null: {"country": "SE", "ip": null, "continent":
// null} passes, while leaving out ip throws.
void nodeConstraint(const Json& value, const std::string& where) {
    exactKeys(value, {"country", "ip", "continent"}, where);
    for (const char* k : {"country", "ip", "continent"})
        if (!value[k].is_null() && !value[k].is_string())
            fail(where + ": " + describe(k, "text or null", value[k]));
}

void routeConstraint(const Json& value, const std::string& where, bool startOnBootAllowed) {
    // start_on_boot is optional where allowed, so this branch needs it to be there; where it is
    // not allowed, exactKeys refuses it as unexpected. A value that is no object goes to the else
    // branch, where exactKeys throws.
    if (startOnBootAllowed && value.is_object() && value.contains("start_on_boot")) {
        exactKeys(value, {"pu1", "pu2", "ps1", "ps2", "pr", "start_on_boot"}, where);
        if (!value["start_on_boot"].is_boolean())
            fail(where + ": " + describe("start_on_boot", "a boolean", value["start_on_boot"]));
    } else {
        exactKeys(value, {"pu1", "pu2", "ps1", "ps2", "pr"}, where);
    }
    // A hop cannot be null itself: nodeConstraint wants an object, even if its three fields are
    // all null.
    for (const char* hop : {"pu1", "pu2", "ps1", "ps2", "pr"})
        nodeConstraint(value[hop], where + "." + hop);
}

void destinationFilter(const Json& value, const std::string& where) {
    exactKeys(value, {"protocols", "addresses", "ports"}, where);
    for (const char* k : {"protocols", "addresses", "ports"})
        if (!value[k].is_null() && !value[k].is_object())
            fail(where + ": " + describe(k, "an object or null", value[k]));
}

void embeddedRoute(const Json& value, const std::string& where) {
    // null and {} both pass without further checks. Anything else needs all nine keys, of which
    // only id and status have their types checked.
    if (value.is_null() || (value.is_object() && value.empty()))
        return;
    exactKeys(value, {"id", "pu1", "pu2", "ps1", "ps2", "pr", "status", "service", "mode"}, where);
    if (!value["id"].is_number_integer())
        fail(where + ": " + describe("id", "an integer", value["id"]));
    if (!value["status"].is_string())
        fail(where + ": " + describe("status", "text", value["status"]));
}

// Accepts extra keys, unlike the checks built on exactKeys, so contains has to come before
// value[k].
void tenantAccess(const Json& value, const std::string& where) {
    if (!value.is_object())
        fail(where + " must be an object");
    for (const char* k : {"_id", "nickname", "publicIP", "localIP"})
        if (!value.contains(k) || !value[k].is_string())
            fail(where + ": \"" + k + "\" must be text");
}

namespace {
void chainOrNull(const Json& rule, const char* key, const std::string& where) {
    // With false here, a chain inside a rule may not carry start_on_boot; the rules have their own
    // startOnBoot field.
    if (!rule[key].is_null())
        routeConstraint(rule[key], where + "." + key, false);
}
void textField(const Json& rule, const char* key, const std::string& where) {
    if (!rule[key].is_string())
        fail(where + ": " + describe(key, "text", rule[key]));
}
void boolField(const Json& rule, const char* key, const std::string& where) {
    if (!rule[key].is_boolean())
        fail(where + ": " + describe(key, "a boolean", rule[key]));
}
} // namespace

// filterName may be null, but its key is still required. An empty destinationFilters list passes;
// a bad item is reported under "destinationFilters[]", without its position.
void platformRule(const Json& value, const std::string& where) {
    exactKeys(value,
              {"quorvaneRouteConstraint", "dataSource", "dataSourceFilter", "Route",
               "refreshPeriod", "startOnBoot", "Id", "filterName", "destinationFilters"},
              where);
    chainOrNull(value, "quorvaneRouteConstraint", where);
    textField(value, "dataSource", where);
    textField(value, "dataSourceFilter", where);
    embeddedRoute(value["Route"], where + ".Route");
    textField(value, "refreshPeriod", where);
    boolField(value, "startOnBoot", where);
    if (!value["Id"].is_number_integer())
        fail(where + ": " + describe("Id", "an integer", value["Id"]));
    if (!value["filterName"].is_null() && !value["filterName"].is_string())
        fail(where + ": " + describe("filterName", "text or null", value["filterName"]));
    if (!value["destinationFilters"].is_array())
        fail(where + ": " + describe("destinationFilters", "a list", value["destinationFilters"]));
    for (const Json& df : value["destinationFilters"])
        destinationFilter(df, where + ".destinationFilters[]");
}

// Either chain may be null independently of the other. Id, filterName and destinationFilters are
// refused here as unexpected keys.
void serviceRule(const Json& value, const std::string& where) {
    exactKeys(value,
              {"quorvaneRouteConstraint", "dataSource", "dataSourceFilter", "Route",
               "refreshPeriod", "startOnBoot", "quorvaneServices", "tunnelRouteConstraint"},
              where);
    chainOrNull(value, "quorvaneRouteConstraint", where);
    chainOrNull(value, "tunnelRouteConstraint", where);
    textField(value, "dataSource", where);
    textField(value, "dataSourceFilter", where);
    embeddedRoute(value["Route"], where + ".Route");
    textField(value, "refreshPeriod", where);
    boolField(value, "startOnBoot", where);
    tenantAccess(value["quorvaneServices"], where + ".quorvaneServices");
}

// The embedded route sits under quorvaneRoute here, and a key named Route or dataSourceFilter is
// refused.
void lumivossRule(const Json& value, const std::string& where) {
    exactKeys(value,
              {"quorvaneRouteConstraint", "dataSource", "isRoutertrafficEnabled", "quorvaneRoute",
               "startOnBoot"},
              where);
    chainOrNull(value, "quorvaneRouteConstraint", where);
    textField(value, "dataSource", where);
    boolField(value, "isRoutertrafficEnabled", where);
    embeddedRoute(value["quorvaneRoute"], where + ".quorvaneRoute");
    boolField(value, "startOnBoot", where);
}

// Both keys are required, and neither may be null.
void retryParams(const Json& value, const std::string& where) {
    exactKeys(value, {"autoRetry", "killSwitch"}, where);
    boolField(value, "autoRetry", where);
    boolField(value, "killSwitch", where);
}

} // namespace qv::sim::req
