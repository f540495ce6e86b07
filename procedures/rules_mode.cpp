/*
 * Reads and writes the route rules, the application mode, the retry flags and the destination
 * filters. Rule maps arrive as JSON objects and become vectors of pairs; LastWins merges equal
 * keys while keeping their order. Service rules are parsed in parallel and merged afterwards,
 * whereas platform rules are parsed one by one because their text keys must first become numbers.
 * Platform rules can be read in two ways: one leaves the received JSON intact and stores it, the
 * other takes the rules apart to save copying. Optional rules are written as null when empty.
 */
#include "procedures/rules_mode.h"

#include <unordered_map>

#include <QHashFunctions>

#include "shared/run_ranges.h"

using json::writeAll;
using procedures::withData;

namespace {
// A decimal integer with an optional sign, nothing else.
std::optional<std::int64_t> decimalKey(const std::string& text) {
    // Skips one leading sign: for "-12" the digits start at 1, and the result is -12.
    std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    // Rejects an empty text and a lone sign. At most 18 digits are let through; any such number
    // fits in 64 bits, so stoll below cannot throw for range.
    if (i == text.size() || text.size() - i > 18)
        return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    // stoll reads the sign itself. "7", "+7" and "007" all give 7, so different texts can lead to
    // the same rule key.
    return std::stoll(text);
}

// Entries in the order their keys first came, each with its key's last value. Indexed: a reply can
// hold tens of thousands of rules.
template <class K, class V> class LastWins {
public:
    // Keeps a reference, so the vector must outlive this object. It should be empty at the start
    // and grow only through put, as entries added elsewhere are not in the index.
    explicit LastWins(std::vector<std::pair<K, V>>& map) : map_(map) {}
    void put(K key, V value) {
        // The size before insertion is the position a new entry will get. The index copies the
        // key, which leaves the original free to be moved into the vector. Putting a=1, b=2, a=3
        // ends as a=3, b=2.
        const auto [at, fresh] = index_.try_emplace(key, map_.size());
        if (fresh)
            map_.emplace_back(std::move(key), std::move(value));
        else
            map_[at->second].second = std::move(value);
    }

private:
    struct Hash {
        // qHash serves both key types used here, QString and std::int64_t.
        std::size_t operator()(const K& key) const { return qHash(key); }
    };
    std::vector<std::pair<K, V>>& map_;
    // Holds positions instead of pointers, so it stays valid when the vector grows and
    // reallocates.
    std::unordered_map<K, std::size_t, Hash> index_;
};
} // namespace

AutoRetryParams AutoRetryParams::fromJson(const Json& json) {
    json::asObject(json, "autoRetryParams");
    AutoRetryParams p;
    // A missing flag counts as false.
    p.autoRetry = json::boolOr(json, "autoRetry", false);
    p.killSwitch = json::boolOr(json, "killSwitch", false);
    return p;
}

Json AutoRetryParams::toJson() const {
    Json j = Json::object();
    j["autoRetry"] = autoRetry;
    j["killSwitch"] = killSwitch;
    return j;
}

QString autoRetrySettingTypeText(AutoRetrySettingType type) {
    // For setBoth this gives "AutoRetrySettingType.setBoth".
    return QStringLiteral("AutoRetrySettingType.") + enumQName(type);
}

PGetAccessRouteResponse PGetAccessRouteResponse::fromJson(Json data) {
    PGetAccessRouteResponse r;
    if (const Json* rc = json::optObject(data, "routeConstraint"))
        r.routeConstraint = QuorvaneRouteConstraint::fromJson(*rc);
    return withData(std::move(r), std::move(data));
}

Json PGetAccessRouteResponse::toJson() const {
    // Json() is null, so an empty rule still appears under its key.
    return Json{{"routeConstraint", routeConstraint ? routeConstraint->toJson(true) : Json()}};
}

Json PSetAccessRouteRequest::toJson() const {
    Json j = Json::object();
    j["routeConstraint"] = routeConstraint ? routeConstraint->toJson(true) : Json(nullptr);
    j["command"] = std::string(enumName(command));
    return j;
}

PGetAPServiceRoutesResponse PGetAPServiceRoutesResponse::fromJson(Json data) {
    PGetAPServiceRoutesResponse r;
    if (const Json* map = json::optObject(data, "apServiceRouteConstraint")) {
        // The rules are independent: a long reply's are read on several cores, then keyed in
        // their order (the first fault in that order is the one reported).
        std::vector<Json::const_iterator> members;
        // The members of a JSON object cannot be reached by number, so their iterators are
        // gathered to let a range start at any index. They point into data, which must stay
        // unchanged until the rules are read.
        members.reserve(map->size());
        for (auto it = map->begin(); it != map->end(); ++it)
            members.push_back(it);
        // Sized in advance: ranges fill separate slots, so they need neither a lock nor a growing
        // vector.
        APServiceRouteMap read(members.size());
        // The lambda works on local variables by reference, so every range must have ended when
        // runRanges returns.
        qv::runRanges(
            qv::rangesFor(members.size()), members.size(),
            [&](std::size_t, std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const auto& it = members[i];
                    // The path names the faulty rule, for example apServiceRouteConstraint.abc
                    // when the key is abc.
                    const std::string where = "apServiceRouteConstraint." + it.key();
                    json::asObject(it.value(), where.c_str());
                    read[i] = {toQ(it.key()), QuorvaneAnonServiceConstraint::fromJson(it.value())};
                }
            });
        LastWins rules(r.apServiceRouteConstraint);
        r.apServiceRouteConstraint.reserve(read.size());
        // Merging happens after the parallel part and in index order, so which rule wins does not
        // depend on which range finished first.
        for (auto& [key, rule] : read)
            rules.put(std::move(key), std::move(rule));
    }
    return withData(std::move(r), std::move(data));
}

Json PGetAPServiceRoutesResponse::toJson() const {
    Json map = Json::object();
    for (const auto& [key, rule] : apServiceRouteConstraint)
        map[toStd(key)] = rule.toJson(true);
    return Json{{"apServiceRouteConstraint", map}};
}

Json PSetAPServiceRoutesRequest::toJson() const {
    Json j = Json::object();
    // Rule, key and command are written for every command; a missing rule becomes null.
    j["apServiceRouteConstraint"] =
        apServiceRouteConstraint ? apServiceRouteConstraint->toJson(true) : Json(nullptr);
    j["key"] = json::fromQ(key);
    j["command"] = std::string(enumName(command));
    return j;
}

namespace {
// The rules of the reply, each read by read(rule's JSON).
template <class Read> PlatformRouteMap platformRules(Json& data, Read read) {
    PlatformRouteMap rules;
    LastWins byKey(rules);
    // Only checks that the object is there. The non-const operator[] below would otherwise add the
    // missing key to data; it is needed because read may want to modify the rule.
    if (json::optObject(data, "platformRouteConstraint")) {
        Json& map = data["platformRouteConstraint"];
        for (auto it = map.begin(); it != map.end(); ++it) {
            // One bad key, such as "12a", makes the whole reply fail; the rule is not skipped.
            const auto key = decimalKey(it.key());
            if (!key)
                throw JsonFormatError("platformRouteConstraint: the rule key \"" + it.key() +
                                      "\" is not a decimal integer");
            const std::string where = "platformRouteConstraint." + it.key();
            json::asObject(it.value(), where.c_str());
            // With the keys "7" and "+7" the result is one entry, at the place of the first and
            // with the value of the second.
            byKey.put(*key, read(it.value()));
        }
    }
    return rules;
}
} // namespace

PGetPlatformRoutesResponse PGetPlatformRoutesResponse::fromJson(Json data) {
    PGetPlatformRoutesResponse r;
    // This reader takes the rule as const, so data is still complete when it is stored in the
    // record.
    r.platformRouteConstraint = platformRules(data, [](const Json& rule) {
        return QuorvanePlatformRouteConstraint::fromJson(rule, true);
    });
    return withData(std::move(r), std::move(data));
}

PGetPlatformRoutesResponse PGetPlatformRoutesResponse::consume(Json data) {
    PGetPlatformRoutesResponse r;
    // take gets a mutable rule and may empty it. The record's data therefore stays the default
    // empty object instead of receiving what is left.
    r.platformRouteConstraint = platformRules(
        data, [](Json& rule) { return QuorvanePlatformRouteConstraint::take(rule, true); });
    return r;
}

Json PGetPlatformRoutesResponse::toJson() const {
    Json map = Json::object();
    for (const auto& [key, rule] : platformRouteConstraint)
        map[std::to_string(key)] = rule.toJson(true);
    // Keys go back as plain decimal text, so a key read as "+7" is written as "7".
    return Json{{"platformRouteConstraint", map}};
}

Json ModifyPlatformRouteRequest::toJson() const {
    Json j = Json::object();
    j["key"] = key;
    j["platformrouteConstraint"] = platformrouteConstraint.toJson(true);
    // The command is fixed by the record's type, so it cannot disagree with the fields sent.
    j["command"] = "modify";
    return j;
}

Json DeletePlatformRouteRequest::toJson() const {
    Json j = Json::object();
    j["key"] = key;
    // No rule member is written at all, not even null.
    j["command"] = "delete";
    return j;
}

Json PSetPlatformRoutesRequest::toJson() const {
    // Calls toJson on whichever form is held; a further form needs a toJson as well.
    return std::visit([](const auto& request) { return request.toJson(); }, form);
}

PGetLumivossRoutesResponse PGetLumivossRoutesResponse::fromJson(Json data) {
    PGetLumivossRoutesResponse r;
    if (const Json* rule = json::optObject(data, "lumivossRouteConstraint"))
        r.lumivossRouteConstraint = LumivossRouteConstraint::fromJson(*rule);
    return withData(std::move(r), std::move(data));
}

Json PGetLumivossRoutesResponse::toJson() const {
    return Json{{"lumivossRouteConstraint",
                 lumivossRouteConstraint ? lumivossRouteConstraint->toJson(true) : Json()}};
}

Json PSetLumivossRoutesRequest::toJson() const {
    Json j = Json::object();
    j["lumivossRouteConstraint"] =
        lumivossRouteConstraint ? lumivossRouteConstraint->toJson(true) : Json(nullptr);
    j["command"] = std::string(enumName(command));
    return j;
}

Json PSaveApplicationModeRequest::toJson() const {
    return Json{{"applicationMode", std::string(enumName(applicationMode))}};
}

PGetApplicationModeResponse PGetApplicationModeResponse::fromJson(Json data) {
    PGetApplicationModeResponse r;
    // Without a mode in the reply the record keeps its default, while a name that is not an
    // ApplicationMode throws.
    if (const auto mode = json::optText(data, "applicationMode"))
        r.applicationMode = enumFromNameOrThrow<ApplicationMode>(toStd(*mode), "applicationMode");
    return withData(std::move(r), std::move(data));
}

Json PGetApplicationModeResponse::toJson() const {
    return Json{{"applicationMode", std::string(enumName(applicationMode))}};
}

Json PGetParseDestFilterRequest::toJson() const {
    Json j = Json::object();
    // The size is written as the caller set it and is not taken from the list.
    j["destination_filters_size"] = destinationFiltersSize;
    j["destination_filters"] = json::fromTexts(destinationFilters);
    return j;
}

PGetParseDestFilterResponse PGetParseDestFilterResponse::fromJson(Json data) {
    PGetParseDestFilterResponse r;
    r.list = json::listOf<QuorvanePlatformDestinationConstraints>(
        data, "list", &QuorvanePlatformDestinationConstraints::fromJson);
    return withData(std::move(r), std::move(data));
}

Json PGetParseDestFilterResponse::toJson() const {
    return Json{{"list", writeAll(list)}};
}

PGetSerialiseDestFilterResponse PGetSerialiseDestFilterResponse::fromJson(Json data) {
    PGetSerialiseDestFilterResponse r;
    // The serialised filters come back as plain texts, the reverse of get_parse_dest_filter.
    r.list = json::listOfTexts(data, "list");
    return withData(std::move(r), std::move(data));
}
