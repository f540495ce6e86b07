/*
 * Keeps a local table of routes in step with the service and answers questions about active,
 * privacy and service routes from it. A boot goes through init(), which stops at a build mismatch
 * and otherwise loads the table and the mode before it subscribes to events. Each route event then
 * runs as its own coroutine: it updates the table, sends a desktop notification, reads the mode
 * again and hands the route to that mode's feature holder. These coroutines can interleave
 * wherever they wait, so eventSequence_ and lastWritten_ decide whether a late answer may still
 * write.
 */
#include "app/providers/global_provider.h"

#include <QDateTime>

#include "app/desktop/push_notification.h"
#include "app/providers/auth_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "config/config.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"

GlobalProvider::GlobalProvider() = default;

// The event handlers capture this, so they must be gone from the client's events before the object
// is.
GlobalProvider::~GlobalProvider() {
    unsubscribeEvents();
}

void GlobalProvider::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    emit changed();
}

void GlobalProvider::setApplicationMode(ApplicationMode mode) {
    applicationMode_ = mode;
    emit changed();
}

void GlobalProvider::putRoute(QuorvaneRoute route) {
    const std::int64_t id = route.id;
    routes_.insertOrAssign(id, std::move(route));
    emit changed();
}

void GlobalProvider::removeRoute(std::int64_t routeId) {
    routes_.erase(routeId);
    emit changed();
}

void GlobalProvider::setPlatformRouteRunning(bool running) {
    // The exchange stores the new value and compares the old one with it, so setting the same
    // value again emits nothing.
    if (std::exchange(platformRouteRunning_, running) != running)
        emit changed();
}

QCoro::Task<> GlobalProvider::init(ServiceInfo info) {
    const QString ours = QString::fromLatin1(Config::CI_COMMIT_SHA);
    // A mismatch ends the boot here: no table is loaded and no event subscribed, and the error
    // text stays set.
    if (info.ciCommitSHA != ours) {
        setErrorText(QStringList{QStringLiteral("The CI_COMMIT_SHA does not match"),
                                 QStringLiteral("Value of UI: ") + ours,
                                 QStringLiteral("Value of Service: ") + info.ciCommitSHA,
                                 QStringLiteral("Hint: you may need to restart the quorvaned "
                                                "service.")}
                         .join(QLatin1Char('\n')));
        co_return;
    }
    co_await fetchRouteTable();
    // Written straight to the field without a signal; the setErrorText() that ends init()
    // announces it.
    applicationMode_ = co_await RPCClient::instance().getApplicationMode();
    subscribeEvents();
    // Runs last and also when there is no pre-boot error: an empty optional clears the text of an
    // earlier attempt, and its signal tells listeners that the boot is through.
    setErrorText(info.preBootError);
}

QCoro::Task<> GlobalProvider::fetchRouteTable() {
    const std::vector<QuorvaneRoute> routes = co_await RPCClient::instance().getAllRoutes();
    // Merges the answer into the table. A route the service no longer lists stays until a route
    // event, removeRoute() or reset() takes it out.
    for (const QuorvaneRoute& route : routes)
        routes_.insertOrAssign(route.id, route);
    emit changed();
}

void GlobalProvider::reset() {
    routes_.clear();
    errorText_.reset();
    // The marks go with the table they describe. eventSequence_ is left running, so numbers given
    // after a reset are still higher than those given before it.
    lastWritten_.clear();
}

void GlobalProvider::setAppCrash() {
    errorText_ = t().error.lost_connection_to_quorvaned_service_maybe_it_crashed_p();
    // The loading screen already shown during a boot is not rebuilt by the navigation to it, so
    // it learns of the text from here.
    emit changed();
}

void GlobalProvider::subscribeEvents() {
    // A boot subscribes again over a link that may still carry our earlier subscriptions: each
    // event must reach us once.
    unsubscribeEvents();
    RPCClient& client = RPCClient::instance();
    // The handler cannot wait for the RPC calls an event needs, so each one starts a separate
    // task. The name passed along identifies that task.
    routeSubscription_ = client.userRouteEvent.subscribe([this](const UserRouteEventArgs& e) {
        qv::spawn(dispatchRouteStatusChanged(e), QStringLiteral("route status event"));
    });
    tokenSubscription_ = client.tokenManagerEvent.subscribe([this](const TokenManagerEventArgs& e) {
        qv::spawn(dispatchTokenStatusChanged(e), QStringLiteral("token status event"));
    });
    consumptionSubscription_ =
        client.dataConsumptionEvent.subscribe([this](const DataConsumptionEventArgs& e) {
            qv::spawn(dispatchDataConsumptionStatusChanged(e),
                      QStringLiteral("data consumption event"));
        });
}

void GlobalProvider::unsubscribeEvents() {
    RPCClient& client = RPCClient::instance();
    if (routeSubscription_)
        client.userRouteEvent.unsubscribe(*routeSubscription_);
    if (tokenSubscription_)
        client.tokenManagerEvent.unsubscribe(*tokenSubscription_);
    if (consumptionSubscription_)
        client.dataConsumptionEvent.unsubscribe(*consumptionSubscription_);
    // Forgetting the ids makes a second call do nothing, which the destructor and
    // subscribeEvents() rely on when nothing is subscribed.
    routeSubscription_.reset();
    tokenSubscription_.reset();
    consumptionSubscription_.reset();
}

// The event is taken by value because the coroutine goes on after the handler that received the
// reference has returned.
QCoro::Task<> GlobalProvider::dispatchRouteStatusChanged(UserRouteEventArgs event) {
    const std::int64_t id = event.routeId;
    // Numbered before the first wait, so the order is that of arrival and not that of the answers.
    const std::uint64_t sequence = ++eventSequence_;
    std::optional<QuorvaneRoute> route;
    // A stopped route needs no question to the service: the stored entry is marked and copied. If
    // the table does not know the route, route stays empty and the event is handled as a removal.
    if (event.status == UserRouteStatus::ROUTE_INACTIVE) {
        if (QuorvaneRoute* stored = routes_.find(id)) {
            stored->status = UserRouteStatus::ROUTE_INACTIVE;
            route = *stored;
        }
    } else {
        route = co_await RPCClient::instance().getRoute(id);
        // A newer event of this route reached the table while we waited: this answer would
        // bring back a state the service has left (a route shown connected after it stopped).
        if (const auto it = lastWritten_.find(id);
            it != lastWritten_.end() && it->second > sequence) {
            logger().debug(QStringLiteral("Dropped a stale answer for route ") +
                           QString::number(id));
            co_return;
        }
    }
    logger().debug(QStringLiteral("Received status change from SDK ") + enumQName(event.status) +
                   QStringLiteral(" for route ") + QString::number(id));
    if (!route) {
        logger().debug(QStringLiteral("route removed routeId=") + QString::number(id));
        routes_.erase(id);
    } else {
        routes_.insertOrAssign(id, *route);
    }
    // Also set after a removal, so that a late answer to an older event cannot put the route back.
    lastWritten_[id] = sequence;

    dispatchSendNotification(event.status, id);
    // Must follow the table write. It may erase the route just marked inactive, which is why the
    // holder below is given the local copy and not the table entry.
    routeConnected_ = checkConnection();

    const ApplicationMode mode = co_await RPCClient::instance().getApplicationMode();
    setApplicationMode(mode);
    // In these three modes the holder is called only with an actual route; in the others it also
    // hears of a removal, as an empty optional.
    const bool routeOnly = mode == ApplicationMode::anonymisationPlatform ||
                           mode == ApplicationMode::anonymisationServices ||
                           mode == ApplicationMode::lumivoss;
    if (!routeOnly || route) {
        if (FeatureHolder* holder = FeatureHolders::find(mode, /*create=*/true))
            co_await holder->onRouteStatusChanged(route);
    }
    emit changed();
}

// More than a query: the first inactive route found is erased and the result is false. With routes
// A active and B inactive, this call drops B and returns false, and the next one sees only A and
// returns true. Pending routes count as connected.
bool GlobalProvider::checkConnection() {
    if (routes_.empty())
        return false;
    for (auto it = routes_.begin(); it != routes_.end(); ++it) {
        if (it->second.status == UserRouteStatus::ROUTE_INACTIVE) {
            // Erasing invalidates the iterator, so the loop has to end here; one call removes at
            // most one route.
            routes_.erase(it);
            return false;
        }
    }
    return true;
}

void GlobalProvider::dispatchSendNotification(UserRouteStatus status, std::int64_t routeId) {
    // Without a logged-in user, route changes still reach the table but raise no notification.
    if (qv::get<AuthProvider>().status() != AuthStatus::loggedIn)
        return;
    QString text;
    switch (status) {
    case UserRouteStatus::PENDING_START:
        text = t().status.connecting();
        break;
    case UserRouteStatus::ROUTE_ACTIVE:
        text = t().status.connected();
        break;
    case UserRouteStatus::PENDING_STOP:
        text = t().status.disconnecting();
        break;
    case UserRouteStatus::ROUTE_INACTIVE:
        text = t().status.disconnected();
        break;
    default:
        text = t().status.reconnecting();
        break;
    }
    // The route's notification, replaced at each of its changes.
    qv::spawn(PushNotification().send(t().status.status_status(text), routeId),
              QStringLiteral("route status notification"));
}

QCoro::Task<> GlobalProvider::dispatchTokenStatusChanged(TokenManagerEventArgs event) {
    // Set before the signals, so that a slot reading isTokenValid() gets the new verdict.
    isTokenValid_ = event.isTokenValid;
    emit tokenValidityChanged();
    emit changed();
    co_return;
}

QCoro::Task<> GlobalProvider::dispatchDataConsumptionStatusChanged(DataConsumptionEventArgs event) {
    emit dataConsumption(event.threshold, event.monthlyPercentUsed);
    emit changed();
    co_return;
}

// Pending states count as active here, unlike in isAnyPlatformAccessRouteActive(), which accepts
// ROUTE_ACTIVE alone.
bool GlobalProvider::isAnyRouteActive() const {
    for (const auto& [id, route] : routes_)
        if (route.status != UserRouteStatus::ROUTE_INACTIVE)
            return true;
    return false;
}

bool GlobalProvider::isAnyPlatformAccessRouteActive() const {
    for (const auto& [id, route] : routes_)
        if (route.status == UserRouteStatus::ROUTE_ACTIVE)
            return true;
    return false;
}

// A filled-in field outweighs the mode: a route with pr and no service is a privacy route even in
// tunnel mode. A route with both fields is neither kind, so this test and isServiceRoute() are
// never both true for a route unless its mode could match both.
bool GlobalProvider::isPrivacyRoute(const QuorvaneRoute& route) {
    return (route.pr.has_value() || route.mode == QuorvaneMode::privacy) && !route.service;
}

bool GlobalProvider::isServiceRoute(const QuorvaneRoute& route) {
    return (route.service.has_value() || route.mode == QuorvaneMode::tunnel) && !route.pr;
}

bool GlobalProvider::isAnyServiceActive() const {
    for (const auto& [id, route] : routes_)
        if (isServiceRoute(route))
            return true;
    return false;
}

std::optional<QuorvaneRoute> GlobalProvider::getPrivacyRoute() const {
    for (const auto& [id, route] : routes_)
        if (isPrivacyRoute(route))
            return route;
    return std::nullopt;
}

// Keyed by service id, not route id, so of two routes to the same service the later one in table
// order remains. A tunnel route without a service has no key and is left out, though
// isServiceRoute() accepts it.
qv::OrderedMap<QString, QuorvaneRoute> GlobalProvider::getServiceRoutes() const {
    qv::OrderedMap<QString, QuorvaneRoute> out;
    for (const auto& [id, route] : routes_)
        if (isServiceRoute(route) && route.service)
            out.insertOrAssign(route.service->id, route);
    return out;
}

int GlobalProvider::getTotalActiveRoutes() const {
    int count = 0;
    for (const auto& [id, route] : routes_)
        if (route.status != UserRouteStatus::ROUTE_INACTIVE)
            ++count;
    return count;
}

// An empty table gives false, not the true an unguarded loop would return. Pending routes pass.
bool GlobalProvider::areAllRoutesActive() const {
    if (routes_.empty())
        return false;
    for (const auto& [id, route] : routes_)
        if (route.status == UserRouteStatus::ROUTE_INACTIVE)
            return false;
    return true;
}

QCoro::Task<std::optional<std::int64_t>>
GlobalProvider::getAutoReconnectStatus(std::int64_t routeId) {
    try {
        const AutoReconnectStatus status =
            co_await RPCClient::instance().getAutoReconnectStatus(routeId);
        const QDateTime last = QDateTime::fromString(status.routeStopTime, Qt::ISODateWithMs);
        // Qt's msecsTo() returns 0 for an invalid time, which would pass for an attempt made just
        // now; throwing sends it to the log and the empty result instead.
        if (!last.isValid())
            throw GeneralError(QStringLiteral("Cannot read the time of the last attempt: ") +
                               status.routeStopTime);
        const std::int64_t elapsed = last.msecsTo(qv::scheduler().now());
        const std::int64_t remaining = std::max<std::int64_t>(0, status.currentDelay - elapsed);
        // Rounds up to whole seconds. With a delay of 5000 ms and 1200 ms elapsed, 3800 ms remain
        // and (3800 + 999) / 1000 gives 4. Once the delay has passed, remaining is 0 and the outer
        // max gives 1.
        co_return std::max<std::int64_t>(1, (remaining + 999) / 1000);
    } catch (const LinkLostError&) {
    } catch (...) {
        logger().error(QStringLiteral("Cannot read the reconnection state of route ") +
                       QString::number(routeId) + QStringLiteral(": ") +
                       qv::describe(std::current_exception()));
    }
    co_return std::nullopt;
}
