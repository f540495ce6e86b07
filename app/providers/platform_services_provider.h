#pragma once
// State of the Anonymisation Platform Services feature: one rule per reachable service (its
// tunnel and privacy chains, data source, refresh period, start at boot), the edit form of one
// rule, the selection for multi-route actions and one waiting mark per service.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/support/feature_holder.h"
#include "app/providers/support/fetch_loop.h"
#include "app/providers/support/waiting_mark.h"
#include "app/utils/table_keys.h"
#include "models/node_role.h"
#include "models/rules.h"
#include "models/tenant_access.h"
#include "procedures/rules_mode.h"
#include "runtime/work_queue.h"
#include "shared/ordered_map.h"

// Which chain of the service form a node-choice panel edits.
enum class RouteConstraintType { privacy, tunnel };

class PlatformServicesProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    enum class MultirouteSelectionStatus {
        connectAll,
        disconnectAll,
        connectSelected,
        disconnectSelected
    };

    using ServiceRules = qv::OrderedMap<QString, QuorvaneAnonServiceConstraint>;
    // A table of rules with its row keys, made together off the main loop for a long list.
    struct Made {
        ServiceRules rules;
        std::shared_ptr<const QVTableKeys> keys;
    };

    PlatformServicesProvider();
    ~PlatformServicesProvider() override;

    const std::vector<QuorvaneTenantAccess>& services() const { return *services_; }
    // The table may be shown.
    bool isReady() const { return isReady_; }
    const ServiceRules& serviceConstraints() const { return serviceConstraints_; }
    // The keys of serviceConstraints() in order, made with them; nothing when they are not at hand.
    const QVTableKeys* tableKeys() const;
    bool isWaiting(const QString& id) const { return waiting_.isWaiting(id); }
    bool isAnyWaiting() const { return waiting_.any(); }
    bool autoRetry() const { return autoRetry_; }
    bool killSwitch() const { return killSwitch_; }
    // Display form.
    const QStringList& dataSources() const { return dataSources_; }

    // The rows selected for a multi-route action, in selection order.
    const std::vector<QString>& selectedKeys() const { return selectedKeys_; }
    // The page ticks and unticks rows; this does not notify (the box shows the tick itself).
    void setSelected(const QString& id, bool selected);
    // The table head's select-all tick: on selects the rows a multi-route action takes, off
    // clears the selection.
    bool isAllSelected() const { return allSelected_; }
    void setAllSelected(bool value);

    // The edit form.
    const QuorvaneRouteConstraint& tunnelRouteConstraint() const { return tunnelRouteConstraint_; }
    const QuorvaneRouteConstraint& routeConstraint() const { return routeConstraint_; }
    // The page puts copies of the rule's two choices here before it opens the form, and
    // replaces them after it closes. Both notify.
    void setTunnelRouteConstraint(QuorvaneRouteConstraint constraint);
    void setRouteConstraint(QuorvaneRouteConstraint constraint);
    const QString& refreshPeriod() const { return refreshPeriod_; }
    bool startOnBoot() const { return startOnBoot_; }
    // Notifies.
    void setStartOnBoot(bool value);
    const QString& nickname() const { return nickname_; }
    const QString& tenantName() const { return tenantName_; }
    // Display form.
    const QString& selectedDataSource() const { return selectedDataSource_; }
    // The filter field, written as the user types; does not notify (the field already shows it).
    const QString& dataSourceFilter() const { return dataSourceFilter_; }
    void setDataSourceFilter(QString text) { dataSourceFilter_ = std::move(text); }

    QCoro::Task<> fetchData(bool refreshScreen = true);
    QCoro::Task<> fetchRouteConstraints();
    void showRouteDetails(const QString& id);
    void setRefreshPeriod(const QString& label, const QString& id);
    void setDataSourceConstraint(const QString& dataSource, const QString& id);
    QuorvaneNodeConstraint getNodeConstraint(NodeRole role, RouteConstraintType type) const;
    void setTempNodeConstraint(NodeRole role, QuorvaneNodeConstraint constraint,
                               RouteConstraintType type);
    QCoro::Task<> editAndSaveRoute(QString id);
    void resetRouteSettings();
    QCoro::Task<> updateRouteConstraintTable(QuorvaneAnonServiceConstraint rule, QString id);
    QCoro::Task<> saveRouteLocally(QString id, QuorvaneAnonServiceConstraint rule);
    QCoro::Task<> connectOrDisconnect(QString id, QObject* page, QuorvaneTenantAccess access,
                                      bool shouldCleanRoute = true);
    UserRouteStatus getRouteStatusByKey(const QString& id) const;
    bool isServiceActive(const QString& id) const;
    // Restarts the running route of an active service; nothing is shown either way.
    void restartRoute(const QString& id);
    std::optional<QString> getConnectedNodeIP(NodeRole role, const QString& id) const;
    bool canSelectCheckbox(const QString& id) const;
    void clearCheckBox();
    void getSelectedRouteIndices();
    bool isMultipleRoutesSelected() const { return !selectedKeys_.empty(); }
    MultirouteSelectionStatus getButtonMessage() const;
    QCoro::Task<> connectOrDisconnectMultipleRoutes(QObject* page);
    bool isAnyRoutesActive() const;
    QCoro::Task<> stopAllRoutes();
    QCoro::Task<> setAutoRetry(bool value);
    QCoro::Task<> onStatusChanged(QuorvaneRoute route);
    void clearReadyState();
    // An empty table, not ready, the Pellatine Access choice reset (quietly); ends a retrying
    // fetch, every waiting mark and the table being made from a reply; notifies nobody (reboot).
    void reset();

    // FeatureHolder
    bool isWaitingForRoute() const override { return isAnyWaiting(); }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    void resetForReboot() override { reset(); }
    // The program is ending: a route event no longer reads the stored rules back (the stops of
    // the shut-down would each read them all, holding the link's last steps behind the reply),
    // and the tables are freed off the main loop while the link closes, not at the exit.
    void beginShutDown();
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(true); }

signals:
    void changed();

private:
    void notify() { emit changed(); }
    QCoro::Task<> connectRoute(QPointer<QObject> page, QuorvaneTenantAccess access);
    QuorvaneRouteConstraint& formConstraint(RouteConstraintType type);
    // A rule per listed service with the form's chains; nothing when a newer list or a reset came
    // while a long list was being made into rules off the main loop.
    QCoro::Task<std::optional<Made>>
    makeRules(std::shared_ptr<const std::vector<QuorvaneTenantAccess>> services);
    // The stored rules keyed; nothing when newer ones or a reset came meanwhile.
    QCoro::Task<std::optional<Made>> keyStored(APServiceRouteMap stored);
    // The table in place of the last one, which is freed off the main loop when long.
    void take(Made made);
    // Ends the making of rules under way; what it made is dropped.
    void stopMaking();
    // Frees a long table or list off the main loop.
    template <class T> void release(T value);

    std::shared_ptr<const std::vector<QuorvaneTenantAccess>> services_;
    bool isReady_ = false;
    ServiceRules serviceConstraints_;
    std::shared_ptr<const QVTableKeys> keys_;
    // Counts the lists of services made into the table.
    std::uint64_t listsTaken_ = 0;
    WaitingMarks<QString> waiting_;
    QuorvaneRouteConstraint tunnelRouteConstraint_;
    QuorvaneRouteConstraint routeConstraint_;
    QString refreshPeriod_ = QStringLiteral("Off");
    bool startOnBoot_ = false;
    bool autoRetry_ = false;
    bool killSwitch_ = false;
    std::vector<QString> selectedKeys_;
    bool allSelected_ = false;
    QString nickname_;
    QString tenantName_;
    QStringList dataSources_;
    QString selectedDataSource_;
    QString dataSourceFilter_;
    FetchLoop fetchLoop_;
    // Each making of rules from a reply counts here, and a reset too: a result made before the
    // last count is dropped.
    std::uint64_t rulesMade_ = 0;
    std::uint64_t storedKeyed_ = 0;
    bool shuttingDown_ = false;
    std::shared_ptr<std::atomic<bool>> stopMaking_;
    // Last, so that it goes first: the job under way ends before what it reports to.
    qv::WorkQueue work_;
};

QString toString(PlatformServicesProvider::MultirouteSelectionStatus status);
