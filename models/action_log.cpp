/*
 * Converts action log entries between JSON and value types. ActionLog::fromJson reads the entry's
 * own fields and hands the nested objects to RouteSnapshot and ChangeDetail; toJson walks the same
 * tree back. Reading is strict about the action and about required fields, while an unknown level
 * or status falls back to a default. Optional parts that are absent stay absent when written,
 * except the connection mode, which is always written.
 */
#include "models/action_log.h"

#include <algorithm>

namespace {

// The text under a required key as the JSON holds it: a name is matched without a QString.
const std::string& nameText(const Json& json, const char* key) {
    // The result refers into json, so it is valid only as long as that document lives unchanged.
    const Json& v = json::required(json, key, "text");
    if (!v.is_string())
        throw JsonTypeError(key, "text", json::typeName(v));
    return v.get_ref<const std::string&>();
}

// A name matched in upper case. ASCII is compared without a copy; other text goes through
// QString's Unicode upper case, which maps a few letters outside ASCII onto ASCII ones.
template <class E> std::optional<E> upperCaseNamed(const std::string& text) {
    // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as negative
    // and take them for ASCII. An "info" spelled with a dotless i (U+0131) needs the second path:
    // its upper case is plain "INFO", which a bytewise comparison would miss.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return enumFromNameCi<E>(text);
    return enumFromName<E>(toQ(text).toUpper());
}

} // namespace

RouteSnapshot RouteSnapshot::fromJson(const Json& json) {
    json::asObject(json, "route");
    RouteSnapshot s;
    const auto id = json.find("id");
    // An absent id becomes the text "null"; a present one may be of any type, so a numeric id is
    // accepted as well.
    s.id = id == json.end() ? QStringLiteral("null") : json::textForm(*id);
    s.name = json::textOr(json, "name", QString());
    s.dataSource = json::textOr(json, "data_source", QString());
    s.dataSourceFilter = json::textOr(json, "data_source_filter", QString());
    s.destinationFilters =
        json::optListOf<QuorvanePlatformDestinationConstraints>(
            json, "destination_filters", &QuorvanePlatformDestinationConstraints::fromJson)
            .value_or(std::vector<QuorvanePlatformDestinationConstraints>{});
    if (const Json* chain = json::optObject(json, "route_constraint"))
        s.routeConstraint = QuorvaneRouteConstraint::fromJson(*chain);
    if (const Json* route = json::optObject(json, "route"))
        s.route = QuorvaneRoute::fromJson(*route);
    s.refreshPeriod = json::textOr(json, "refresh_period", QStringLiteral("Off"));
    s.startOnBoot = json::boolOr(json, "start_on_boot", false);
    return s;
}

Json RouteSnapshot::toJson() const {
    Json j = Json::object();
    j["id"] = json::fromQ(id);
    j["name"] = json::fromQ(name);
    j["data_source"] = json::fromQ(dataSource);
    j["data_source_filter"] = json::fromQ(dataSourceFilter);
    // The constraint's own start_on_boot is left out here; the snapshot writes its own flag below.
    if (routeConstraint)
        j["route_constraint"] = routeConstraint->toJson(false);
    if (route)
        j["route"] = route->toJson();
    // An empty list is left out, and fromJson turns the absent key back into an empty list, so the
    // round trip keeps equality.
    if (!destinationFilters.empty())
        j["destination_filters"] = json::writeAll(destinationFilters);
    j["refresh_period"] = json::fromQ(refreshPeriod);
    j["start_on_boot"] = startOnBoot;
    return j;
}

ChangeDetail ChangeDetail::fromJson(const Json& json) {
    json::asObject(json, "change");
    ChangeDetail c;
    // An absent side becomes null, so after reading it can no longer be told from an explicit
    // null; toJson writes both keys in either case.
    c.old = json.value("old", Json(nullptr));
    c.new_ = json.value("new", Json(nullptr));
    return c;
}

Json ChangeDetail::toJson() const {
    Json j = Json::object();
    j["old"] = old;
    j["new"] = new_;
    return j;
}

QString ChangeDetail::toString() const {
    return json::textForm(old) + QStringLiteral(" → ") + json::textForm(new_);
}

ActionLog ActionLog::fromJson(const Json& json) {
    json::asObject(json, "action log entry");
    ActionLog a;
    a.timestamp = json::reqText(json, "timestamp");
    // The names are fetched before they are interpreted, so an entry that lacks its status fails
    // for that reason even when its action is unknown too.
    const std::string& level = nameText(json, "level");
    const std::string& action = nameText(json, "action");
    const Json& route = json::reqObject(json, "route");
    a.user = json::reqText(json, "user");
    const std::string& status = nameText(json, "status");

    // Level and status are forgiving; the action is not.
    a.level = upperCaseNamed<LogLevel>(level).value_or(LogLevel::info);
    // No change of case and no default here: falling back to some action would record an event
    // that did not happen.
    const auto known = enumFromName<LogAction>(std::string_view(action));
    if (!known)
        throw NoElementError("Unknown action: " + action);
    a.action = *known;
    a.status = upperCaseNamed<LogStatus>(status).value_or(LogStatus::success);
    a.route = RouteSnapshot::fromJson(route);

    // Copied whole without interpretation, so toJson gives back whatever fields the service put in
    // it.
    if (const Json* details = json::optObject(json, "details"))
        a.details = *details;
    // An absent object leaves changes unset, while an empty one gives a present but empty list;
    // toJson writes "changes" only for the latter.
    if (const Json* changes = json::optObject(json, "changes")) {
        ChangeDetails out;
        for (auto it = changes->begin(); it != changes->end(); ++it) {
            // The error names the path of the field, for example "changes.name" when the value
            // under "name" is a plain text.
            if (!it->is_object())
                throw JsonTypeError("changes." + it.key(), "object", json::typeName(*it));
            out.emplace_back(toQ(it.key()), ChangeDetail::fromJson(*it));
        }
        a.changes = std::move(out);
    }
    a.impactedFeatures = json::optTextList(json, "impacted_features");
    a.error = json::optText(json, "error");
    // The guard is needed because nameText demands the key. Without it the default, access,
    // stands; a present but unknown name is an error rather than a fallback.
    if (!json::isAbsent(json, "connection_mode"))
        a.connectionMode = enumFromNameOrThrow<ConnectionMode>(nameText(json, "connection_mode"),
                                                               "connection_mode");
    return a;
}

Json ActionLog::toJson() const {
    Json j = Json::object();
    j["timestamp"] = json::fromQ(timestamp);
    j["level"] = std::string(enumName(level));
    j["action"] = std::string(enumName(action));
    j["route"] = route.toJson();
    j["user"] = json::fromQ(user);
    j["status"] = std::string(enumName(status));
    if (details)
        j["details"] = *details;
    if (changes) {
        Json out = Json::object();
        for (const auto& [field, change] : *changes)
            out[toStd(field)] = change.toJson();
        j["changes"] = std::move(out);
    }
    if (impactedFeatures)
        j["impacted_features"] = json::fromTexts(*impactedFeatures);
    if (error)
        j["error"] = json::fromQ(*error);
    // Written even when the entry read had none, so such an entry gains "connection_mode":
    // "access".
    j["connection_mode"] = std::string(enumName(connectionMode));
    return j;
}
