#pragma once
// State of the Lumivoss gateway mode: the data sources, the stored gateway rule with its node
// choice and last route, whether the mode was started, and the local retry flags.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/support/feature_holder.h"
#include "app/providers/support/fetch_loop.h"
#include "models/node_role.h"
#include "models/rules.h"

class LumivossProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    // The service's data sources, without the local capture.
    const QStringList& dataSources() const { return dataSources_; }
    // Stored form; "" = none.
    const QString& selectedDataSource() const { return selectedDataSource_; }
    bool routerTrafficCapture() const { return routerTrafficCapture_; }
    bool modeStarted() const { return modeStarted_; }
    bool autoReconnect() const { return autoReconnect_; }
    bool killSwitch() const { return killSwitch_; }
    const QuorvaneRouteConstraint& routeConstraint() const { return routeConstraint_; }
    const LumivossRouteConstraint& lumivossConstraint() const { return lumivossConstraint_; }

    QCoro::Task<> fetchData();
    QCoro::Task<> fetchRouteConstraints();
    UserRouteStatus getRouteStatus() const;
    // Starts or stops the gateway; a call while another start or stop runs does nothing.
    QCoro::Task<> connectOrDisconnect(QObject* page);
    // A start or stop is being answered.
    bool isBusy() const { return busy_; }
    QCoro::Task<> setNodeConstraint(NodeRole role, QuorvaneNodeConstraint constraint);
    QuorvaneNodeConstraint getNodeConstraint(NodeRole role) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role) const;
    QCoro::Task<> saveRouteLocally();
    // These two notify, then save the rule in the background (which notifies again); a failed
    // save shows an alert.
    void setDataSourceConstraint(const QString& dataSource);
    void setRouterTrafficCapture(bool enabled);
    // The rule's start-on-boot flag, saved with the service; a failed save reaches the caller.
    QCoro::Task<> setStartOnBoot(bool value);
    void setKillSwitch(bool value);
    void setAutoRetry(bool value);
    // The gateway's running route as the route events report it; notifies.
    void setRunningRoute(std::optional<QuorvaneRoute> route);
    QCoro::Task<> onStatusChanged(QuorvaneRoute route);
    void clearReadyState();

    // FeatureHolder
    // The gateway starts no route of its own that awaits a first status.
    bool isWaitingForRoute() const override { return false; }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    // The gateway's state belongs to the router, not to the link: a reboot keeps it.
    void resetForReboot() override {}
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(); }

signals:
    void changed();

private:
    void notify() { emit changed(); }
    void readPreferences();
    void showLumivossError(std::exception_ptr error);
    QCoro::Task<> startOrStop(QObject* page);
    QCoro::Task<> saveReportingFailure();

    QStringList dataSources_;
    QString selectedDataSource_;
    bool routerTrafficCapture_ = false;
    bool modeStarted_ = false;
    bool busy_ = false;
    bool autoReconnect_ = false;
    bool killSwitch_ = false;
    // Equal to the gateway rule's route constraint whenever the rule has one: every write sets
    // both.
    QuorvaneRouteConstraint routeConstraint_;
    LumivossRouteConstraint lumivossConstraint_;
    FetchLoop fetchLoop_;
};
