#pragma once
// State of the Anonymisation Platform Access feature: the table of named platform rules, the
// edit form of one rule, the selection for multi-route actions, one waiting mark per rule, the
// data sources, the retry flags, and the import of rules from a JSON file.

#include <cstdint>
#include <functional>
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

class AnonymizationPlatformProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    enum class MultirouteSelectionStatus {
        connectAll,
        disconnectAll,
        connectSelected,
        disconnectSelected
    };

    // Import files larger than this are refused unread.
    static constexpr qint64 MAX_IMPORT_FILE_BYTES = 1024 * 1024;

    AnonymizationPlatformProvider();

    QStringList dataSources;
    QString selectedDataSource;
    bool autoRetry = false;
    bool killSwitch = false;
    WaitingMarks<std::int64_t> waiting;
    std::vector<std::int64_t> selectedKeys;
    // The three text fields of the rule form.
    QString filterNameController;
    QString destinationFilterController;
    QString dataSourceFilterController;
    qv::OrderedMap<std::int64_t, QuorvanePlatformRouteConstraint> platformRoutes;
    QuorvaneRouteConstraint routeConstraint;
    std::optional<std::vector<QuorvanePlatformDestinationConstraints>> destinationFilters;
    QString refreshPeriod = QStringLiteral("Off");
    bool startOnBoot = false;

    bool isWaiting(std::int64_t key) const { return waiting.isWaiting(key); }
    bool isAnyWaiting() const { return waiting.any(); }

    QCoro::Task<> fetchData();
    QCoro::Task<> fetchRouteConstraints();
    void setDataSourceConstarint(const QString& display);
    void setTempNodeConstraint(NodeRole role, QuorvaneNodeConstraint constraint);
    QCoro::Task<> showRouteDetails(QObject* context, std::int64_t key, bool preserveData = false);
    QCoro::Task<> createNewRoute(QObject* context);
    QCoro::Task<> editandSaveRoute(std::int64_t key, QObject* context);
    QCoro::Task<> deletePlatformRoute(std::int64_t key);
    void resetRouteSettings(QObject* context);
    void clearMultiRouteTextControllers();
    QCoro::Task<QString> displayDestinationFilter(std::int64_t key, QObject* context);
    QCoro::Task<QString> serializeDestinationFilter(std::int64_t key, QObject* context);
    QCoro::Task<> connectOrDisconnect(QObject* context, std::int64_t key,
                                      bool shouldCleanRoute = true);
    UserRouteStatus getRouteStatusByKey(std::int64_t key) const;
    std::optional<std::int64_t> getRouteId(std::int64_t key) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role, std::int64_t key) const;
    bool isCheckboxSelected(std::int64_t key) const;
    bool canSelectCheckbox(std::int64_t key) const;
    void clearcheckBox();
    void getselectedRouteIndicesForConnectDisconnect();
    bool isMultipleRoutesSelected() const { return !selectedKeys.empty(); }
    MultirouteSelectionStatus getButtonMessage() const;
    QCoro::Task<> connectOrDisconnectMutlipleRoutes(QObject* context);
    bool isAnyRoutesActive() const;
    QCoro::Task<> stopAllRoutes();
    QCoro::Task<> setKillSwitch(bool value);
    QCoro::Task<> setAutoRetry(bool value);
    QCoro::Task<> selectConfigFile(QObject* context);
    QCoro::Task<> exportConfigFile(QObject* context);
    QCoro::Task<> onStatusChanged(QuorvaneRoute route);
    QCoro::Task<> saveRouteLocally(std::int64_t key, QuorvanePlatformRouteConstraint rule);
    QCoro::Task<> updateRouteConstraintTable(QuorvanePlatformRouteConstraint rule,
                                             std::int64_t key);
    // Also ends a retrying fetch (reboot, sign-out).
    void reset();

    // The key a new or imported rule gets: largest key + 1, or 1.
    std::int64_t nextKey() const;

    // FeatureHolder
    bool isWaitingForRoute() const override { return isAnyWaiting(); }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    void resetForReboot() override { reset(); }
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(); }

signals:
    void changed();

private:
    void notify() { emit changed(); }
    QCoro::Task<> connectRoute(QPointer<QObject> page, std::int64_t key);
    QCoro::Task<> disconnectRoute(std::int64_t key);
    // The rule's recorded route goes, in the table and in the service.
    QCoro::Task<> forgetRoute(std::int64_t key);
    QCoro::Task<> parseDestinationText();
    QCoro::Task<> saveFromForm(std::int64_t key);
    QCoro::Task<QStringList> destinationTexts(std::int64_t key);
    void unselect(std::int64_t key);

    FetchLoop fetchLoop_;
};

QString toString(AnonymizationPlatformProvider::MultirouteSelectionStatus status);
