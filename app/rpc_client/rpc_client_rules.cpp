// The operations of the route rules, the application mode, the retry flags and the destination
// filters.

#include "app/rpc_client/rpc_client.h"

QCoro::Task<std::optional<QuorvaneRouteConstraint>> RPCClient::getAccessRoute() {
    const auto r = co_await callProcedure<PGetAccessRouteResponse>(*this, PGetAccessRouteRequest{});
    co_return r.routeConstraint;
}

QCoro::Task<> RPCClient::setAccessRoute(SetPlatformConstraintCommand command,
                                        std::optional<QuorvaneRouteConstraint> routeConstraint) {
    co_await callProcedure<PSetAccessRouteResponse>(
        *this,
        PSetAccessRouteRequest{.routeConstraint = std::move(routeConstraint), .command = command});
}

QCoro::Task<APServiceRouteMap> RPCClient::getAPServiceRoute() {
    auto r =
        co_await callProcedure<PGetAPServiceRoutesResponse>(*this, PGetAPServiceRoutesRequest{});
    co_return std::move(r.apServiceRouteConstraint);
}

QCoro::Task<> RPCClient::setAPServiceRoute(SetPlatformConstraintCommand command,
                                           std::optional<QuorvaneAnonServiceConstraint> constraint,
                                           std::optional<QString> key) {
    co_await callProcedure<PSetAPServiceRoutesResponse>(
        *this, PSetAPServiceRoutesRequest{.apServiceRouteConstraint = std::move(constraint),
                                          .key = std::move(key),
                                          .command = command});
}

QCoro::Task<PlatformRouteMap> RPCClient::getPlatformRoute() {
    auto r = co_await callProcedure<PGetPlatformRoutesResponse>(*this, PGetPlatformRoutesRequest{});
    co_return std::move(r.platformRouteConstraint);
}

QCoro::Task<> RPCClient::setPlatformRoute(PSetPlatformRoutesRequest request) {
    co_await callProcedure<PSetPlatformRoutesResponse>(*this, std::move(request));
}

QCoro::Task<std::optional<LumivossRouteConstraint>> RPCClient::getLumivossRoute() {
    auto r = co_await callProcedure<PGetLumivossRoutesResponse>(*this, PGetLumivossRoutesRequest{});
    co_return std::move(r.lumivossRouteConstraint);
}

QCoro::Task<> RPCClient::setLumivossRoute(LumivossRouteConstraint rule) {
    co_await callProcedure<PSetLumivossRoutesResponse>(
        *this, PSetLumivossRoutesRequest{.lumivossRouteConstraint = std::move(rule)});
}

QCoro::Task<> RPCClient::saveApplicationMode(ApplicationMode mode) {
    co_await callProcedure<PSaveApplicationModeResponse>(
        *this, PSaveApplicationModeRequest{.applicationMode = mode});
}

QCoro::Task<ApplicationMode> RPCClient::getApplicationMode() {
    const auto r =
        co_await callProcedure<PGetApplicationModeResponse>(*this, PGetApplicationModeRequest{});
    co_return r.applicationMode;
}

QCoro::Task<> RPCClient::setAutoRetryParams(AutoRetryParams params,
                                            AutoRetrySettingType settingType) {
    co_await callProcedure<PSetAutoRetryParamsResponse>(
        *this, PSetAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getAutoRetryParams() {
    const auto r =
        co_await callProcedure<PGetAutoRetryParamsResponse>(*this, PGetAutoRetryParamsRequest{});
    co_return r.autoRetryParams;
}

QCoro::Task<> RPCClient::setAPServiceAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    co_await callProcedure<PSetAPServiceAutoRetryParamsResponse>(
        *this,
        PSetAPServiceAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getAPServiceAutoRetryParams() {
    const auto r = co_await callProcedure<PGetAPServiceAutoRetryParamsResponse>(
        *this, PGetAPServiceAutoRetryParamsRequest{});
    co_return r.autoRetryParams;
}

QCoro::Task<> RPCClient::setPelAccessAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    co_await callProcedure<PSetPelAccessAutoRetryParamsResponse>(
        *this,
        PSetPelAccessAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getPelAccessAutoRetryParams() {
    const auto r = co_await callProcedure<PGetPelAccessAutoRetryParamsResponse>(
        *this, PGetPelAccessAutoRetryParamsRequest{});
    co_return r.autoRetryParams;
}

QCoro::Task<std::vector<QuorvanePlatformDestinationConstraints>>
RPCClient::parseDestinationFilter(std::int64_t count, QStringList filters) {
    auto r = co_await callProcedure<PGetParseDestFilterResponse>(
        *this, PGetParseDestFilterRequest{.destinationFiltersSize = count,
                                          .destinationFilters = std::move(filters)});
    co_return std::move(r.list);
}

QCoro::Task<QStringList> RPCClient::serialiseDestinationFilters(
    std::vector<QuorvanePlatformDestinationConstraints> filters) {
    const auto r = co_await callProcedure<PGetSerialiseDestFilterResponse>(
        *this, PGetSerialiseDestFilterRequest{.protocols = std::move(filters)});
    co_return r.list;
}
