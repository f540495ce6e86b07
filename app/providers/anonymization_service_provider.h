/*
 * Keeps one rule per service in a map under the service's id, beside a single set of form fields,
 * so the form holds one rule at a time. The same kind of id marks a service as waiting or
 * selected. Work that talks to the service is written as coroutines, while the getters answer at
 * once from the fields. The fields are public and writing one emits nothing by itself; changed()
 * is what tells listeners to read again.
 */
#pragma once
// State of the Anonymisation Platform Services feature: one rule per reachable service (its
// tunnel and privacy chains, data source, refresh period, start at boot), the edit form of one
// rule, the selection for multi-route actions and one waiting mark per service.

#include <cstdint>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/feature_holder.h"
#include "app/providers/feature_mechanisms.h"
#include "app/providers/node_role.h"
#include "models/rules.h"
#include "models/tenant_access.h"

// Which chain of the service form a node-choice panel edits.
enum class RouteConstraintType { privacy, tunnel };

class AnonymizationServiceProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    // Combines two choices in one value: the direction, and whether it covers all services or just
    // the selected ones. getButtonMessage() yields it for the current state.
    enum class MultirouteSelectionStatus {
        connectAll,
        disconnectAll,
        connectSelected,
        disconnectSelected
    };

    AnonymizationServiceProvider();

    std::vector<QuorvaneTenantAccess> services;
    bool isReady = false;
    qv::OrderedMap<QString, QuorvaneAnonServiceConstraint> serviceConstraints;
    WaitingMarks<QString> waiting;
    // The form holds two chains of the same type, so a NodeRole alone would not say which one is
    // meant; the methods that touch a node also take a RouteConstraintType.
    QuorvaneRouteConstraint tunnelRouteConstraint;
    QuorvaneRouteConstraint routeConstraint;
    QString refreshPeriod = QStringLiteral("Off");
    bool startOnBoot = false;
    bool autoRetry = false;
    bool killSwitch = false;
    std::vector<QString> selectedKeys;
    QString nickname;
    QString tenantName;
    QStringList dataSources;
    QString selectedDataSource;
    QString dataSourceFilterController;

    bool isWaiting(const QString& id) const { return waiting.isWaiting(id); }
    // Feeds isWaitingForRoute(): while one mark is left, the holder reports that it waits, and an
    // unforced change of page is refused on that answer.
    bool isAnyWaiting() const { return waiting.any(); }

    QCoro::Task<> fetchData(bool refreshScreen = true);
    QCoro::Task<> fetchRouteConstraints();
    void showRouteDetails(const QString& id);
    void setRefreshPeriod(const QString& label, const QString& id);
    void setDataSourceConstarint(const QString& dataSource, const QString& id);
    QuorvaneNodeConstraint getNodeConstraint(NodeRole role, RouteConstraintType type);
    void setTempNodeConstraint(NodeRole role, QuorvaneNodeConstraint constraint,
                               RouteConstraintType type);
    // The id is taken by value because a coroutine can outlive the caller's string: a reference
    // parameter could dangle after the first suspension.
    QCoro::Task<> editandSaveRoute(QString id, QObject* context);
    void resetRouteSettings(QObject* context);
    QCoro::Task<> updateRouteConstraintTable(QuorvaneAnonServiceConstraint rule, QString id);
    QCoro::Task<> saveRouteLocally(QString id, QuorvaneAnonServiceConstraint rule);
    QCoro::Task<> connectOrDisconnect(QString id, QObject* context, QuorvaneTenantAccess access,
                                      bool shouldCleanRoute = true);
    UserRouteStatus getRouteStatusByKey(const QString& id) const;
    bool isServiceActive(const QString& id) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role, const QString& id) const;
    bool canSelectCheckbox(const QString& id) const;
    void clearcheckBox();
    void getselectedRouteIndices();
    // One selected key is already enough for true, despite the plural in the name.
    bool isMultipleRoutesSelected() const { return !selectedKeys.empty(); }
    MultirouteSelectionStatus getButtonMessage() const;
    QCoro::Task<> connectOrDisconnectMutlipleRoutes(QObject* context);
    bool isAnyRoutesActive() const;
    QCoro::Task<> stopAllRoutes();
    QCoro::Task<> setAutoRetry(bool value);
    QCoro::Task<> onStatusChanged(QuorvaneRoute route);
    void clearReadyState();
    // Also ends a retrying fetch (reboot, sign-out).
    void reset();

    // FeatureHolder
    bool isWaitingForRoute() const override { return isAnyWaiting(); }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    void resetForReboot() override { reset(); }
    // Ends the retrying fetch without calling reset(), so the rules, the form and the marks stay
    // as they are.
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(true); }

signals:
    void changed();

private:
    void notify() { emit changed(); }
    // A QPointer reads as null once the page is destroyed, which can happen while the coroutine is
    // suspended, so test it again after a co_await.
    QCoro::Task<> connectRoute(QPointer<QObject> page, QuorvaneTenantAccess access);
    // Returns a reference, so a write through it changes the chain itself and not a copy.
    QuorvaneRouteConstraint& formConstraint(RouteConstraintType type);

    FetchLoop fetchLoop_;
};

QString toString(AnonymizationServiceProvider::MultirouteSelectionStatus status);
