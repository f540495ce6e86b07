#include "app/providers/lumivoss_provider.h"

#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/data_source.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/core/quorvane_preferences.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

void LumivossProvider::readPreferences() {
    autoReconnect = QuorvanePreferences::getAutoReconnect();
    killSwitch = QuorvanePreferences::getKillSwitch();
}

QCoro::Task<> LumivossProvider::fetchData() {
    notify();
    const std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        QStringList sources = co_await RPCClient::instance().getDataSources();
        sources.removeOne(QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE));
        dataSources = sources;
        co_await featureHost().fetchAccessData();
        notify();
    };
    const std::function<void(std::exception_ptr)> onOtherError = [](std::exception_ptr error) {
        logger().error(QStringLiteral("Unexpected exception: ") + qv::describe(error));
    };
    co_await qv::runFetchLoop(fetchGate_, body, onOtherError);
}

QCoro::Task<> LumivossProvider::fetchRouteConstraints() {
    notify();
    try {
        const std::optional<LumivossRouteConstraint> stored =
            co_await RPCClient::instance().getLumivossRoute();
        if (stored) {
            gatewayConstraint = *stored;
            selectedDataSource = stored->dataSource;
            routerTrafficCapture = stored->isRoutertrafficEnabled;
            routeConstraint = stored->quorvaneRouteConstraint.value_or(QuorvaneRouteConstraint{});
        }
        readPreferences();
        notify();
    } catch (const LinkLostError&) {
    } catch (...) {
        logger().error(QStringLiteral("Unexpected exception: ") +
                       qv::describe(std::current_exception()));
    }
}

UserRouteStatus LumivossProvider::getRouteStatus() const {
    if (!gatewayConstraint.quorvaneRoute)
        return UserRouteStatus::ROUTE_INACTIVE;
    const auto known = featureHost().knownRoute(gatewayConstraint.quorvaneRoute->id);
    return known ? known->status : UserRouteStatus::ROUTE_INACTIVE;
}

QCoro::Task<> LumivossProvider::connectOrDisconnect(QObject* context) {
    const QPointer<QObject> page(context);
    FeatureHost& host = featureHost();
    RPCClient& rpc = RPCClient::instance();
    if (getRouteStatus() == UserRouteStatus::ROUTE_INACTIVE) {
        try {
            notify();
            co_await rpc.saveApplicationMode(ApplicationMode::lumivoss);
            host.setApplicationMode(ApplicationMode::lumivoss);
            if (routeConstraint.hasDuplicatedNodes()) {
                showAlert(t().error.error_you_have_duplicated_nodes());
                notify();
                co_return;
            }
            notify();
            const QuorvaneSDKConnSettings settings{autoReconnect, killSwitch};
            co_await rpc.setConnectionSettings(settings);
            QStringList sources;
            if (!selectedDataSource.isEmpty())
                sources << selectedDataSource;
            if (routerTrafficCapture)
                sources << QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE);
            std::exception_ptr modeFailure;
            try {
                modeStarted = co_await rpc.setstartLumivossWithDataSources(sources.size(), sources);
            } catch (...) {
                modeFailure = std::current_exception();
            }
            if (modeFailure) {
                if (qv::isLinkLost(modeFailure))
                    co_return;
                // A failed start leaves no stale "started" mark behind for the route start.
                modeStarted = false;
                if (qv::isServiceError(modeFailure, false)) {
                    logger().error(qv::describe(modeFailure));
                    showAlert(t().error.error_message(qv::errorMessage(modeFailure)));
                } else {
                    qv::alertUnknownError(modeFailure);
                }
            }
            const std::optional<LumivossRouteConstraint> stored = co_await rpc.getLumivossRoute();
            if (stored && stored->quorvaneRouteConstraint)
                routeConstraint = *stored->quorvaneRouteConstraint;
            gatewayConstraint.quorvaneRouteConstraint = routeConstraint;
            if (modeStarted) {
                const RouteStartResponse started = co_await rpc.startPrivacyRoute(routeConstraint);
                logger().debug(QStringLiteral("routeInfo = ") + started.toJson().dump().c_str());
                logger().info(QStringLiteral("Lumivoss started"));
                QuorvaneRoute entry;
                entry.id = started.routeId;
                entry.status = UserRouteStatus::PENDING_START;
                entry.mode = QuorvaneMode::privacy;
                host.putRoute(entry);
                // Recorded whether or not the page is still shown; only its feedback needs it.
                gatewayConstraint.quorvaneRoute = entry;
                try {
                    co_await saveRouteLocally();
                } catch (const LinkLostError&) {
                    co_return;
                } catch (...) {
                    logger().error(QStringLiteral("Exception on updating lumivoss: ") +
                                   qv::describe(std::current_exception()));
                    if (page)
                        showAlert(t().error.unknown_error_please_try_again());
                }
                notify();
            }
        } catch (const LinkLostError&) {
            co_return;
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (qv::isServiceError(failure, false)) {
                logger().error(qv::describe(failure));
                showAlert(t().error.error_message(qv::errorMessage(failure)));
            } else {
                qv::alertUnknownError(failure);
            }
        }
    } else {
        notify();
        const std::int64_t id =
            gatewayConstraint.quorvaneRoute ? gatewayConstraint.quorvaneRoute->id : -1;
        co_await rpc.stopRoutes(id);
        gatewayConstraint.quorvaneRoute.reset();
        co_await rpc.setStopLumivossMode();
        logger().info(QStringLiteral("Lumivoss stopped"));
        co_await saveRouteLocally();
    }
    notify();
}

QCoro::Task<> LumivossProvider::setNodeConstraint(int role, QuorvaneNodeConstraint constraint) {
    qv::hopOf(routeConstraint, role) = constraint;
    gatewayConstraint.quorvaneRouteConstraint = routeConstraint;
    co_await saveRouteLocally();
    notify();
}

QuorvaneNodeConstraint LumivossProvider::getNodeConstraint(int role) {
    if (gatewayConstraint.quorvaneRouteConstraint)
        routeConstraint = *gatewayConstraint.quorvaneRouteConstraint;
    return qv::hopOf(routeConstraint, role);
}

std::optional<QString> LumivossProvider::getConnectedNodeIP(int role) const {
    if (!gatewayConstraint.quorvaneRoute ||
        !featureHost().knownRoute(gatewayConstraint.quorvaneRoute->id))
        return std::nullopt;
    return qv::hopOf(*gatewayConstraint.quorvaneRoute, role);
}

QCoro::Task<> LumivossProvider::saveRouteLocally() {
    co_await RPCClient::instance().setLumivossRoute(gatewayConstraint);
    notify();
}

void LumivossProvider::setDataSourceConstarint(const QString& dataSource) {
    selectedDataSource = dataSource;
    gatewayConstraint.dataSource = dataSource;
    qv::spawn(saveRouteLocally(), QStringLiteral("saving the gateway rule"));
}

void LumivossProvider::setRouterTrafficCapture(bool enabled) {
    routerTrafficCapture = enabled;
    gatewayConstraint.isRoutertrafficEnabled = enabled;
    qv::spawn(saveRouteLocally(), QStringLiteral("saving the gateway rule"));
}

void LumivossProvider::setKillSwitch(bool value) {
    killSwitch = value;
    QuorvanePreferences::setKillSwitch(value);
    notify();
}

void LumivossProvider::setAutoRetry(bool value) {
    autoReconnect = value;
    if (!value) {
        killSwitch = false;
        QuorvanePreferences::setKillSwitch(false);
    }
    QuorvanePreferences::setAutoReconnect(value);
    notify();
}

QCoro::Task<> LumivossProvider::onStatusChanged(QuorvaneRoute route) {
    const std::optional<LumivossRouteConstraint> stored =
        co_await RPCClient::instance().getLumivossRoute();
    if (stored)
        gatewayConstraint.quorvaneRoute = route;
    notify();
}

void LumivossProvider::clearReadyState() {
    readPreferences();
    featureHost().hideAccessCustomNodes();
    notify();
}

QCoro::Task<> LumivossProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    if (route)
        co_await onStatusChanged(*route);
}
