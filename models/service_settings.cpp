/*
 * Reads and writes the service's configuration, connection settings, reconnection state and the
 * answer to a route start. Each record stands alone: fromJson fills a default-constructed struct
 * field by field, and toJson builds a new object with the same keys.
 */
#include "models/service_settings.h"

SDKConfig SDKConfig::fromJson(const Json& json) {
    json::asObject(json, "SDKConfig");
    SDKConfig c;
    // Anything but one of the exact names, absence included, is "no element".
    const auto it = json.find("logLevel");
    if (it == json.end() || it->is_null())
        throw NoElementError("no logLevel given");
    // A value that is not a string is turned into its JSON text, so 3 is looked up as "3", matches
    // no name and fails like an unknown one.
    c.logLevel = enumFromNameOrThrow<SDKLogLevel>(
        it->is_string() ? it->get_ref<const std::string&>() : json::dump(*it), "logLevel");
    c.sdkNodePort = json::optInt(json, "sdkNodePort");
    c.reconnectCount = json::optInt(json, "reconnectCount");
    c.isEnableDatetimeLog = json::reqBool(json, "isEnableDatetimeLog");
    return c;
}

Json SDKConfig::toJson() const {
    Json j = Json::object();
    j["logLevel"] = std::string(enumName(logLevel));
    // An unset number is written as null, so the key is present either way.
    j["sdkNodePort"] = sdkNodePort ? Json(*sdkNodePort) : Json(nullptr);
    j["reconnectCount"] = reconnectCount ? Json(*reconnectCount) : Json(nullptr);
    j["isEnableDatetimeLog"] = isEnableDatetimeLog;
    return j;
}

QuorvaneSDKConnSettings QuorvaneSDKConnSettings::fromJson(const Json& json) {
    QuorvaneSDKConnSettings s;
    // Read without the asObject check that the other records here make first.
    s.autoReconnect = json::trueTest(json, "autoReconnect");
    s.killSwitch = json::trueTest(json, "killSwitch");
    return s;
}

Json QuorvaneSDKConnSettings::toJson() const {
    Json j = Json::object();
    j["autoReconnect"] = autoReconnect;
    j["killSwitch"] = killSwitch;
    return j;
}

AutoReconnectStatus AutoReconnectStatus::fromJson(const Json& json) {
    json::asObject(json, "AutoReconnectStatus");
    AutoReconnectStatus s;
    s.maxAttemptes = json::reqInt(json, "max_attempts");
    s.currentAttempt = json::reqInt(json, "current_attempt");
    const auto it = json.find("time_of_last_attempt");
    s.routeStopTime = it == json.end() ? QStringLiteral("null") : json::textForm(*it);
    s.currentDelay = json::reqInt(json, "current_delay_ms");
    return s;
}

Json AutoReconnectStatus::toJson() const {
    Json j = Json::object();
    j["max_attempts"] = maxAttemptes;
    j["current_attempt"] = currentAttempt;
    // Written as text whatever type was read: a numeric time goes back as a string, and an absent
    // one as the string "null".
    j["time_of_last_attempt"] = json::fromQ(routeStopTime);
    j["current_delay_ms"] = currentDelay;
    return j;
}

RouteStartResponse RouteStartResponse::fromJson(const Json& json) {
    json::asObject(json, "RouteStartResponse");
    RouteStartResponse r;
    r.routeId = json::reqInt(json, "routeId");
    return r;
}

Json RouteStartResponse::toJson() const {
    // The nested braces make one key and value pair, so the result is an object and not an array.
    return Json{{"routeId", routeId}};
}
