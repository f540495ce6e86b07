// The operations of the service, node, connection-settings and route procedures.

#include <exception>
#include <memory>

#include "app/rpc_client/rpc_client.h"

namespace {
// Sends the service, node, connection-settings and route requests, mostly as a single ask or send
// whose task goes straight back to the caller. stopAllRoutes is the exception: it lists the
// routes, starts a stop for each, waits for them all and then reports one failure. This record is
// what those concurrent stops share; noteFailure fills it at most once, and it is read only after
// the last stop has ended.
struct FirstFailure {
    std::exception_ptr error;
};

// Awaits one stop and keeps its failure if it is the first to arrive.
QCoro::Task<> noteFailure(QCoro::Task<> stop, std::shared_ptr<FirstFailure> first) {
    // Nothing thrown by the stop leaves this coroutine, so the loop awaiting the stops is not cut
    // short by one that fails.
    try {
        co_await std::move(stop);
    } catch (...) {
        // First means first to arrive, not first in the list: with routes 4, 7 and 9, if 7 fails
        // and then 4 does, the error kept is that of 7.
        if (!first->error)
            first->error = std::current_exception();
    }
}
} // namespace

QCoro::Task<ServiceInfo> RPCClient::getServiceInfo() {
    return ask<PServiceInfoResponse>(PServiceInfoRequest{}, &PServiceInfoResponse::info);
}

// The three node getters below share this one procedure and differ only in the type they send.
QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getNodeList(QuorvaneNodeCompat type) {
    return ask<PGetNodeListResponse>(PGetNodeListRequest{.type = type},
                                     &PGetNodeListResponse::list);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getVantrelNodes() {
    return getNodeList(QuorvaneNodeCompat::vantrel);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getMasterNodes() {
    return getNodeList(QuorvaneNodeCompat::master);
}

QCoro::Task<std::vector<QuorvaneNode>> RPCClient::getPuNodes() {
    return getNodeList(QuorvaneNodeCompat::pu);
}

QCoro::Task<> RPCClient::setConnectionSettings(QuorvaneSDKConnSettings settings) {
    return send<PSetConnSettingsResponse>(PSetConnSettingsRequest{.settings = std::move(settings)});
}

QCoro::Task<std::vector<QuorvaneRoute>> RPCClient::getAllRoutes() {
    return ask<PGetAllRoutesResponse>(PGetAllRoutesRequest{}, &PGetAllRoutesResponse::routes);
}

QCoro::Task<std::optional<QuorvaneRoute>> RPCClient::getRoute(std::int64_t routeId) {
    return ask<PGetRouteResponse>(PGetRouteRequest{.routeId = routeId}, &PGetRouteResponse::route);
}

// This and the two tunnel starts send the same procedure; the factory on PStartRouteRequest
// decides which form it takes. The two tunnel calls pick their overload by argument type.
QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRoute(QuorvaneRouteConstraint routeConstraint) {
    return ask<PStartRouteResponse>(PStartRouteRequest::privacy(std::move(routeConstraint)),
                                    &PStartRouteResponse::response);
}

QCoro::Task<RouteStartResponse>
RPCClient::startTunnelRouteWithConstraints(QuorvaneAnonServiceConstraint serviceConstraints) {
    return ask<PStartRouteResponse>(PStartRouteRequest::tunnel(std::move(serviceConstraints)),
                                    &PStartRouteResponse::response);
}

QCoro::Task<RouteStartResponse> RPCClient::startTunnelRoute(QuorvaneTenantAccess service) {
    return ask<PStartRouteResponse>(PStartRouteRequest::tunnel(std::move(service)),
                                    &PStartRouteResponse::response);
}

QCoro::Task<RouteStartResponse>
RPCClient::startPrivacyRouteFromConfig(QuorvanePlatformRouteConstraint rule) {
    // Counted before the rule is moved into the request. 999 filters are turned into JSON right
    // here, 1000 are left to another thread.
    const bool longList = std::size_t(rule.destinationFilters.size()) >= kLongList;
    return ask<PStartUserRouteInfoFromConfigResponse>(
        PStartUserRouteInfoFromConfigRequest{.multiRouteConstraints = std::move(rule)},
        &PStartUserRouteInfoFromConfigResponse::response, longList);
}

QCoro::Task<> RPCClient::stopRoute(std::int64_t routeId) {
    return send<PStopRouteResponse>(PStopRouteRequest{.routeId = routeId});
}

// Takes a single id and ends as stopRoute does, failure included; it has no procedure of its own.
QCoro::Task<> RPCClient::stopRoutes(std::int64_t routeId) {
    co_await stopRoute(routeId);
}

// If the listing fails, the exception leaves before any stop is sent. An empty list sends no stop
// and completes normally. Routes started after the listing are not touched.
QCoro::Task<> RPCClient::stopAllRoutes() {
    const auto routes = co_await getAllRoutes();
    // Shared ownership, as each noteFailure holds its own reference and may write to it for as
    // long as its stop runs.
    auto first = std::make_shared<FirstFailure>();
    // Tasks start at once: every stop is on the wire before the first answer is awaited.
    std::vector<QCoro::Task<>> stops;
    stops.reserve(routes.size());
    for (const auto& route : routes)
        stops.push_back(noteFailure(stopRoute(route.id), first));
    // Awaited in list order, whatever order the answers come in; a stop that has already ended
    // simply continues the loop.
    for (auto& stop : stops)
        co_await std::move(stop);
    // Rethrown only after the loop, so the caller learns of a failure when no stop is still under
    // way. Later failures are dropped.
    if (first->error)
        std::rethrow_exception(first->error);
}

QCoro::Task<> RPCClient::restartRoute(std::int64_t routeId) {
    return send<PRestartRouteResponse>(PRestartRouteRequest{.routeId = routeId});
}

// A different procedure from restartRoute with the same kind of id, so the compiler cannot tell
// when the wrong one is called.
QCoro::Task<> RPCClient::restartApServiceRoute(std::int64_t routeId) {
    return send<PRestartServiceRouteResponse>(PRestartServiceRouteRequest{.routeId = routeId});
}

QCoro::Task<> RPCClient::clearInactiveRoutes() {
    return send<PClearInactiveRoutesResponse>(PClearInactiveRoutesRequest{});
}

QCoro::Task<AutoReconnectStatus> RPCClient::getAutoReconnectStatus(std::int64_t routeId) {
    return ask<PGetAutoReconnectStatusResponse>(PGetAutoReconnectStatusRequest{.routeId = routeId},
                                                &PGetAutoReconnectStatusResponse::status);
}
