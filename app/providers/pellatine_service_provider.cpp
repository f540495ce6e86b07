/*
 * Loads the user's services into a list and starts or stops the tunnel route of one of them. A
 * start sets a waiting mark and records a pending route with the feature host; the mark goes when
 * onStatusChanged brings a route of that service, when the start fails, or when a fetch lists the
 * service again. Changes reach listeners through notify, which emits changed.
 */
#include "app/providers/pellatine_service_provider.h"

#include "app/rpc_client/rpc_client.h"
#include "config/config.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

PellatineServiceProvider::PellatineServiceProvider() : waiting([this] { notify(); }) {}

QCoro::Task<> PellatineServiceProvider::fetchData(bool refreshScreen) {
    // With refreshScreen the list counts as not ready until a fetch has succeeded; without it the
    // old list stays shown while the new one loads.
    isReady = !refreshScreen;
    notify();
    const std::function<QCoro::Task<>()> body = [this, refreshScreen]() -> QCoro::Task<> {
        services = co_await RPCClient::instance().getUserPellatineServices();
        if (refreshScreen)
            isReady = true;
        for (const QuorvaneTenantAccess& service : services)
            waiting.clearMarkOnly(service.id);
        notify();
    };
    const std::function<void(std::exception_ptr)> onOtherError = [](std::exception_ptr error) {
        logger().error(QStringLiteral("Unexpected exception: ") + qv::describe(error));
    };
    co_await qv::runFetchLoop(fetchGate_, body, onOtherError);
}

QCoro::Task<> PellatineServiceProvider::connectOrDisconnect(QObject* context,
                                                            QuorvaneTenantAccess access) {
    Q_UNUSED(context);
    FeatureHost& host = featureHost();
    const std::optional<QuorvaneRoute> route = host.serviceRoute(access.id);
    // A route with status PENDING_START is not inactive, so it takes the else branch and is
    // stopped.
    if (!route || route->status == UserRouteStatus::ROUTE_INACTIVE) {
        waiting.set(access.id, Config::TIMEOUT_FOR_WAITING_STATUS);
        co_await RPCClient::instance().saveApplicationMode(ApplicationMode::pellatineServices);
        host.setApplicationMode(ApplicationMode::pellatineServices);
        std::exception_ptr failure;
        try {
            const RouteStartResponse started =
                co_await RPCClient::instance().startTunnelRoute(access);
            QuorvaneRoute entry;
            entry.id = started.routeId;
            entry.service = access;
            entry.status = UserRouteStatus::PENDING_START;
            entry.mode = QuorvaneMode::tunnel;
            host.putRoute(entry);
            notify();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A failed start may bring no status event that would clear the mark, so it is taken
            // back here.
            waiting.clear(access.id);
            qv::alertFeatureError(failure);
        }
    } else {
        co_await RPCClient::instance().stopRoute(route->id);
    }
    notify();
}

void PellatineServiceProvider::onStatusChanged(const std::optional<QuorvaneRoute>& route) {
    if (route && route->service)
        waiting.clear(route->service->id);
    notify();
}

void PellatineServiceProvider::reset() {
    fetchGate_.cancel();
    isReady = false;
    services.clear();
}

void PellatineServiceProvider::clearReadyState() {
    isReady = false;
    notify();
}

QCoro::Task<> PellatineServiceProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    onStatusChanged(route);
    co_return;
}
