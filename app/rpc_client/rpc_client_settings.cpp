// The operations of the service settings, DNS, IPv6, refresh period, logs and the gateway mode.

#include <stdexcept>

#include "app/rpc_client/rpc_client.h"

QCoro::Task<SDKConfig> RPCClient::getSDKConfig() {
    const auto r = co_await callProcedure<PGetSDKConfigResponse>(*this, PGetSDKConfigRequest{});
    co_return r.config;
}

QCoro::Task<> RPCClient::setSDKConfig(SDKConfig config) {
    co_await callProcedure<PSetSDKConfigResponse>(*this, PSetSDKConfigRequest{.config = config});
}

QCoro::Task<> RPCClient::restartService() {
    co_await callProcedure<PRestartServiceResponse>(*this, PRestartServiceRequest{});
}

QCoro::Task<std::int64_t> RPCClient::getMaxAutoReconnect() {
    const auto r = co_await callProcedure<PGetMaxAutoReconnectionResponse>(
        *this, PGetMaxAutoReconnectionRequest{});
    co_return r.maxAutoReconnect;
}

QCoro::Task<QStringList> RPCClient::getDnsServers() {
    const auto r = co_await callProcedure<PGetDNSServerResponse>(*this, PGetDNSServerRequest{});
    co_return QStringList{r.dnsServer};
}

QCoro::Task<> RPCClient::setDnsServers(QStringList servers) {
    if (servers.isEmpty())
        throw std::out_of_range("setDnsServers: the list of servers is empty");
    co_await callProcedure<PSetDNSServerResponse>(
        *this, PSetDNSServerRequest{.dnsServer = servers.first()});
}

QCoro::Task<> RPCClient::setIpv6ManualMode(bool enabled) {
    co_await callProcedure<PSetIpv6ManualModeResponse>(
        *this, PSetIpv6ManualModeRequest{.ipv6ManualModeEnabled = enabled});
}

QCoro::Task<> RPCClient::setIpv6(bool enabled) {
    co_await callProcedure<PSetIpv6Response>(*this, PSetIpv6Request{.ipv6Enabled = enabled});
}

QCoro::Task<QString> RPCClient::getRefreshPeriod() {
    const auto r =
        co_await callProcedure<PGetRefreshPeriodResponse>(*this, PGetRefreshPeriodRequest{});
    co_return r.refreshPeriod;
}

QCoro::Task<> RPCClient::setRefreshPeriod(QString refreshPeriod) {
    co_await callProcedure<PSetRefreshPeriodResponse>(
        *this, PSetRefreshPeriodRequest{.refreshPeriod = std::move(refreshPeriod)});
}

QCoro::Task<ServiceLog> RPCClient::getServiceLog() {
    auto r = co_await callProcedure<PGetLogResponse>(*this, PGetLogRequest{});
    co_return std::move(r.log);
}

QCoro::Task<std::vector<ActionLog>> RPCClient::getActionLogs() {
    auto r = co_await callProcedure<PGetActionLogResponse>(*this, PGetActionLogRequest{});
    co_return std::move(r.actionLogs);
}

QCoro::Task<QString> RPCClient::getActionLogFilePath() {
    const auto r = co_await callProcedure<PGetActionLogFilePathResponse>(
        *this, PGetActionLogFilePathRequest{});
    co_return r.actionLogFilePath;
}

QCoro::Task<> RPCClient::setActionLogFilePath(QString path) {
    co_await callProcedure<PSetActionLogFilePathResponse>(
        *this, PSetActionLogFilePathRequest{.actionLogFilePath = std::move(path)});
}

QCoro::Task<QString> RPCClient::getTrafficLogFolder() {
    const auto r = co_await callProcedure<PGetTrafficLogsFolderResponse>(
        *this, PGetTrafficLogsFolderRequest{});
    co_return r.trafficLogFolder;
}

QCoro::Task<> RPCClient::setTrafficLogFolder(QString folder) {
    co_await callProcedure<PSetTrafficLogsFolderResponse>(
        *this, PSetTrafficLogsFolderRequest{.trafficLogFolder = std::move(folder)});
}

QCoro::Task<TrafficLog> RPCClient::getTrafficLogs(std::int64_t timestampStart,
                                                  std::int64_t timestampEnd) {
    auto r = co_await callProcedure<PGetTrafficLogsResponse>(
        *this,
        PGetTrafficLogsRequest{.timestampStart = timestampStart, .timestampEnd = timestampEnd});
    co_return std::move(r.trafficLogs);
}

QCoro::Task<QStringList> RPCClient::getDataSources() {
    const auto r = co_await callProcedure<PGetDataSourceResponse>(*this, PGetDataSourceRequest{});
    co_return r.list;
}

QCoro::Task<bool> RPCClient::setstartLumivossWithDataSources(std::int64_t count,
                                                             QStringList dataSources) {
    const auto r = co_await callProcedure<PStartLumivossWithDataSourcesResponse>(
        *this, PStartLumivossWithDataSourcesRequest{.dataSourceCount = count,
                                                    .datasources = std::move(dataSources)});
    co_return r.startResponse;
}

QCoro::Task<bool> RPCClient::setStopLumivossMode() {
    const auto r =
        co_await callProcedure<PStopLumivossModeResponse>(*this, PStopLumivossModeRequest{});
    co_return r.lumivossStopResponse;
}
