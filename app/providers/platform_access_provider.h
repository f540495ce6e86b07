#pragma once
// State of the Anonymisation Platform Access feature: the table of named platform rules, the
// edit form of one rule, the selection for multi-route actions, one waiting mark per rule, the
// data sources, the retry flags, and the import of rules from a JSON file.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/support/feature_holder.h"
#include "app/providers/support/fetch_loop.h"
#include "app/providers/support/waiting_mark.h"
#include "models/node_role.h"
#include "models/rules.h"
#include "shared/ordered_map.h"

class PlatformAccessProvider : public QObject, public FeatureHolder {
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

    PlatformAccessProvider();

    // The service's data sources, display form.
    const QStringList& dataSources() const { return dataSources_; }
    bool autoRetry() const { return autoRetry_; }
    bool killSwitch() const { return killSwitch_; }
    bool isWaiting(std::int64_t key) const { return waiting_.isWaiting(key); }
    bool isAnyWaiting() const { return waiting_.any(); }
    const qv::OrderedMap<std::int64_t, QuorvanePlatformRouteConstraint>& platformRoutes() const {
        return platformRoutes_;
    }

    // The rows selected for a multi-route action, in selection order.
    const std::vector<std::int64_t>& selectedKeys() const { return selectedKeys_; }
    // The page ticks and unticks rows; this does not notify (the box shows the tick itself).
    void setSelected(std::int64_t key, bool selected);
    // The table head's select-all tick: on selects the rows a multi-route action takes, off
    // clears the selection.
    bool isAllSelected() const { return allSelected_; }
    void setAllSelected(bool value);

    // The edit form. Its three text fields are written as the user types and do not notify: the
    // field already shows what was typed.
    const QString& filterName() const { return filterName_; }
    const QString& destinationFilter() const { return destinationFilter_; }
    const QString& dataSourceFilter() const { return dataSourceFilter_; }
    void setFilterName(QString text) { filterName_ = std::move(text); }
    void setDestinationFilter(QString text) { destinationFilter_ = std::move(text); }
    void setDataSourceFilter(QString text) { dataSourceFilter_ = std::move(text); }
    // Display form.
    const QString& selectedDataSource() const { return selectedDataSource_; }
    const QuorvaneRouteConstraint& routeConstraint() const { return routeConstraint_; }
    // The page puts a copy of the rule's choice here before it opens the form, and an empty one
    // after a save. Notifies.
    void setRouteConstraint(QuorvaneRouteConstraint constraint);
    // As last parsed by the service.
    const std::optional<std::vector<QuorvanePlatformDestinationConstraints>>&
    destinationFilters() const {
        return destinationFilters_;
    }
    const QString& refreshPeriod() const { return refreshPeriod_; }
    // Notifies.
    void setRefreshPeriod(QString label);
    bool startOnBoot() const { return startOnBoot_; }
    // Notifies.
    void setStartOnBoot(bool value);

    QCoro::Task<> fetchData();
    QCoro::Task<> fetchRouteConstraints();
    void setDataSourceConstraint(const QString& display);
    void setTempNodeConstraint(NodeRole role, QuorvaneNodeConstraint constraint);
    QCoro::Task<> showRouteDetails(std::int64_t key, bool preserveData = false);
    QCoro::Task<> createNewRoute();
    QCoro::Task<> editAndSaveRoute(std::int64_t key);
    QCoro::Task<> deletePlatformRoute(std::int64_t key);
    void resetRouteSettings();
    void clearMultiRouteTextControllers();
    QCoro::Task<QString> displayDestinationFilter(std::int64_t key);
    // The rule's destination filters as the table shows them (the first lines, then "…"), asked
    // of the service once per rule and filters: none until the answer is in (it notifies then),
    // "" after a failure, which is shown once.
    std::optional<QString> destinationFilterText(std::int64_t key);
    // The same text where it is known already, without asking the service.
    std::optional<QString> knownDestinationFilterText(std::int64_t key) const;
    QCoro::Task<QString> serializeDestinationFilter(std::int64_t key);
    QCoro::Task<> connectOrDisconnect(QObject* page, std::int64_t key,
                                      bool shouldCleanRoute = true);
    UserRouteStatus getRouteStatusByKey(std::int64_t key) const;
    std::optional<std::int64_t> getRouteId(std::int64_t key) const;
    // Restarts the rule's running route; nothing is shown either way.
    void restartRoute(std::int64_t key);
    std::optional<QString> getConnectedNodeIP(NodeRole role, std::int64_t key) const;
    bool isCheckboxSelected(std::int64_t key) const;
    bool canSelectCheckbox(std::int64_t key) const;
    void clearCheckBox();
    void getSelectedRouteIndicesForConnectDisconnect();
    bool isMultipleRoutesSelected() const { return !selectedKeys_.empty(); }
    MultirouteSelectionStatus getButtonMessage() const;
    QCoro::Task<> connectOrDisconnectMultipleRoutes(QObject* page);
    bool isAnyRoutesActive() const;
    QCoro::Task<> stopAllRoutes();
    QCoro::Task<> setKillSwitch(bool value);
    QCoro::Task<> setAutoRetry(bool value);
    QCoro::Task<> selectConfigFile();
    QCoro::Task<> exportConfigFile();
    QCoro::Task<> onStatusChanged(QuorvaneRoute route);
    QCoro::Task<> saveRouteLocally(std::int64_t key, QuorvanePlatformRouteConstraint rule);
    QCoro::Task<> updateRouteConstraintTable(QuorvanePlatformRouteConstraint rule,
                                             std::int64_t key);
    // The form back to its start, and the Pellatine Access choice with it (quietly); ends a
    // retrying fetch and every waiting mark (reboot).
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
    // displayDestinationFilter's text.
    QCoro::Task<QString> displayDestinationLines(std::int64_t key);
    QCoro::Task<> saveFromForm(std::int64_t key);
    QCoro::Task<QStringList> destinationTexts(std::int64_t key);
    // The cell's text of the filters asked for under `asked`.
    QCoro::Task<> fetchDestinationText(std::int64_t key, std::uint64_t asked);
    void unselect(std::int64_t key);

    QStringList dataSources_;
    QString selectedDataSource_;
    bool autoRetry_ = false;
    bool killSwitch_ = false;
    WaitingMarks<std::int64_t> waiting_;
    std::vector<std::int64_t> selectedKeys_;
    bool allSelected_ = false;
    QString filterName_;
    QString destinationFilter_;
    QString dataSourceFilter_;
    qv::OrderedMap<std::int64_t, QuorvanePlatformRouteConstraint> platformRoutes_;
    QuorvaneRouteConstraint routeConstraint_;
    std::optional<std::vector<QuorvanePlatformDestinationConstraints>> destinationFilters_;
    QString refreshPeriod_ = QStringLiteral("Off");
    bool startOnBoot_ = false;
    FetchLoop fetchLoop_;
    struct DestinationText {
        // The rule's list the text is for: shared, so that the same list is known at once.
        DestinationFilterList filters;
        std::optional<QString> text;
        // Which asking this is: an answer to an earlier one is dropped.
        std::uint64_t asked = 0;
    };
    std::unordered_map<std::int64_t, DestinationText> destinationTexts_;
    std::uint64_t destinationTextsAsked_ = 0;
};

QString toString(PlatformAccessProvider::MultirouteSelectionStatus status);
