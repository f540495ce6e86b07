// The operations of the route rules, the application mode, the retry flags and the destination
// filters.

#include "app/rpc_client/rpc_client.h"

QCoro::Task<std::optional<QuorvaneRouteConstraint>> RPCClient::getAccessRoute() {
    auto request = PGetAccessRouteRequest{};
    const auto r = co_await callProcedure<PGetAccessRouteResponse>(*this, std::move(request));
    co_return r.routeConstraint;
}

QCoro::Task<> RPCClient::setAccessRoute(SetPlatformConstraintCommand command,
                                        std::optional<QuorvaneRouteConstraint> routeConstraint) {
    auto request =
        PSetAccessRouteRequest{.routeConstraint = std::move(routeConstraint), .command = command};
    co_await callProcedure<PSetAccessRouteResponse>(*this, std::move(request));
}

QCoro::Task<APServiceRouteMap> RPCClient::getAPServiceRoute() {
    auto request = PGetAPServiceRoutesRequest{};
    auto r = co_await callProcedure<PGetAPServiceRoutesResponse>(*this, std::move(request));
    co_return std::move(r.apServiceRouteConstraint);
}

QCoro::Task<> RPCClient::setAPServiceRoute(SetPlatformConstraintCommand command,
                                           std::optional<QuorvaneAnonServiceConstraint> constraint,
                                           std::optional<QString> key) {
    auto request = PSetAPServiceRoutesRequest{.apServiceRouteConstraint = std::move(constraint),
                                              .key = std::move(key),
                                              .command = command};
    co_await callProcedure<PSetAPServiceRoutesResponse>(*this, std::move(request));
}

QCoro::Task<PlatformRouteMap> RPCClient::getPlatformRoute() {
    auto request = PGetPlatformRoutesRequest{};
    auto r = co_await callProcedure<PGetPlatformRoutesResponse>(*this, std::move(request));
    co_return std::move(r.platformRouteConstraint);
}

QCoro::Task<> RPCClient::setPlatformRoute(PSetPlatformRoutesRequest request) {
    co_await callProcedure<PSetPlatformRoutesResponse>(*this, std::move(request));
}

QCoro::Task<std::optional<LumivossRouteConstraint>> RPCClient::getLumivossRoute() {
    auto request = PGetLumivossRoutesRequest{};
    auto r = co_await callProcedure<PGetLumivossRoutesResponse>(*this, std::move(request));
    co_return std::move(r.lumivossRouteConstraint);
}

QCoro::Task<> RPCClient::setLumivossRoute(LumivossRouteConstraint rule) {
    auto request = PSetLumivossRoutesRequest{.lumivossRouteConstraint = std::move(rule)};
    co_await callProcedure<PSetLumivossRoutesResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::saveApplicationMode(ApplicationMode mode) {
    auto request = PSaveApplicationModeRequest{.applicationMode = mode};
    co_await callProcedure<PSaveApplicationModeResponse>(*this, std::move(request));
}

QCoro::Task<ApplicationMode> RPCClient::getApplicationMode() {
    auto request = PGetApplicationModeRequest{};
    const auto r = co_await callProcedure<PGetApplicationModeResponse>(*this, std::move(request));
    co_return r.applicationMode;
}

QCoro::Task<> RPCClient::setAutoRetryParams(AutoRetryParams params,
                                            AutoRetrySettingType settingType) {
    auto request =
        PSetAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType};
    co_await callProcedure<PSetAutoRetryParamsResponse>(*this, std::move(request));
}

QCoro::Task<AutoRetryParams> RPCClient::getAutoRetryParams() {
    auto request = PGetAutoRetryParamsRequest{};
    const auto r = co_await callProcedure<PGetAutoRetryParamsResponse>(*this, std::move(request));
    co_return r.autoRetryParams;
}

QCoro::Task<> RPCClient::setAPServiceAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    auto request =
        PSetAPServiceAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType};
    co_await callProcedure<PSetAPServiceAutoRetryParamsResponse>(*this, std::move(request));
}

QCoro::Task<AutoRetryParams> RPCClient::getAPServiceAutoRetryParams() {
    auto request = PGetAPServiceAutoRetryParamsRequest{};
    const auto r =
        co_await callProcedure<PGetAPServiceAutoRetryParamsResponse>(*this, std::move(request));
    co_return r.autoRetryParams;
}

QCoro::Task<> RPCClient::setPelAccessAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    auto request =
        PSetPelAccessAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType};
    co_await callProcedure<PSetPelAccessAutoRetryParamsResponse>(*this, std::move(request));
}

QCoro::Task<AutoRetryParams> RPCClient::getPelAccessAutoRetryParams() {
    auto request = PGetPelAccessAutoRetryParamsRequest{};
    const auto r =
        co_await callProcedure<PGetPelAccessAutoRetryParamsResponse>(*this, std::move(request));
    co_return r.autoRetryParams;
}

QCoro::Task<std::vector<QuorvanePlatformDestinationConstraints>>
RPCClient::parseDestinationFilter(std::int64_t count, QStringList filters) {
    auto request = PGetParseDestFilterRequest{.destinationFiltersSize = count,
                                              .destinationFilters = std::move(filters)};
    auto r = co_await callProcedure<PGetParseDestFilterResponse>(*this, std::move(request));
    co_return std::move(r.list);
}

QCoro::Task<QStringList> RPCClient::serialiseDestinationFilters(
    std::vector<QuorvanePlatformDestinationConstraints> filters) {
    auto request = PGetSerialiseDestFilterRequest{.protocols = std::move(filters)};
    const auto r =
        co_await callProcedure<PGetSerialiseDestFilterResponse>(*this, std::move(request));
    co_return r.list;
}
