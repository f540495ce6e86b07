#pragma once
// What the interface knows about the service as a whole: the table of its routes, its application
// mode, the error text that keeps the interface on the loading screen, and the token-valid flag.
// It turns the service's three real-time events into table changes, desktop notifications and
// calls to the holder of the current feature; the token and data-consumption events go on to the
// application as signals.

#include <cstdint>
#include <map>
#include <optional>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/event_args.h"
#include "app/rpc_client/multicast_event.h"
#include "models/route.h"
#include "models/service_settings.h"
#include "procedures/routes_nodes.h"
#include "shared/ordered_map.h"

class GlobalProvider : public QObject {
    Q_OBJECT
public:
    using RouteTable = qv::OrderedMap<std::int64_t, QuorvaneRoute>;

    GlobalProvider();
    ~GlobalProvider() override;

    const std::optional<QString>& errorText() const { return errorText_; }
    // Notifies, so that the loading screen shows it at once.
    void setErrorText(std::optional<QString> text);
    bool routeConnected() const { return routeConnected_; }
    ApplicationMode applicationMode() const { return applicationMode_; }
    // Notifies.
    void setApplicationMode(ApplicationMode mode);
    const RouteTable& routes() const { return routes_; }
    // Table writes of the feature holders; both notify.
    void putRoute(QuorvaneRoute route);
    void removeRoute(std::int64_t routeId);
    bool platformRouteRunning() const { return platformRouteRunning_; }
    // Notifies when the value changes.
    void setPlatformRouteRunning(bool running);
    bool isTokenValid() const { return isTokenValid_; }

    // Build-identifier check, route table, mode, event subscriptions, pre-boot error.
    QCoro::Task<> init(ServiceInfo info);
    QCoro::Task<> fetchRouteTable();
    // Empties the table and clears the error text; notifies nobody.
    void reset();
    // The lost-link text; the application's crash handling shows the loading screen next.
    void setAppCrash();

    QCoro::Task<> dispatchRouteStatusChanged(UserRouteEventArgs event);
    void dispatchSendNotification(UserRouteStatus status, std::int64_t routeId);
    QCoro::Task<> dispatchTokenStatusChanged(TokenManagerEventArgs event);
    QCoro::Task<> dispatchDataConsumptionStatusChanged(DataConsumptionEventArgs event);

    bool isAnyRouteActive() const;
    bool isAnyPlatformAccessRouteActive() const;
    bool isAnyServiceActive() const;
    std::optional<QuorvaneRoute> getPrivacyRoute() const;
    qv::OrderedMap<QString, QuorvaneRoute> getServiceRoutes() const;
    int getTotalActiveRoutes() const;
    bool areAllRoutesActive() const;
    // Whole seconds (at least 1) until the route's next reconnection attempt; none on any failure.
    QCoro::Task<std::optional<std::int64_t>> getAutoReconnectStatus(std::int64_t routeId);

    static bool isPrivacyRoute(const QuorvaneRoute& route);
    static bool isServiceRoute(const QuorvaneRoute& route);

    void notify() { emit changed(); }

signals:
    void changed();
    // A token-status event arrived (isTokenValid() holds its verdict).
    void tokenValidityChanged();
    // A data-consumption event arrived.
    void dataConsumption(ConsumptionThreshold threshold, double monthlyPercent);

private:
    void subscribeEvents();
    void unsubscribeEvents();
    bool checkConnection();

    std::optional<QString> errorText_;
    bool routeConnected_ = false;
    ApplicationMode applicationMode_ = ApplicationMode::pellatineAccess;
    RouteTable routes_;
    bool platformRouteRunning_ = false;
    bool isTokenValid_ = true;

    std::optional<qv::MulticastEvent<UserRouteEventArgs>::Id> routeSubscription_;
    std::optional<qv::MulticastEvent<TokenManagerEventArgs>::Id> tokenSubscription_;
    std::optional<qv::MulticastEvent<DataConsumptionEventArgs>::Id> consumptionSubscription_;
    // Route events in arrival order, and per route the latest one whose answer reached the
    // table: an answer to an older event that comes back later is stale.
    std::uint64_t eventSequence_ = 0;
    std::map<std::int64_t, std::uint64_t> lastWritten_;
};
