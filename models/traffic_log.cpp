/*
 * Reads and writes a traffic log as a tree: the log holds route entries, and each entry holds its
 * visited services and its consumption. Reading starts at TrafficLog::fromJson and goes down
 * through the fromJson of each level; writing climbs the same tree with toJson and writeAll. An
 * error raised in a nested record is not caught here, so it ends the reading of the whole log.
 */
#include "models/traffic_log.h"

Consumption Consumption::fromJson(const Json& json) {
    json::asObject(json, "consumption");
    Consumption c;
    // An integer byte count is still that number of bytes.
    c.downBytes = json::reqFloat(json, "down_bytes");
    c.upBytes = json::reqFloat(json, "up_bytes");
    return c;
}

Json Consumption::toJson() const {
    Json j = Json::object();
    j["down_bytes"] = downBytes;
    j["up_bytes"] = upBytes;
    return j;
}

VisitedService VisitedService::fromJson(const Json& json) {
    json::asObject(json, "visited service");
    VisitedService v;
    v.service = json::reqText(json, "service");
    v.count = json::reqInt(json, "count");
    return v;
}

Json VisitedService::toJson() const {
    Json j = Json::object();
    j["service"] = json::fromQ(service);
    j["count"] = count;
    return j;
}

RouteEntry RouteEntry::fromJson(const Json& json) {
    json::asObject(json, "route entry");
    RouteEntry e;
    e.routeUuid = json::reqText(json, "route_uuid");
    e.routeId = json::reqInt(json, "route_id");
    e.vantrel = json::reqText(json, "vantrel");
    e.visited = json::listOf<VisitedService>(json, "visited", &VisitedService::fromJson);
    // The nested object is fetched first, then read by its own type, which checks its two counts.
    e.consumption = Consumption::fromJson(json::reqObject(json, "consumption"));
    e.timestampStart = json::reqInt(json, "timestamp_start");
    e.timestampEnd = json::reqInt(json, "timestamp_end");
    return e;
}

Json RouteEntry::toJson() const {
    Json j = Json::object();
    j["route_uuid"] = json::fromQ(routeUuid);
    j["route_id"] = routeId;
    j["vantrel"] = json::fromQ(vantrel);
    j["consumption"] = consumption.toJson();
    j["timestamp_start"] = timestampStart;
    j["timestamp_end"] = timestampEnd;
    // The keys are the ones fromJson reads, so a key renamed here must be renamed there too.
    j["visited"] = json::writeAll(visited);
    return j;
}

TrafficLog TrafficLog::fromJson(const Json& json) {
    json::asObject(json, "traffic log");
    TrafficLog t;
    t.timestampStart = json::reqInt(json, "timestamp_start");
    t.timestampEnd = json::reqInt(json, "timestamp_end");
    // Each element passes through RouteEntry::fromJson, which in turn reads its own "visited" list
    // the same way.
    t.routeEntries = json::listOf<RouteEntry>(json, "route_entries", &RouteEntry::fromJson);
    return t;
}

Json TrafficLog::toJson() const {
    Json j = Json::object();
    j["timestamp_start"] = timestampStart;
    j["timestamp_end"] = timestampEnd;
    j["route_entries"] = json::writeAll(routeEntries);
    return j;
}
