/*
 * Turns the data object of a service reply into a typed record, and builds the JSON of those
 * records whose toJson is not written inline in the header. Each fromJson owns its JSON by value,
 * reads its fields while that object is still whole, then moves record and object together into
 * withData and returns the result. The reader chosen for a key tells how much the reply must
 * carry: the req readers stand for required keys, the Or and opt readers for keys with a fallback.
 */
#include "procedures/settings_logs.h"

using json::writeAll;
using procedures::withData;

PGetSDKConfigResponse PGetSDKConfigResponse::fromJson(Json data) {
    PGetSDKConfigResponse r;
    // The configuration has no key of its own: its fields are the data object itself, the same
    // flat shape that PSetSDKConfigRequest sends.
    r.config = SDKConfig::fromJson(data);
    // The move comes last because the reads above need the contents of data.
    return withData(std::move(r), std::move(data));
}

PGetMaxAutoReconnectionResponse PGetMaxAutoReconnectionResponse::fromJson(Json data) {
    PGetMaxAutoReconnectionResponse r;
    r.maxAutoReconnect = json::reqInt(data, "maxAutoReconnect");
    return withData(std::move(r), std::move(data));
}

PGetDNSServerResponse PGetDNSServerResponse::fromJson(Json data) {
    PGetDNSServerResponse r;
    r.dnsServer = json::reqText(data, "dnsServer");
    return withData(std::move(r), std::move(data));
}

PGetPrivateDNSEnabledResponse PGetPrivateDNSEnabledResponse::fromJson(Json data) {
    PGetPrivateDNSEnabledResponse r;
    r.isPrivateDNSEnabled = json::reqBool(data, "isPrivateDNSEnabled");
    return withData(std::move(r), std::move(data));
}

PGetRefreshPeriodResponse PGetRefreshPeriodResponse::fromJson(Json data) {
    PGetRefreshPeriodResponse r;
    r.refreshPeriod = json::reqText(data, "refreshPeriod");
    return withData(std::move(r), std::move(data));
}

PGetLogResponse PGetLogResponse::fromJson(Json data) {
    PGetLogResponse r;
    // Both keys lie flat in data and are gathered into the nested log; toJson below flattens them
    // again.
    r.log.content = json::reqText(data, "content");
    r.log.platform = json::reqText(data, "platform");
    return withData(std::move(r), std::move(data));
}

Json PGetLogResponse::toJson() const {
    Json j = Json::object();
    j["content"] = json::fromQ(log.content);
    j["platform"] = json::fromQ(log.platform);
    return j;
}

PGetActionLogResponse PGetActionLogResponse::fromJson(Json data) {
    PGetActionLogResponse r;
    // Without a list the vector stays empty, so callers cannot tell a missing "actionLogs" from an
    // empty one.
    if (auto logs = json::optListOf<ActionLog>(data, "actionLogs", &ActionLog::fromJson))
        r.actionLogs = std::move(*logs);
    return withData(std::move(r), std::move(data));
}

Json PGetActionLogResponse::toJson() const {
    return Json{{"actionLogs", writeAll(actionLogs)}};
}

PGetActionLogFilePathResponse PGetActionLogFilePathResponse::fromJson(Json data) {
    PGetActionLogFilePathResponse r;
    r.actionLogFilePath = json::reqText(data, "actionLogFilePath");
    return withData(std::move(r), std::move(data));
}

PGetTrafficLogsFolderResponse PGetTrafficLogsFolderResponse::fromJson(Json data) {
    PGetTrafficLogsFolderResponse r;
    // The folder has a fallback, unlike the action log's path above, so an empty text is a normal
    // result here.
    r.trafficLogFolder = json::textOr(data, "trafficLogFolder", QString());
    return withData(std::move(r), std::move(data));
}

Json PGetTrafficLogsRequest::toJson() const {
    Json j = Json::object();
    j["timestampStart"] = timestampStart;
    j["timestampEnd"] = timestampEnd;
    return j;
}

PGetTrafficLogsResponse PGetTrafficLogsResponse::fromJson(Json data) {
    PGetTrafficLogsResponse r;
    r.trafficLogs = TrafficLog::fromJson(json::reqObject(data, "trafficLogs"));
    return withData(std::move(r), std::move(data));
}

PGetDataSourceResponse PGetDataSourceResponse::fromJson(Json data) {
    PGetDataSourceResponse r;
    r.list = json::listOfTexts(data, "list");
    return withData(std::move(r), std::move(data));
}

Json PStartLumivossWithDataSourcesRequest::toJson() const {
    Json j = Json::object();
    // Taken from its own field, not from datasources.size(): with two sources and the count left
    // at its default, the JSON says 0.
    j["dataSourceCount"] = dataSourceCount;
    j["datasources"] = json::fromTexts(datasources);
    return j;
}

PStartLumivossWithDataSourcesResponse PStartLumivossWithDataSourcesResponse::fromJson(Json data) {
    PStartLumivossWithDataSourcesResponse r;
    // A reply without the key counts as not started.
    r.startResponse = json::boolOr(data, "startResponse", false);
    return withData(std::move(r), std::move(data));
}

PStopLumivossModeResponse PStopLumivossModeResponse::fromJson(Json data) {
    PStopLumivossModeResponse r;
    r.lumivossStopResponse = json::boolOr(data, "lumivossStopResponse", false);
    return withData(std::move(r), std::move(data));
}

PStartLumivossModeResponse PStartLumivossModeResponse::fromJson(Json data) {
    PStartLumivossModeResponse r;
    r.startResponse = json::boolOr(data, "startResponse", false);
    return withData(std::move(r), std::move(data));
}
