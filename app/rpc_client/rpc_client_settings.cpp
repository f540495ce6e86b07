// The operations of the service settings, DNS, IPv6, refresh period, logs and the gateway mode.

#include <stdexcept>

#include "app/rpc_client/rpc_client.h"

// Not a coroutine itself: the task made by ask is handed straight back, so the caller awaits that
// one and no second coroutine frame is made. The template argument names the reply type, and the
// member pointer picks the field of the reply that becomes the result.
QCoro::Task<SDKConfig> RPCClient::getSDKConfig() {
    return ask<PGetSDKConfigResponse>(PGetSDKConfigRequest{}, &PGetSDKConfigResponse::config);
}

// The configuration is taken by value and moved into the request, so the request does not depend
// on the caller's object while the task is pending.
QCoro::Task<> RPCClient::setSDKConfig(SDKConfig config) {
    return send<PSetSDKConfigResponse>(PSetSDKConfigRequest{.config = std::move(config)});
}

QCoro::Task<> RPCClient::restartService() {
    return send<PRestartServiceResponse>(PRestartServiceRequest{});
}

QCoro::Task<std::int64_t> RPCClient::getMaxAutoReconnect() {
    return ask<PGetMaxAutoReconnectionResponse>(PGetMaxAutoReconnectionRequest{},
                                                &PGetMaxAutoReconnectionResponse::maxAutoReconnect);
}

QCoro::Task<QStringList> RPCClient::getDnsServers() {
    auto request = PGetDNSServerRequest{};
    QString server =
        co_await ask<PGetDNSServerResponse>(std::move(request), &PGetDNSServerResponse::dnsServer);
    co_return QStringList{server};
}

QCoro::Task<> RPCClient::setDnsServers(QStringList servers) {
    // Thrown inside the task: the caller meets it where it awaits.
    if (servers.isEmpty())
        throw std::out_of_range("setDnsServers: the list of servers is empty");
    auto request = PSetDNSServerRequest{.dnsServer = servers.first()};
    co_await send<PSetDNSServerResponse>(std::move(request));
}

QCoro::Task<> RPCClient::setIpv6ManualMode(bool enabled) {
    return send<PSetIpv6ManualModeResponse>(
        PSetIpv6ManualModeRequest{.ipv6ManualModeEnabled = enabled});
}

QCoro::Task<> RPCClient::setIpv6(bool enabled) {
    return send<PSetIpv6Response>(PSetIpv6Request{.ipv6Enabled = enabled});
}

QCoro::Task<QString> RPCClient::getRefreshPeriod() {
    return ask<PGetRefreshPeriodResponse>(PGetRefreshPeriodRequest{},
                                          &PGetRefreshPeriodResponse::refreshPeriod);
}

// The period travels as text and is not parsed or checked here; getRefreshPeriod gives text back
// in the same way.
QCoro::Task<> RPCClient::setRefreshPeriod(QString refreshPeriod) {
    return send<PSetRefreshPeriodResponse>(
        PSetRefreshPeriodRequest{.refreshPeriod = std::move(refreshPeriod)});
}

QCoro::Task<ServiceLog> RPCClient::getServiceLog() {
    return ask<PGetLogResponse>(PGetLogRequest{}, &PGetLogResponse::log);
}

QCoro::Task<std::vector<ActionLog>> RPCClient::getActionLogs() {
    return ask<PGetActionLogResponse>(PGetActionLogRequest{}, &PGetActionLogResponse::actionLogs);
}

QCoro::Task<QString> RPCClient::getActionLogFilePath() {
    return ask<PGetActionLogFilePathResponse>(PGetActionLogFilePathRequest{},
                                              &PGetActionLogFilePathResponse::actionLogFilePath);
}

QCoro::Task<> RPCClient::setActionLogFilePath(QString path) {
    return send<PSetActionLogFilePathResponse>(
        PSetActionLogFilePathRequest{.actionLogFilePath = std::move(path)});
}

QCoro::Task<QString> RPCClient::getTrafficLogFolder() {
    return ask<PGetTrafficLogsFolderResponse>(PGetTrafficLogsFolderRequest{},
                                              &PGetTrafficLogsFolderResponse::trafficLogFolder);
}

QCoro::Task<> RPCClient::setTrafficLogFolder(QString folder) {
    return send<PSetTrafficLogsFolderResponse>(
        PSetTrafficLogsFolderRequest{.trafficLogFolder = std::move(folder)});
}

// Both bounds are sent as given, so the caller puts them in order. Designated initialisers must
// follow the order in which the request declares its fields.
QCoro::Task<TrafficLog> RPCClient::getTrafficLogs(std::int64_t timestampStart,
                                                  std::int64_t timestampEnd) {
    return ask<PGetTrafficLogsResponse>(
        PGetTrafficLogsRequest{.timestampStart = timestampStart, .timestampEnd = timestampEnd},
        &PGetTrafficLogsResponse::trafficLogs);
}

QCoro::Task<QStringList> RPCClient::getDataSources() {
    return ask<PGetDataSourceResponse>(PGetDataSourceRequest{}, &PGetDataSourceResponse::list);
}

// Awaits an answer, unlike the setters that use send: the task yields the reply's bool, so a task
// that finishes does not by itself mean true. The count is sent beside the list and is not derived
// from it; a count of 2 with five names goes out as exactly that.
QCoro::Task<bool> RPCClient::setStartLumivossWithDataSources(std::int64_t count,
                                                             QStringList dataSources) {
    return ask<PStartLumivossWithDataSourcesResponse>(
        PStartLumivossWithDataSourcesRequest{.dataSourceCount = count,
                                             .datasources = std::move(dataSources)},
        &PStartLumivossWithDataSourcesResponse::startResponse);
}

// Like the start call, it yields the bool of the reply, which the caller has to read to learn the
// outcome.
QCoro::Task<bool> RPCClient::setStopLumivossMode() {
    return ask<PStopLumivossModeResponse>(PStopLumivossModeRequest{},
                                          &PStopLumivossModeResponse::lumivossStopResponse);
}
