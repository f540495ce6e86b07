/*
 * Ties service procedures to the C++ types that carry their requests and replies. A request names
 * its procedure in a static member, or in the argument of PEmptyRequest when it has no fields; a
 * reply gets it from ProcedureResponseOf, or from PNoDataResponse when there is nothing to read.
 * The caller fills a request and toJson gives its data object; the answer's data object goes
 * through fromJson, and the reply's own toJson writes the typed fields back under the keys they
 * were read from. A key's spelling therefore has to match in both directions.
 */
#pragma once
// Procedures of the service settings, DNS, IPv6, the node refresh period, the logs and the
// gateway mode.

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

#include "models/action_log.h"
#include "models/service_settings.h"
#include "models/traffic_log.h"
#include "procedures/procedure.h"

// The service's own log.
struct ServiceLog {
    QString content;
    QString platform; // the platform the service runs on
    // Compares both texts in full, so the same content from two platforms is not equal.
    bool operator==(const ServiceLog&) const = default;
};

// get_sdk_config
using PGetSDKConfigRequest = PEmptyRequest<RPCProcedureName::get_sdk_config>;
struct PGetSDKConfigResponse : ProcedureResponseOf<RPCProcedureName::get_sdk_config> {
    SDKConfig config;
    static PGetSDKConfigResponse fromJson(Json data);
    // Written without a wrapping key, because fromJson reads the configuration from the top level
    // of data.
    Json toJson() const override { return config.toJson(); }
};

// do_set_sdk_config: the configuration's keys are the data object itself.
struct PSetSDKConfigRequest {
    // Static, so the procedure can be read from the type without an instance; it is not part of
    // the JSON that toJson builds.
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_set_sdk_config;
    SDKConfig config;
    Json toJson() const { return config.toJson(); }
};
using PSetSDKConfigResponse = PNoDataResponse<RPCProcedureName::do_set_sdk_config>;

// do_restart_service
using PRestartServiceRequest = PEmptyRequest<RPCProcedureName::do_restart_service>;
using PRestartServiceResponse = PNoDataResponse<RPCProcedureName::do_restart_service>;

// get_max_auto_reconnection
using PGetMaxAutoReconnectionRequest = PEmptyRequest<RPCProcedureName::get_max_auto_reconnection>;
struct PGetMaxAutoReconnectionResponse
    : ProcedureResponseOf<RPCProcedureName::get_max_auto_reconnection> {
    // The 0 holds only for a record built by hand; fromJson replaces it with the value of a
    // required key.
    std::int64_t maxAutoReconnect = 0;
    static PGetMaxAutoReconnectionResponse fromJson(Json data);
    // The inner braces are one key and value pair, the outer ones the object around it: a value of
    // 5 gives an object whose "maxAutoReconnect" is 5.
    Json toJson() const override { return Json{{"maxAutoReconnect", maxAutoReconnect}}; }
};

// set_max_auto_reconnection, do_enable_log, shutdown (never sent)
using PSetMaxAutoReconnectionResponse =
    PNoDataResponse<RPCProcedureName::set_max_auto_reconnection>;
using PSetLoggingResponse = PNoDataResponse<RPCProcedureName::do_enable_log>;
using PShutdownResponse = PNoDataResponse<RPCProcedureName::shutdown>;

// get_dns_server
using PGetDNSServerRequest = PEmptyRequest<RPCProcedureName::get_dns_server>;
struct PGetDNSServerResponse : ProcedureResponseOf<RPCProcedureName::get_dns_server> {
    // Kept as the text received, without parsing; PSetDNSServerRequest sends its text under the
    // same key.
    QString dnsServer;
    static PGetDNSServerResponse fromJson(Json data);
    Json toJson() const override { return Json{{"dnsServer", json::fromQ(dnsServer)}}; }
};

// set_dns_server
struct PSetDNSServerRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_dns_server;
    QString dnsServer;
    Json toJson() const { return Json{{"dnsServer", json::fromQ(dnsServer)}}; }
};
using PSetDNSServerResponse = PNoDataResponse<RPCProcedureName::set_dns_server>;

// get_private_dns_enabled (never sent)
struct PGetPrivateDNSEnabledResponse
    : ProcedureResponseOf<RPCProcedureName::get_private_dns_enabled> {
    bool isPrivateDNSEnabled = false;
    static PGetPrivateDNSEnabledResponse fromJson(Json data);
    Json toJson() const override { return Json{{"isPrivateDNSEnabled", isPrivateDNSEnabled}}; }
};

// set_ipv6_manual_mode
struct PSetIpv6ManualModeRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_ipv6_manual_mode;
    // A request sent without setting this asks for false, not for "unchanged". The flag is
    // independent of ipv6Enabled below: each has its own procedure, and neither request carries
    // the other's value.
    bool ipv6ManualModeEnabled = false;
    Json toJson() const { return Json{{"ipv6ManualModeEnabled", ipv6ManualModeEnabled}}; }
};
using PSetIpv6ManualModeResponse = PNoDataResponse<RPCProcedureName::set_ipv6_manual_mode>;

// set_ipv6
struct PSetIpv6Request {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_ipv6;
    bool ipv6Enabled = false;
    Json toJson() const { return Json{{"ipv6Enabled", ipv6Enabled}}; }
};
using PSetIpv6Response = PNoDataResponse<RPCProcedureName::set_ipv6>;

// get_node_refresh_period
using PGetRefreshPeriodRequest = PEmptyRequest<RPCProcedureName::get_node_refresh_period>;
struct PGetRefreshPeriodResponse : ProcedureResponseOf<RPCProcedureName::get_node_refresh_period> {
    // A text and not a number in both directions, so code that wants to calculate with the period
    // must convert it first.
    QString refreshPeriod;
    static PGetRefreshPeriodResponse fromJson(Json data);
    Json toJson() const override { return Json{{"refreshPeriod", json::fromQ(refreshPeriod)}}; }
};

// set_node_refresh_period
struct PSetRefreshPeriodRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_node_refresh_period;
    // Same type and key as in the reply above, so a period that was read can be sent back without
    // conversion.
    QString refreshPeriod;
    Json toJson() const { return Json{{"refreshPeriod", json::fromQ(refreshPeriod)}}; }
};
using PSetRefreshPeriodResponse = PNoDataResponse<RPCProcedureName::set_node_refresh_period>;

// get_log
using PGetLogRequest = PEmptyRequest<RPCProcedureName::get_log>;
struct PGetLogResponse : ProcedureResponseOf<RPCProcedureName::get_log> {
    // Nested only in C++: in the JSON, content and platform stand directly in the data object.
    ServiceLog log;
    static PGetLogResponse fromJson(Json data);
    Json toJson() const override;
};

// get_action_log
using PGetActionLogRequest = PEmptyRequest<RPCProcedureName::get_action_log>;
struct PGetActionLogResponse : ProcedureResponseOf<RPCProcedureName::get_action_log> {
    // Empty when the reply has no list as well as when its list is empty.
    std::vector<ActionLog> actionLogs;
    static PGetActionLogResponse fromJson(Json data);
    Json toJson() const override;
};

// get_action_log_file_path
using PGetActionLogFilePathRequest = PEmptyRequest<RPCProcedureName::get_action_log_file_path>;
struct PGetActionLogFilePathResponse
    : ProcedureResponseOf<RPCProcedureName::get_action_log_file_path> {
    // Required in the reply, in contrast to the traffic log folder further down.
    QString actionLogFilePath;
    static PGetActionLogFilePathResponse fromJson(Json data);
    Json toJson() const override {
        return Json{{"actionLogFilePath", json::fromQ(actionLogFilePath)}};
    }
};

// set_action_log_file_path
struct PSetActionLogFilePathRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_action_log_file_path;
    QString actionLogFilePath;
    Json toJson() const { return Json{{"actionLogFilePath", json::fromQ(actionLogFilePath)}}; }
};
using PSetActionLogFilePathResponse = PNoDataResponse<RPCProcedureName::set_action_log_file_path>;

// get_traffic_logs_folder: the key is singular.
using PGetTrafficLogsFolderRequest = PEmptyRequest<RPCProcedureName::get_traffic_logs_folder>;
struct PGetTrafficLogsFolderResponse
    : ProcedureResponseOf<RPCProcedureName::get_traffic_logs_folder> {
    // Can be empty after a successful read, since fromJson falls back to an empty text; check it
    // before building a path from it.
    QString trafficLogFolder;
    static PGetTrafficLogsFolderResponse fromJson(Json data);
    Json toJson() const override {
        return Json{{"trafficLogFolder", json::fromQ(trafficLogFolder)}};
    }
};

// set_traffic_logs_folder
struct PSetTrafficLogsFolderRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_traffic_logs_folder;
    // The singular key again, although the procedure's name is plural; it must stay the same as in
    // the reply above.
    QString trafficLogFolder;
    Json toJson() const { return Json{{"trafficLogFolder", json::fromQ(trafficLogFolder)}}; }
};
using PSetTrafficLogsFolderResponse = PNoDataResponse<RPCProcedureName::set_traffic_logs_folder>;

// get_traffic_logs: the window in milliseconds since the epoch.
struct PGetTrafficLogsRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_traffic_logs;
    // Needs 64 bits: a present-day time such as 1700000000000 is far beyond the 32-bit limit of
    // 2147483647. A window of one hour from there ends at 1700003600000. Left at their defaults,
    // both bounds are sent as 0.
    std::int64_t timestampStart = 0;
    std::int64_t timestampEnd = 0;
    Json toJson() const;
};
struct PGetTrafficLogsResponse : ProcedureResponseOf<RPCProcedureName::get_traffic_logs> {
    // One TrafficLog object despite the plural name; its JSON sits under the "trafficLogs" key and
    // is not spread over the data object.
    TrafficLog trafficLogs;
    static PGetTrafficLogsResponse fromJson(Json data);
    Json toJson() const override { return Json{{"trafficLogs", trafficLogs.toJson()}}; }
};

// enable_traffic_logs, disable_traffic_logs (never sent)
using PEnableTrafficLogResponse = PNoDataResponse<RPCProcedureName::enable_traffic_logs>;
using PDisableTrafficLogResponse = PNoDataResponse<RPCProcedureName::disable_traffic_logs>;

// get_data_source
using PGetDataSourceRequest = PEmptyRequest<RPCProcedureName::get_data_source>;
struct PGetDataSourceResponse : ProcedureResponseOf<RPCProcedureName::get_data_source> {
    // The same type as datasources in the start request below, so entries chosen from this list
    // can be passed on as they are.
    QStringList list;
    static PGetDataSourceResponse fromJson(Json data);
    Json toJson() const override { return Json{{"list", json::fromTexts(list)}}; }
};

// do_lumivoss_mode_start_with_dataSources: "datasources" is all lower case.
struct PStartLumivossWithDataSourcesRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_lumivoss_mode_start_with_dataSources;
    // Set by the caller together with datasources: nothing in this record keeps the two in step,
    // and toJson writes each as it stands.
    std::int64_t dataSourceCount = 0;
    QStringList datasources;
    Json toJson() const;
};
struct PStartLumivossWithDataSourcesResponse
    : ProcedureResponseOf<RPCProcedureName::do_lumivoss_mode_start_with_dataSources> {
    // False covers both a reply that says false and one that lacks the key.
    bool startResponse = false;
    static PStartLumivossWithDataSourcesResponse fromJson(Json data);
    Json toJson() const override { return Json{{"startResponse", startResponse}}; }
};

// do_lumivoss_mode_stop
using PStopLumivossModeRequest = PEmptyRequest<RPCProcedureName::do_lumivoss_mode_stop>;
struct PStopLumivossModeResponse : ProcedureResponseOf<RPCProcedureName::do_lumivoss_mode_stop> {
    // The key has its own longer name here, unlike the "startResponse" of the two start replies. A
    // missing key reads as false, that is, as not stopped.
    bool lumivossStopResponse = false;
    static PStopLumivossModeResponse fromJson(Json data);
    Json toJson() const override { return Json{{"lumivossStopResponse", lumivossStopResponse}}; }
};

// do_lumivoss_mode_start (never sent)
struct PStartLumivossModeResponse : ProcedureResponseOf<RPCProcedureName::do_lumivoss_mode_start> {
    // Same key and fallback as in the reply to the start with data sources; the two types differ
    // only in the procedure they answer.
    bool startResponse = false;
    static PStartLumivossModeResponse fromJson(Json data);
    Json toJson() const override { return Json{{"startResponse", startResponse}}; }
};
