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
    auto request = PServiceInfoRequest{};
    const auto r = co_await callProcedure<PServiceInfoResponse>(*this, std::move(request));
    co_return r.info;
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListVant() {
    auto request = PGetNodeListRequest{.type = QuorvaneNodeCompat::vantrel};
    auto r = co_await callProcedure<PGetNodeListResponse>(*this, std::move(request));
    co_return std::move(r.list);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListMaster() {
    auto request = PGetNodeListRequest{.type = QuorvaneNodeCompat::master};
    auto r = co_await callProcedure<PGetNodeListResponse>(*this, std::move(request));
    co_return std::move(r.list);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getListSnodes() {
    auto request = PGetNodeListRequest{.type = QuorvaneNodeCompat::pu};
    auto r = co_await callProcedure<PGetNodeListResponse>(*this, std::move(request));
    co_return std::move(r.list);
}

QCoro::Task<> RPCClient::setConnectionSettings(QuorvaneSDKConnSettings settings) {
    auto request = PSetConnSettingsRequest{.settings = settings};
    co_await callProcedure<PSetConnSettingsResponse>(*this, std::move(request));
}

QCoro::Task<std::vector<QuorvaneRoute>> RPCClient::getAllRoutes() {
    auto request = PGetAllRoutesRequest{};
    auto r = co_await callProcedure<PGetAllRoutesResponse>(*this, std::move(request));
    co_return std::move(r.routes);
}

QCoro::Task<std::optional<QuorvaneRoute>> RPCClient::getRoute(std::int64_t routeId) {
    auto request = PGetRouteRequest{.routeId = routeId};
    auto r = co_await callProcedure<PGetRouteResponse>(*this, std::move(request));
    co_return std::move(r.route);
}

QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRoute(QuorvaneRouteConstraint routeConstraint) {
    auto request = PStartRouteRequest::privacy(std::move(routeConstraint));
    const auto r = co_await callProcedure<PStartRouteResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<RouteStartResponse>
RPCClient::startTunnelRouteWithConstraints(QuorvaneAnonServiceConstraint serviceConstraints) {
    auto request = PStartRouteRequest::tunnel(std::move(serviceConstraints));
    const auto r = co_await callProcedure<PStartRouteResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<RouteStartResponse> RPCClient::startTunnelRoute(QuorvaneTenantAccess service) {
    auto request = PStartRouteRequest::tunnel(std::move(service));
    const auto r = co_await callProcedure<PStartRouteResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRouteFromConfig(QuorvanePlatformRouteConstraint rule) {
    auto request = PStartUserRouteInfoFromConfigRequest{.multiRouteConstraints = std::move(rule)};
    const auto r =
        co_await callProcedure<PStartUserRouteInfoFromConfigResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<> RPCClient::stopRoute(std::int64_t routeId) {
    auto request = PStopRouteRequest{.routeId = routeId};
    co_await callProcedure<PStopRouteResponse>(*this, std::move(request));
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
    auto request = PRestartRouteRequest{.routeId = routeId};
    co_await callProcedure<PRestartRouteResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::restartApServiceRoute(std::int64_t routeId) {
    auto request = PRestartServiceRouteRequest{.routeId = routeId};
    co_await callProcedure<PRestartServiceRouteResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::clearInactiveRoutes() {
    auto request = PClearInactiveRoutesRequest{};
    co_await callProcedure<PClearInactiveRoutesResponse>(*this, std::move(request));
}

QCoro::Task<AutoReconnectStatus> RPCClient::getAutoReconnectStatus(std::int64_t routeId) {
    auto request = PGetAutoReconnectStatusRequest{.routeId = routeId};
    const auto r =
        co_await callProcedure<PGetAutoReconnectStatusResponse>(*this, std::move(request));
    co_return r.status;
}
