#pragma once
// The traffic log tab of the audit logs: one row per route for the chosen window, totals, the
// period menu and custom range, the route's details, the log folder and the export. Loads when
// created; nothing reloads by itself.

#include <map>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/components/qv_table.h"
#include "app/utils/traffic_log_text.h"
#include "models/traffic_log.h"
#include "runtime/work_queue.h"

class QComboBox;
class QLabel;
class QStackedWidget;
class QVChip;
class LogsProvider;
class QVIconButton;

namespace logs {
class EmptyView;
class ErrorView;
class FolderRow;
class LoadingView;
} // namespace logs

class TrafficLogPage : public QWidget {
    Q_OBJECT
public:
    explicit TrafficLogPage(LogsProvider& logs, QWidget* parent = nullptr);
    ~TrafficLogPage() override;

    TimePeriod selectedPeriod() const { return selectedPeriod_; }
    QVTable* table() const { return table_; }

private:
    struct Row;
    // The routes of a loaded log grouped, and the table's keys.
    struct Grouped {
        std::vector<GroupedRouteEntry> groups;
        QHash<QString, std::size_t> groupAt;
        QVTableKeys keys;
    };
    static Grouped grouped(const TrafficLog& log);

    QCoro::Task<> loadLogs();
    QCoro::Task<> loadLogFolder();
    QCoro::Task<> loadLogFolderQuietly();
    void choosePeriod(TimePeriod period);
    void showCustomDatePicker();
    void changeLogFolder();
    QCoro::Task<> saveLogFolder(QString folder);
    void exportLogs();
    void showDetails(const QString& uuid);
    const GroupedRouteEntry* groupOf(const QString& uuid) const;
    QString cellText(const QString& uuid, int column) const;
    QList<QWidget*> makeRow(const QString& uuid);
    void update(Row& row, const GroupedRouteEntry& group);
    void refresh();

    LogsProvider& logs_;

    bool isLoading_ = true;
    std::optional<QString> errorText_;
    std::optional<TrafficLog> trafficLog_;
    TimePeriod selectedPeriod_ = TimePeriod::last24Hours;
    std::optional<QDateTime> customStartDate_;
    std::optional<QDateTime> customEndDate_;
    QString logFolder_;

    logs::FolderRow* folder_;
    QComboBox* period_;
    QVChip* rangeChip_;
    QLabel* routes_;
    QLabel* download_;
    QLabel* upload_;
    QWidget* totalsRule_;
    QVIconButton* export_;
    QVIconButton* reload_;
    QStackedWidget* body_;
    logs::LoadingView* loadingView_;
    logs::ErrorView* errorView_;
    logs::EmptyView* emptyView_;
    QWidget* tablePage_;
    QVTable* table_;
    std::vector<QLabel*> headers_;
    std::vector<int> fittedWidths_;
    // The rows in view, by route UUID.
    std::map<QString, Row> rows_;
    std::vector<GroupedRouteEntry> groups_;
    QHash<QString, std::size_t> groupAt_;
    QVTableKeys keys_;
    // A long log's grouping takes longer than a turn of the event loop; a later load's grouping
    // replaces an earlier one's.
    int groupings_ = 0;
    // Last, so that it goes first: a grouping under way ends before the rest goes.
    qv::WorkQueue work_;
};
