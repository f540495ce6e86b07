// The operations of the service, node, connection-settings and route procedures.

#include <exception>
#include <memory>

#include "app/rpc_client/rpc_client.h"

namespace {
struct FirstFailure {
    std::exception_ptr error;
};

// Awaits one stop and keeps its failure if it is the first to arrive.
QCoro::Task<> noteFailure(QCoro::Task<> stop, std::shared_ptr<FirstFailure> first) {
    try {
        co_await std::move(stop);
    } catch (...) {
        if (!first->error)
            first->error = std::current_exception();
    }
}
} // namespace

QCoro::Task<ServiceInfo> RPCClient::getServiceInfo() {
    const auto r = co_await callProcedure<PServiceInfoResponse>(*this, PServiceInfoRequest{});
    co_return r.info;
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListVant() {
    auto r = co_await callProcedure<PGetNodeListResponse>(
        *this, PGetNodeListRequest{.type = QuorvaneNodeCompat::vantrel});
    co_return std::move(r.list);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListMaster() {
    auto r = co_await callProcedure<PGetNodeListResponse>(
        *this, PGetNodeListRequest{.type = QuorvaneNodeCompat::master});
    co_return std::move(r.list);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListSnodes() {
    auto r = co_await callProcedure<PGetNodeListResponse>(
        *this, PGetNodeListRequest{.type = QuorvaneNodeCompat::pu});
    co_return std::move(r.list);
}

QCoro::Task<> RPCClient::setConnectionSettings(QuorvaneSDKConnSettings settings) {
    co_await callProcedure<PSetConnSettingsResponse>(*this,
                                                     PSetConnSettingsRequest{.settings = settings});
}

QCoro::Task<std::vector<QuorvaneRoute>> RPCClient::getAllRoutes() {
    auto r = co_await callProcedure<PGetAllRoutesResponse>(*this, PGetAllRoutesRequest{});
    co_return std::move(r.routes);
}

QCoro::Task<std::optional<QuorvaneRoute>> RPCClient::getRoute(std::int64_t routeId) {
    auto r = co_await callProcedure<PGetRouteResponse>(*this, PGetRouteRequest{.routeId = routeId});
    co_return std::move(r.route);
}

QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRoute(QuorvaneRouteConstraint routeConstraint) {
    const auto r = co_await callProcedure<PStartRouteResponse>(
        *this, PStartRouteRequest::privacy(std::move(routeConstraint)));
    co_return r.response;
}

QCoro::Task<RouteStartResponse>
RPCClient::startTunnelRouteWithConstraints(QuorvaneAnonServiceConstraint serviceConstraints) {
    const auto r = co_await callProcedure<PStartRouteResponse>(
        *this, PStartRouteRequest::tunnel(std::move(serviceConstraints)));
    co_return r.response;
}

QCoro::Task<RouteStartResponse> RPCClient::startTunnelRoute(QuorvaneTenantAccess service) {
    const auto r = co_await callProcedure<PStartRouteResponse>(
        *this, PStartRouteRequest::tunnel(std::move(service)));
    co_return r.response;
}

QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRouteFromConfig(QuorvanePlatformRouteConstraint rule) {
    const auto r = co_await callProcedure<PStartUserRouteInfoFromConfigResponse>(
        *this, PStartUserRouteInfoFromConfigRequest{.multiRouteConstraints = std::move(rule)});
    co_return r.response;
}

QCoro::Task<> RPCClient::stopRoute(std::int64_t routeId) {
    co_await callProcedure<PStopRouteResponse>(*this, PStopRouteRequest{.routeId = routeId});
}

QCoro::Task<> RPCClient::stopRoutes(std::int64_t routeId) {
    co_await stopRoute(routeId);
}

QCoro::Task<> RPCClient::stopAllRoutes() {
    const auto routes = co_await getAllRoutes();
    auto first = std::make_shared<FirstFailure>();
    // Tasks start at once: every stop is on the wire before the first answer is awaited.
    std::vector<QCoro::Task<>> stops;
    stops.reserve(routes.size());
    for (const auto& route : routes)
        stops.push_back(noteFailure(stopRoute(route.id), first));
    for (auto& stop : stops)
        co_await std::move(stop);
    if (first->error)
        std::rethrow_exception(first->error);
}

QCoro::Task<> RPCClient::restartRoute(std::int64_t routeId) {
    co_await callProcedure<PRestartRouteResponse>(*this, PRestartRouteRequest{.routeId = routeId});
}

QCoro::Task<> RPCClient::restartApServiceRoute(std::int64_t routeId) {
    co_await callProcedure<PRestartServiceRouteResponse>(
        *this, PRestartServiceRouteRequest{.routeId = routeId});
}

QCoro::Task<> RPCClient::clearInactiveRoutes() {
    co_await callProcedure<PClearInactiveRoutesResponse>(*this, PClearInactiveRoutesRequest{});
}

QCoro::Task<AutoReconnectStatus> RPCClient::getAutoReconnectStatus(std::int64_t routeId) {
    const auto r = co_await callProcedure<PGetAutoReconnectStatusResponse>(
        *this, PGetAutoReconnectStatusRequest{.routeId = routeId});
    co_return r.status;
}
