/*
 * Converts the service's event payloads between JSON and typed values for route status, token
 * status and data consumption. Each toJson adds a "type" tag naming the event, which the matching
 * fromJson does not read, so the caller has to pick the right type beforehand.
 */
#include "app/rpc_client/event_args.h"

#include <limits>

// Letter case does not matter: "exceeded" and "EXCEEDED" give the same value. Missing or
// unrecognised text counts as normal, so an odd threshold does not reject the whole event.
ConsumptionThreshold thresholdFromString(const std::optional<QString>& text) {
    if (!text)
        return ConsumptionThreshold::normal;
    const QString upper = text->toUpper();
    if (upper == QLatin1String("NORMAL"))
        return ConsumptionThreshold::normal;
    if (upper == QLatin1String("CRITICAL"))
        return ConsumptionThreshold::critical;
    if (upper == QLatin1String("WARNING"))
        return ConsumptionThreshold::warning;
    if (upper == QLatin1String("EXCEEDED"))
        return ConsumptionThreshold::exceeded;
    if (upper == QLatin1String("SEVERELY_EXCEEDED"))
        return ConsumptionThreshold::severly_exceeded;
    return ConsumptionThreshold::normal;
}

UserRouteEventArgs UserRouteEventArgs::fromJson(const Json& data) {
    const auto id = json::reqInt(data, "routeId");
    // Checked before the cast, which could otherwise turn a large number into a different route's
    // id: 2147483648 does not fit a 32-bit int and throws.
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
        throw JsonTypeError("routeId", "integer in range", "integer out of range");
    return {static_cast<int>(id), reqEnum<UserRouteStatus>(data, "status")};
}

Json UserRouteEventArgs::toJson() const {
    return Json{{"type", "UserRouteStatus"},
                {"routeId", routeId},
                {"status", std::string(enumName(status))}};
}

TokenManagerEventArgs TokenManagerEventArgs::fromJson(const Json& data) {
    return {json::reqBool(data, "isTokenValid")};
}

Json TokenManagerEventArgs::toJson() const {
    return Json{{"type", "UserTokenStatus"}, {"isTokenValid", isTokenValid}};
}

DataConsumptionEventArgs DataConsumptionEventArgs::fromJson(const Json& data) {
    std::optional<QString> threshold;
    // An absent threshold stays empty and becomes normal; the other fields go through the readers
    // for required values.
    if (!json::isAbsent(data, "threshold"))
        threshold = json::textForm(data.at("threshold"));
    DataConsumptionEventArgs out;
    out.threshold = thresholdFromString(threshold);
    out.monthlyPercentUsed = json::reqFloat(data, "monthlyPercentUsed");
    out.dailyPercentUsed = json::reqFloat(data, "dailyPercentUsed");
    out.message = json::reqText(data, "message");
    out.isDaily = json::reqBool(data, "isDaily");
    return out;
}

Json DataConsumptionEventArgs::toJson() const {
    return Json{
        {"type", "UserDataConsumptionStatus"},      {"threshold", std::string(enumName(threshold))},
        {"monthlyPercentUsed", monthlyPercentUsed}, {"dailyPercentUsed", dailyPercentUsed},
        {"message", message.toStdString()},         {"isDaily", isDaily}};
}
