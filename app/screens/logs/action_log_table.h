#pragma once
// The action log tab of the audit logs: the service's entries in a table sorted by the screen,
// the folder of the log, totals, export and the detail dialog of an entry. Loads when created.

#include <map>
#include <optional>
#include <vector>

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/components/qv_table.h"
#include "app/utils/action_log_text.h"
#include "models/action_log.h"
#include "runtime/work_queue.h"

class QLabel;
class QStackedWidget;
class QVChip;
class LogsProvider;
class QVIconButton;
class WebAuthenticationProvider;

namespace logs {
class EmptyView;
class ErrorView;
class FolderRow;
class LoadingView;
} // namespace logs

class ActionLogTable : public QWidget {
    Q_OBJECT
public:
    ActionLogTable(LogsProvider& logs, WebAuthenticationProvider& web, QWidget* parent = nullptr);
    ~ActionLogTable() override;

    // The entries in the order shown (tests and the gallery read it).
    std::vector<ActionLog> shownLogs() const;
    QVTable* table() const { return table_; }

private:
    struct Row;

    QCoro::Task<> loadLogs();
    QCoro::Task<> loadLogPath();
    void sortLogs();
    void onSort(SortColumn column);
    void resetSort();
    void showLogDetails(int index);
    void changeLogDirectory();
    QCoro::Task<> saveLogDirectory(QString folder);
    void exportLogs();
    QString cellText(int index, int column) const;
    QList<QWidget*> makeRow(int index);
    void update(Row& row, int index);
    void refresh();
    std::optional<QString> webUser() const;

    LogsProvider& logs_;
    WebAuthenticationProvider& web_;

    std::vector<ActionLog> allLogs_;
    std::vector<int> sortedLogs_; // positions into allLogs_
    // The table's keys of sortedLogs_; those of a new load made with its sort.
    QStringList keys_;
    std::optional<QVTableKeys> loadedKeys_;
    bool isLoading_ = true;
    std::optional<QString> loadError_;
    QString logPath_;
    SortColumn sortColumn_ = SortColumn::timestamp;
    bool sortAscending_ = false;

    logs::FolderRow* folder_;
    QVChip* sortChip_;
    QLabel* total_;
    QLabel* errors_;
    QLabel* warnings_;
    QWidget* totalsRule_;
    QVIconButton* export_;
    QVIconButton* reload_;
    QStackedWidget* body_;
    logs::LoadingView* loadingView_;
    logs::ErrorView* errorView_;
    logs::EmptyView* emptyView_;
    QWidget* tablePage_;
    QVTable* table_;
    std::vector<QWidget*> headers_;
    // The rows in view, by position in allLogs_.
    std::map<int, Row> rows_;
    bool freshList_ = false;
    // A long log's first sort takes longer than a turn of the event loop; a later load's sort
    // replaces an earlier one's.
    int sorts_ = 0;
    // Last, so that it goes first: a sort under way ends before the rest goes.
    qv::WorkQueue work_;
};
