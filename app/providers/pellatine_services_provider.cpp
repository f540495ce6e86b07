/*
 * Holds the list of services for the page and runs the start and stop of their tunnel routes.
 * fetchData runs fetchServices under the fetch loop, and connectOrDisconnect starts a route or
 * stops the known one. Both work on the waiting marks: a start sets one, and startsInFlight_ keeps
 * a fetch from clearing it before the service has answered. Replaced lists leave through release.
 */
#include "app/providers/pellatine_services_provider.h"

#include "app/providers/support/holder_errors.h"
#include "app/providers/support/known_routes.h"
#include "app/providers/support/route_start.h"
#include "app/rpc_client/rpc_client.h"

PellatineServicesProvider::PellatineServicesProvider() : waiting_([this] { notify(); }) {}

QCoro::Task<> PellatineServicesProvider::fetchData(bool refreshScreen) {
    const std::function<QCoro::Task<>()> body = [this, refreshScreen] {
        return fetchServices(refreshScreen);
    };
    try {
        co_await fetchLoop_.run(body);
    } catch (...) {
        logFetchFailure(std::current_exception());
    }
}

QCoro::Task<> PellatineServicesProvider::fetchServices(bool refreshScreen) {
    isReady_ = !refreshScreen;
    notify();
    std::vector<QuorvaneTenantAccess> fresh =
        co_await RPCClient::instance().getUserPellatineServices();
    // After the swap fresh holds the old list, so services_ is complete before the old one is
    // given up. A request that fails above leaves services_ as it was.
    services_.swap(fresh);
    release(std::move(fresh));
    isReady_ = true;
    // A start still being answered keeps its mark, so that Connect cannot start it twice.
    for (const QuorvaneTenantAccess& service : services_)
        if (!startsInFlight_.contains(service.id))
            waiting_.clearMarkOnly(service.id);
    notify();
}

QCoro::Task<> PellatineServicesProvider::connectOrDisconnect(QuorvaneTenantAccess access) {
    const std::optional<QuorvaneRoute> route = KnownRoutes::ofService(access.id);
    if (!route || route->status == UserRouteStatus::ROUTE_INACTIVE) {
        waiting_.set(access.id);
        // Entered before the first co_await, since a fetch can finish during the waits below and
        // would otherwise clear the mark.
        startsInFlight_.insert(access.id);
        std::exception_ptr modeFailure;
        try {
            co_await RouteStart::storeApplicationMode(ApplicationMode::pellatineServices);
        } catch (...) {
            modeFailure = std::current_exception();
        }
        if (modeFailure) {
            // It reaches the caller; the mark then ends at its time-out.
            startsInFlight_.remove(access.id);
            std::rethrow_exception(modeFailure);
        }
        std::exception_ptr failure;
        try {
            const RouteStartResponse started =
                co_await RPCClient::instance().startTunnelRoute(access);
            // This feature's start logs nothing of the response.
            RouteStart::recordStartedRoute(started, QuorvaneMode::tunnel, access,
                                           /*logResponse=*/false);
            notify();
        } catch (...) {
            failure = std::current_exception();
        }
        // Taken out on success and failure alike; left in, the id would make later fetches skip
        // this service's mark.
        startsInFlight_.remove(access.id);
        if (failure) {
            waiting_.clear(access.id);
            showHolderError(failure);
        }
    } else {
        co_await RPCClient::instance().stopRoute(route->id);
    }
    notify();
}

void PellatineServicesProvider::onStatusChanged(const std::optional<QuorvaneRoute>& route) {
    if (route && route->service)
        waiting_.clear(route->service->id);
    notify();
}

void PellatineServicesProvider::reset() {
    fetchLoop_.cancel();
    isReady_ = false;
    release(std::move(services_));
    // clear() makes the emptiness plain instead of resting on the state of a moved-from vector.
    services_.clear();
    startsInFlight_.clear();
    // What was started over the old link has no first status to wait for any more.
    waiting_.reset();
}

void PellatineServicesProvider::release(std::vector<QuorvaneTenantAccess> list) {
    constexpr std::size_t kLong = 1000;
    // A list of 999 dies with the parameter on return; one of 1000 goes to the queue, whose job
    // lets go of it through held.reset().
    if (list.size() < kLong)
        return;
    auto held = std::make_shared<std::vector<QuorvaneTenantAccess>>(std::move(list));
    releases_.post([held = std::move(held)]() mutable { held.reset(); });
}

void PellatineServicesProvider::clearReadyState() {
    isReady_ = false;
    notify();
}

QCoro::Task<> PellatineServicesProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    onStatusChanged(route);
    co_return;
}
