/*
 * Converts the configuration, DNS, log, data source and Lumivoss mode records to and from JSON.
 * Each fromJson builds an empty record, fills it and passes it on through withData with the data
 * it came from. The reader chosen for a field states the contract: the req readers are for values
 * the reply must carry, the Or readers name the value used in their place, and optListOf lets a
 * list be absent. Changing a reader therefore changes which replies are accepted.
 */
#include "shared/procedures/settings_logs.h"

using procedures::withData;
using json::writeAll;

PGetSDKConfigResponse PGetSDKConfigResponse::fromJson(const Json& data) {
    PGetSDKConfigResponse r;
    // The configuration is read from data itself, with no key around it, unlike the single values
    // below.
    r.config = SDKConfig::fromJson(data);
    return withData(std::move(r), data);
}

PGetMaxAutoReconnectionResponse PGetMaxAutoReconnectionResponse::fromJson(const Json& data) {
    PGetMaxAutoReconnectionResponse r;
    // No default is given: a made-up limit could not be told from one the service really sent.
    r.maxAutoReconnect = json::reqInt(data, "maxAutoReconnect");
    return withData(std::move(r), data);
}

PGetDNSServerResponse PGetDNSServerResponse::fromJson(const Json& data) {
    PGetDNSServerResponse r;
    r.dnsServer = json::reqText(data, "dnsServer");
    return withData(std::move(r), data);
}

PGetPrivateDNSEnabledResponse PGetPrivateDNSEnabledResponse::fromJson(const Json& data) {
    PGetPrivateDNSEnabledResponse r;
    r.isPrivateDNSEnabled = json::reqBool(data, "isPrivateDNSEnabled");
    return withData(std::move(r), data);
}

PGetRefreshPeriodResponse PGetRefreshPeriodResponse::fromJson(const Json& data) {
    PGetRefreshPeriodResponse r;
    r.refreshPeriod = json::reqText(data, "refreshPeriod");
    return withData(std::move(r), data);
}

PGetLogResponse PGetLogResponse::fromJson(const Json& data) {
    PGetLogResponse r;
    // Content and platform sit side by side at the top of data, though the record groups them
    // under log; toJson flattens them the same way.
    r.log.content = json::reqText(data, "content");
    r.log.platform = json::reqText(data, "platform");
    return withData(std::move(r), data);
}

Json PGetLogResponse::toJson() const {
    Json j = Json::object();
    j["content"] = json::fromQ(log.content);
    j["platform"] = json::fromQ(log.platform);
    return j;
}

PGetActionLogResponse PGetActionLogResponse::fromJson(const Json& data) {
    PGetActionLogResponse r;
    // The optional list is checked before it is moved from. Without one, actionLogs keeps the
    // value of a fresh record, and the reply is still accepted.
    if (auto logs = json::optListOf<ActionLog>(data, "actionLogs", &ActionLog::fromJson))
        r.actionLogs = std::move(*logs);
    return withData(std::move(r), data);
}

Json PGetActionLogResponse::toJson() const {
    return Json{{"actionLogs", writeAll(actionLogs)}};
}

PGetActionLogFilePathResponse PGetActionLogFilePathResponse::fromJson(const Json& data) {
    PGetActionLogFilePathResponse r;
    r.actionLogFilePath = json::reqText(data, "actionLogFilePath");
    return withData(std::move(r), data);
}

PGetTrafficLogsFolderResponse PGetTrafficLogsFolderResponse::fromJson(const Json& data) {
    PGetTrafficLogsFolderResponse r;
    // A missing folder reads as an empty string, so callers have to treat empty as no folder; the
    // action log file path above is required instead.
    r.trafficLogFolder = json::textOr(data, "trafficLogFolder", QString());
    return withData(std::move(r), data);
}

Json PGetTrafficLogsRequest::toJson() const {
    // Both bounds go out as they are stored, with no conversion or comparison here, so the caller
    // supplies them in the unit and order the service expects.
    Json j = Json::object();
    j["timestampStart"] = timestampStart;
    j["timestampEnd"] = timestampEnd;
    return j;
}

PGetTrafficLogsResponse PGetTrafficLogsResponse::fromJson(const Json& data) {
    PGetTrafficLogsResponse r;
    // The logs are an object under their own key, and reqObject must find it before TrafficLog
    // reads any field.
    r.trafficLogs = TrafficLog::fromJson(json::reqObject(data, "trafficLogs"));
    return withData(std::move(r), data);
}

PGetDataSourceResponse PGetDataSourceResponse::fromJson(const Json& data) {
    PGetDataSourceResponse r;
    r.list = json::listOfTexts(data, "list");
    return withData(std::move(r), data);
}

Json PStartLumivossWithDataSourcesRequest::toJson() const {
    Json j = Json::object();
    // The count is a field of its own, not taken from datasources.size(), so a caller filling the
    // list has to set both.
    j["dataSourceCount"] = dataSourceCount;
    j["datasources"] = json::fromTexts(datasources);
    return j;
}

PStartLumivossWithDataSourcesResponse
PStartLumivossWithDataSourcesResponse::fromJson(const Json& data) {
    PStartLumivossWithDataSourcesResponse r;
    // The fallback is false, so a reply that says nothing about the start is not taken for a
    // successful one.
    r.startResponse = json::boolOr(data, "startResponse", false);
    return withData(std::move(r), data);
}

PStopLumivossModeResponse PStopLumivossModeResponse::fromJson(const Json& data) {
    PStopLumivossModeResponse r;
    // The stop reply has its own key, lumivossStopResponse, where both start replies share
    // startResponse.
    r.lumivossStopResponse = json::boolOr(data, "lumivossStopResponse", false);
    return withData(std::move(r), data);
}

PStartLumivossModeResponse PStartLumivossModeResponse::fromJson(const Json& data) {
    PStartLumivossModeResponse r;
    r.startResponse = json::boolOr(data, "startResponse", false);
    return withData(std::move(r), data);
}
