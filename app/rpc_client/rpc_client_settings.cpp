// The operations of the service settings, DNS, IPv6, refresh period, logs and the gateway mode.

#include <stdexcept>

#include "app/rpc_client/rpc_client.h"

QCoro::Task<SDKConfig> RPCClient::getSDKConfig() {
    auto request = PGetSDKConfigRequest{};
    const auto r = co_await callProcedure<PGetSDKConfigResponse>(*this, std::move(request));
    co_return r.config;
}

QCoro::Task<> RPCClient::setSDKConfig(SDKConfig config) {
    auto request = PSetSDKConfigRequest{.config = config};
    co_await callProcedure<PSetSDKConfigResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::restartService() {
    auto request = PRestartServiceRequest{};
    co_await callProcedure<PRestartServiceResponse>(*this, std::move(request));
}

QCoro::Task<std::int64_t> RPCClient::getMaxAutoReconnect() {
    auto request = PGetMaxAutoReconnectionRequest{};
    const auto r =
        co_await callProcedure<PGetMaxAutoReconnectionResponse>(*this, std::move(request));
    co_return r.maxAutoReconnect;
}

QCoro::Task<QStringList> RPCClient::getDnsServers() {
    auto request = PGetDNSServerRequest{};
    const auto r = co_await callProcedure<PGetDNSServerResponse>(*this, std::move(request));
    co_return QStringList{r.dnsServer};
}

QCoro::Task<> RPCClient::setDnsServers(QStringList servers) {
    if (servers.isEmpty())
        throw std::out_of_range("setDnsServers: the list of servers is empty");
    auto request = PSetDNSServerRequest{.dnsServer = servers.first()};
    co_await callProcedure<PSetDNSServerResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::setIpv6ManualMode(bool enabled) {
    auto request = PSetIpv6ManualModeRequest{.ipv6ManualModeEnabled = enabled};
    co_await callProcedure<PSetIpv6ManualModeResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::setIpv6(bool enabled) {
    auto request = PSetIpv6Request{.ipv6Enabled = enabled};
    co_await callProcedure<PSetIpv6Response>(*this, std::move(request));
}

QCoro::Task<QString> RPCClient::getRefreshPeriod() {
    auto request = PGetRefreshPeriodRequest{};
    const auto r = co_await callProcedure<PGetRefreshPeriodResponse>(*this, std::move(request));
    co_return r.refreshPeriod;
}

QCoro::Task<> RPCClient::setRefreshPeriod(QString refreshPeriod) {
    auto request = PSetRefreshPeriodRequest{.refreshPeriod = std::move(refreshPeriod)};
    co_await callProcedure<PSetRefreshPeriodResponse>(*this, std::move(request));
}

QCoro::Task<ServiceLog> RPCClient::getServiceLog() {
    auto request = PGetLogRequest{};
    auto r = co_await callProcedure<PGetLogResponse>(*this, std::move(request));
    co_return std::move(r.log);
}

QCoro::Task<std::vector<ActionLog>> RPCClient::getActionLogs() {
    auto request = PGetActionLogRequest{};
    auto r = co_await callProcedure<PGetActionLogResponse>(*this, std::move(request));
    co_return std::move(r.actionLogs);
}

QCoro::Task<QString> RPCClient::getActionLogFilePath() {
    auto request = PGetActionLogFilePathRequest{};
    const auto r = co_await callProcedure<PGetActionLogFilePathResponse>(*this, std::move(request));
    co_return r.actionLogFilePath;
}

QCoro::Task<> RPCClient::setActionLogFilePath(QString path) {
    auto request = PSetActionLogFilePathRequest{.actionLogFilePath = std::move(path)};
    co_await callProcedure<PSetActionLogFilePathResponse>(*this, std::move(request));
}

QCoro::Task<QString> RPCClient::getTrafficLogFolder() {
    auto request = PGetTrafficLogsFolderRequest{};
    const auto r = co_await callProcedure<PGetTrafficLogsFolderResponse>(*this, std::move(request));
    co_return r.trafficLogFolder;
}

QCoro::Task<> RPCClient::setTrafficLogFolder(QString folder) {
    auto request = PSetTrafficLogsFolderRequest{.trafficLogFolder = std::move(folder)};
    co_await callProcedure<PSetTrafficLogsFolderResponse>(*this, std::move(request));
}

QCoro::Task<TrafficLog> RPCClient::getTrafficLogs(std::int64_t timestampStart,
                                                  std::int64_t timestampEnd) {
    auto request =
        PGetTrafficLogsRequest{.timestampStart = timestampStart, .timestampEnd = timestampEnd};
    auto r = co_await callProcedure<PGetTrafficLogsResponse>(*this, std::move(request));
    co_return std::move(r.trafficLogs);
}

QCoro::Task<QStringList> RPCClient::getDataSources() {
    auto request = PGetDataSourceRequest{};
    const auto r = co_await callProcedure<PGetDataSourceResponse>(*this, std::move(request));
    co_return r.list;
}

QCoro::Task<bool> RPCClient::setstartLumivossWithDataSources(std::int64_t count,
                                                             QStringList dataSources) {
    auto request = PStartLumivossWithDataSourcesRequest{.dataSourceCount = count,
                                                        .datasources = std::move(dataSources)};
    const auto r =
        co_await callProcedure<PStartLumivossWithDataSourcesResponse>(*this, std::move(request));
    co_return r.startResponse;
}

QCoro::Task<bool> RPCClient::setStopLumivossMode() {
    auto request = PStopLumivossModeRequest{};
    const auto r = co_await callProcedure<PStopLumivossModeResponse>(*this, std::move(request));
    co_return r.lumivossStopResponse;
}
