/*
 * Runs the Lumivoss gateway: it loads the stored rule, starts or stops the mode together with its
 * privacy route, and saves edits back to the service. The rule is sent whole, so a setter first
 * changes lumivossConstraint_ and then calls saveRouteLocally(). Selections also kept in fields of
 * their own are written in both places. Starting and stopping go through connectOrDisconnect(),
 * whose busy_ flag keeps two runs apart, while route events update the recorded route from
 * outside.
 */
#include "app/providers/lumivoss_provider.h"

#include "app/desktop/quorvane_preferences.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/known_routes.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/route_start.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/data_source.h"
#include "app/utils/lumivoss_texts.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

void LumivossProvider::readPreferences() {
    autoReconnect_ = QuorvanePreferences::getAutoReconnect();
    killSwitch_ = QuorvanePreferences::getKillSwitch();
}

QCoro::Task<> LumivossProvider::fetchData() {
    notify();
    // A coroutine lambda reads its captures from the closure object, so body is a named local that
    // lives until the run has finished.
    const std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        QStringList sources = co_await RPCClient::instance().getDataSources();
        sources.removeOne(QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE));
        dataSources_ = sources;
        // The access provider's data is part of the same run, so a failure there is logged here
        // too, with dataSources_ already updated.
        co_await qv::get<PellatineAccessProvider>().fetchData();
        notify();
    };
    try {
        co_await fetchLoop_.run(body);
    } catch (...) {
        logFetchFailure(std::current_exception());
    }
}

QCoro::Task<> LumivossProvider::fetchRouteConstraints() {
    notify();
    try {
        const std::optional<LumivossRouteConstraint> stored =
            co_await RPCClient::instance().getLumivossRoute();
        // Without a stored rule the current selections stay as they are.
        if (stored) {
            lumivossConstraint_ = *stored;
            selectedDataSource_ = stored->dataSource;
            routerTrafficCapture_ = stored->isRoutertrafficEnabled;
            // A rule without a node choice resets the local one to the default instead of keeping
            // an old choice.
            routeConstraint_ = stored->quorvaneRouteConstraint.value_or(QuorvaneRouteConstraint{});
        }
        readPreferences();
        notify();
    } catch (...) {
        logFetchFailure(std::current_exception());
    }
}

// No known status counts as inactive, so a press then starts the gateway. A pending route is not
// inactive, so a press during connecting stops it.
UserRouteStatus LumivossProvider::getRouteStatus() const {
    return KnownRoutes::statusOf(lumivossConstraint_.quorvaneRoute)
        .value_or(UserRouteStatus::ROUTE_INACTIVE);
}

QCoro::Task<> LumivossProvider::connectOrDisconnect(QObject* page) {
    // A second press while the first start or stop is being answered would start the mode and
    // the route twice.
    if (busy_) {
        logger().info(QStringLiteral("Lumivoss is already starting or stopping"));
        co_return;
    }
    busy_ = true;
    notify();
    // The failure is held back so that busy_ is cleared and announced on both paths before the
    // caller sees it. Errors of a start are shown inside startOrStop(); those of a stop arrive
    // here and are rethrown.
    std::exception_ptr failure;
    try {
        co_await startOrStop(page);
    } catch (...) {
        failure = std::current_exception();
    }
    busy_ = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> LumivossProvider::startOrStop(QObject* page) {
    // The page can be destroyed during any of the waits below; QPointer then turns null, where a
    // raw pointer would dangle.
    const QPointer<QObject> shown(page);
    RPCClient& rpc = RPCClient::instance();
    if (getRouteStatus() == UserRouteStatus::ROUTE_INACTIVE) {
        try {
            notify();
            co_await RouteStart::storeApplicationMode(ApplicationMode::lumivoss);
            // Checked before anything is started: a refusal leaves the mode and the route
            // untouched, though the application mode is already stored.
            if (RouteStart::refuseDuplicatedNodes(routeConstraint_)) {
                notify();
                co_return;
            }
            notify();
            const QuorvaneSDKConnSettings settings{autoReconnect_, killSwitch_};
            // The retry and kill-switch settings are sent before the mode and the route are
            // started.
            co_await rpc.setConnectionSettings(settings);
            const QStringList sources =
                lumivossStartSources(selectedDataSource_, routerTrafficCapture_);
            std::exception_ptr modeFailure;
            try {
                modeStarted_ =
                    co_await rpc.setStartLumivossWithDataSources(sources.size(), sources);
            } catch (...) {
                modeFailure = std::current_exception();
            }
            if (modeFailure) {
                // A lost link ends the attempt without an error from here and leaves modeStarted_
                // as it was.
                if (isLinkLost(modeFailure))
                    co_return;
                // A failed start leaves no stale "started" mark behind for the route start.
                modeStarted_ = false;
                showLumivossError(modeFailure);
            }
            // The service's rule is read again, and its node choice, if it has one, replaces the
            // local one for this start. This also happens after a failed mode start, which then
            // skips the route below.
            const std::optional<LumivossRouteConstraint> stored = co_await rpc.getLumivossRoute();
            if (stored && stored->quorvaneRouteConstraint)
                routeConstraint_ = *stored->quorvaneRouteConstraint;
            // Keeps both copies of the node choice equal, so getNodeConstraint() shows the nodes
            // the route is started with.
            lumivossConstraint_.quorvaneRouteConstraint = routeConstraint_;
            if (modeStarted_) {
                const RouteStartResponse started = co_await rpc.startPrivacyRoute(routeConstraint_);
                // Recorded whether or not the page is still shown; only its feedback needs it.
                lumivossConstraint_.quorvaneRoute =
                    RouteStart::recordStartedRoute(started, QuorvaneMode::privacy);
                logger().info(QStringLiteral("Lumivoss started"));
                const std::function<QCoro::Task<>()> save = [this] { return saveRouteLocally(); };
                co_await RouteStart::recordInRule(
                    save, !shown.isNull(), QStringLiteral("Exception on updating lumivoss: "));
                notify();
            }
        } catch (...) {
            showLumivossError(std::current_exception());
        }
    } else {
        notify();
        // The route is stopped first, then the mode, and the rule is saved last, so that the
        // stored copy no longer names the stopped route. If stopRoutes() throws, the recorded
        // route stays and the mode is not stopped.
        const std::int64_t id =
            lumivossConstraint_.quorvaneRoute ? lumivossConstraint_.quorvaneRoute->id : -1;
        co_await rpc.stopRoutes(id);
        lumivossConstraint_.quorvaneRoute.reset();
        co_await rpc.setStopLumivossMode();
        logger().info(QStringLiteral("Lumivoss stopped"));
        co_await saveRouteLocally();
    }
    notify();
}

void LumivossProvider::showLumivossError(std::exception_ptr error) {
    // The gateway logs a service's refusal as well as showing it.
    if (isServiceError(error, ServiceErrors::sdkOnly))
        logger().error(qv::describe(error));
    showHolderError(error, ServiceErrors::sdkOnly);
}

// Both copies change before the save. If the save fails, the exception reaches the caller and the
// new choice remains in memory.
QCoro::Task<> LumivossProvider::setNodeConstraint(NodeRole role,
                                                  QuorvaneNodeConstraint constraint) {
    hopOf(routeConstraint_, role) = constraint;
    lumivossConstraint_.quorvaneRouteConstraint = routeConstraint_;
    co_await saveRouteLocally();
    notify();
}

QuorvaneNodeConstraint LumivossProvider::getNodeConstraint(NodeRole role) const {
    // The gateway rule's choice when it has one; routeConstraint_ follows it at every write.
    const QuorvaneRouteConstraint& chosen = lumivossConstraint_.quorvaneRouteConstraint
                                                ? *lumivossConstraint_.quorvaneRouteConstraint
                                                : routeConstraint_;
    return hopOf(chosen, role);
}

std::optional<QString> LumivossProvider::getConnectedNodeIP(NodeRole role) const {
    return KnownRoutes::connectedHop(lumivossConstraint_.quorvaneRoute, role);
}

QCoro::Task<> LumivossProvider::saveRouteLocally() {
    // Listeners are notified only after the service has accepted the rule; a failure throws past
    // the signal.
    co_await RPCClient::instance().setLumivossRoute(lumivossConstraint_);
    notify();
}

QCoro::Task<> LumivossProvider::saveReportingFailure() {
    try {
        co_await saveRouteLocally();
    } catch (...) {
        // Nobody waits for this save: the user learns of its failure here or not at all.
        showHolderError(std::current_exception());
    }
}

void LumivossProvider::setDataSourceConstraint(const QString& dataSource) {
    selectedDataSource_ = dataSource;
    // The rule's copy must be set before the save is spawned, since the save sends the rule and
    // not selectedDataSource_.
    lumivossConstraint_.dataSource = dataSource;
    notify();
    qv::spawn(saveReportingFailure(), QStringLiteral("saving the gateway rule"));
}

void LumivossProvider::setRouterTrafficCapture(bool enabled) {
    routerTrafficCapture_ = enabled;
    lumivossConstraint_.isRoutertrafficEnabled = enabled;
    notify();
    qv::spawn(saveReportingFailure(), QStringLiteral("saving the gateway rule"));
}

// The flag lives only in the rule, and the signal comes from saveRouteLocally() after a successful
// save.
QCoro::Task<> LumivossProvider::setStartOnBoot(bool value) {
    lumivossConstraint_.startOnBoot = value;
    co_await saveRouteLocally();
}

void LumivossProvider::setKillSwitch(bool value) {
    killSwitch_ = value;
    QuorvanePreferences::setKillSwitch(value);
    notify();
}

void LumivossProvider::setAutoRetry(bool value) {
    autoReconnect_ = value;
    // Turning retry off takes the kill switch with it, in memory and in the preferences. Turning
    // it on again does not bring the kill switch back: with both on, off and then on leaves retry
    // on and the kill switch off.
    if (!value) {
        killSwitch_ = false;
        QuorvanePreferences::setKillSwitch(false);
    }
    QuorvanePreferences::setAutoReconnect(value);
    notify();
}

// Records the route only while the service has a stored rule. The change stays in memory, as the
// route's status is not written back to the rule here.
QCoro::Task<> LumivossProvider::onStatusChanged(QuorvaneRoute route) {
    const std::optional<LumivossRouteConstraint> stored =
        co_await RPCClient::instance().getLumivossRoute();
    if (stored)
        lumivossConstraint_.quorvaneRoute = route;
    notify();
}

void LumivossProvider::setRunningRoute(std::optional<QuorvaneRoute> route) {
    lumivossConstraint_.quorvaneRoute = std::move(route);
    notify();
}

// Returns the flags to the saved preferences. The custom nodes are toggled only when shown, so
// calling this twice does not open them again.
void LumivossProvider::clearReadyState() {
    readPreferences();
    PellatineAccessProvider& access = qv::get<PellatineAccessProvider>();
    if (access.showCustomNodes())
        access.toggleCustomNodes();
    notify();
}

// A removal arrives as an empty optional and is ignored, which leaves the last recorded route in
// place.
QCoro::Task<> LumivossProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    if (route)
        co_await onStatusChanged(*route);
}
