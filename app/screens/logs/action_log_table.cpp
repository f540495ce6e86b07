/*
 * Shows the action log as a sortable table under a bar with the folder, the sort, totals, export
 * and reload. loadLogs fetches the entries into allLogs_ and has their order worked out off the
 * main thread; sortedLogs_ and keys_ hold that order as positions in allLogs_, so they must change
 * together with it. Methods change the state first and then call refresh(), which writes it to the
 * widgets and hands the keys to the table. The table calls back with a key to get a cell's text or
 * a row's widgets. The coroutines check a QPointer after a wait before they touch members again.
 */
#include "app/screens/logs/action_log_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/qv_chip.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/logs_provider.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/logs/action_log_detail_dialog.h"
#include "app/screens/logs/log_folder_dialog.h"
#include "app/screens/logs/log_view_parts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"
#include "shared/link_lost_error.h"
#include "shared/run_ranges.h"

using namespace qv::theme;

namespace {

constexpr int kSortableColumns = 5;

// A new load's order and the table's keys in it, made off the main thread.
struct Sorted {
    std::vector<int> order;
    QVTableKeys keys;
};

struct ChipStyle {
    char16_t icon;
    QRgb color;
};

// An action without a case leaves the switch and gets the grey info mark, so it still has a chip.
ChipStyle chipStyle(LogAction action) {
    switch (action) {
    case LogAction::routeCreated:
        return {MaterialIcon::addCircle, logs::kGreen};
    case LogAction::routeDeleted:
        return {MaterialIcon::deleteIcon, logs::kRed};
    case LogAction::routeEdited:
        return {MaterialIcon::edit, logs::kPrimary};
    case LogAction::routeStarted:
        return {MaterialIcon::playArrow, logs::kTeal};
    case LogAction::routeConnected:
        return {MaterialIcon::link, logs::kTeal};
    case LogAction::routeStopped:
        return {MaterialIcon::stop, kGrey};
    case LogAction::routeFailed:
        return {MaterialIcon::error, logs::kRed};
    case LogAction::routeReconnecting:
    case LogAction::routeRefreshing:
        return {MaterialIcon::sync, logs::kOrange};
    }
    return {MaterialIcon::info, kGrey};
}

// The cast is unchecked, so the first kSortableColumns columns must stand in the order of the
// SortColumn values. refresh() relies on the same match when it passes int(sortColumn_) to the
// table.
SortColumn sortColumnAt(int column) {
    return static_cast<SortColumn>(column);
}

// A text that does not fit ends with an ellipsis; its tooltip and its name say it whole.
QVElidedLabel* cellLabel(QWidget* parent, const QString& text, int lines = 1, int px = 12,
                         int weight = 400, QRgb color = kNavy) {
    // The parent may be null for a label that is itself a cell, since the table takes it over from
    // makeRow.
    auto* l = new QVElidedLabel(text, lines, parent);
    l->setFont(manrope(px, weight));
    qv::setTextColor(l, QColor(color));
    l->setToolTip(text);
    return l;
}

QString orDash(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString impactedText(const ActionLog& log) {
    // Missing features count as an empty list and give an empty text; "a" and "b" give "a, b".
    return log.impactedFeatures.value_or(QStringList()).join(QStringLiteral(", "));
}

// A row's key is its entry's position in the loaded list; a long list's are written on several
// cores.
QStringList keysOf(const std::vector<int>& order) {
    QStringList keys(qsizetype(order.size()));
    // data() detaches the list once, before the ranges start. The workers then write through the
    // raw pointer, each to its own elements, so the list needs no lock but must not be resized
    // meanwhile. An order of 4, 0, 2 gives the keys "4", "0", "2".
    QString* out = keys.data();
    qv::runRanges(qv::rangesFor(order.size()), order.size(),
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t r = begin; r < end; ++r)
                          out[r] = QString::number(order[r]);
                  });
    return keys;
}

QString routeIdText(const ActionLog& log) {
    return QStringLiteral("ID: ") + log.route.id;
}

// A sortable heading: bold text and a 16-pixel mark after a 4-pixel gap.
class SortHeading : public QWidget {
public:
    explicit SortHeading(QWidget* parent = nullptr)
        : QWidget(parent),
          text_(qv::styledLabel(manropeStyle(12, 700, kNavy), this, qv::Wrap::none)),
          mark_(new QVIcon(MaterialIcon::unfoldMore, 16, QColor(kGrey), this)) {
        // Clicks pass through to the widget underneath, so the table's header receives them and
        // can sort.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(text_);
        row->addWidget(mark_);
        row->addStretch(1);
    }
    // The direction matters only for the sorted column; the others show the neutral mark in grey
    // whatever it is.
    void set(const QString& text, bool sorted, bool ascending) {
        text_->setText(text);
        const QColor c(sorted ? logs::kPrimary : kNavy);
        qv::setTextColor(text_, c);
        mark_->setGlyph(!sorted     ? MaterialIcon::unfoldMore
                        : ascending ? MaterialIcon::arrowUpward
                                    : MaterialIcon::arrowDownward);
        mark_->setColor(sorted ? c : QColor(kGrey));
    }

private:
    QLabel* text_;
    QVIcon* mark_;
};

} // namespace

// The widgets of an entry's row while it is in view; the table owns them.
struct ActionLogTable::Row {
    // Just the two cells that update() writes to again are kept here; makeRow sets the others
    // once.
    QVElidedLabel* user = nullptr;
    QVIconButton* details = nullptr;
};

ActionLogTable::ActionLogTable(LogsProvider& logs, WebAuthenticationProvider& web, QWidget* parent)
    : QWidget(parent), logs_(logs), web_(web) {
    setObjectName(QStringLiteral("actionLogsScreen"));
    auto* bar = new logs::Toolbar(this);
    folder_ = new logs::FolderRow([this] { changeLogDirectory(); }, bar);
    QVChipParams chip;
    chip.color = QColor(kNavy);
    chip.background = QColor(0xFFE8EAF0);
    chip.border = Qt::transparent;
    chip.radius = 8;
    chip.fontPx = 12;
    chip.weight = 400;
    chip.iconSize = 14;
    chip.padding = QMargins(10, 4, 6, 4);
    chip.onDelete = [this] { resetSort(); };
    sortChip_ = new QVChip(chip, bar);
    sortChip_->setObjectName(QStringLiteral("sortChip"));
    sortChip_->deleteButton()->setObjectName(QStringLiteral("sortChipReset"));
    QHBoxLayout* barRow = logs::barRow(bar, folder_);
    barRow->addWidget(sortChip_);
    // The order of these three entries fixes the indexes read from end.totals below: 0 is the
    // total, 1 the errors, 2 the warnings.
    const logs::BarEnd end = logs::addBarEnd(
        bar, barRow,
        {{"actionLogTotal", 700, kNavy},
         {"actionLogErrors", 600, logs::kRed},
         {"actionLogWarnings", 600, logs::kOrange}},
        "exportLogsButton", [this] { exportLogs(); }, "refreshLogsButton",
        [this] { qv::spawn(loadLogs(), QStringLiteral("action log load")); });
    total_ = end.totals[0];
    errors_ = end.totals[1];
    warnings_ = end.totals[2];
    totalsRule_ = end.rule;
    export_ = end.exportButton;
    reload_ = end.reload;

    // The fixed columns add up to 960 pixels; the last column is flexible and takes what the
    // others leave.
    QMap<int, QVColumnWidth> widths{{0, QVColumnWidth::fixed(140)}, {1, QVColumnWidth::intrinsic()},
                                    {2, QVColumnWidth::fixed(150)}, {3, QVColumnWidth::fixed(100)},
                                    {4, QVColumnWidth::fixed(100)}, {5, QVColumnWidth::fixed(120)},
                                    {6, QVColumnWidth::fixed(150)}, {7, QVColumnWidth::fixed(200)},
                                    {8, QVColumnWidth::flex(1)}};
    QList<QWidget*> headings;
    // Columns 0 to 4 get a SortHeading and 5 to 8 a plain label. refresh() casts them back by the
    // same test on the index, so both loops must agree.
    for (int c = 0; c < 9; ++c) {
        QWidget* h = c < kSortableColumns
                         ? static_cast<QWidget*>(new SortHeading())
                         : qv::styledLabel(manropeStyle(12, 700, kNavy), nullptr, qv::Wrap::none);
        headers_.push_back(h);
        headings.append(h);
    }
    const logs::Body body = logs::makeBody(
        this, [this] { qv::spawn(loadLogs(), QStringLiteral("action log load")); }, headings,
        widths,
        [this](int column) {
            // The check repeats the test for sortable columns given below, so that a higher number
            // never reaches the cast in sortColumnAt.
            if (column < kSortableColumns)
                onSort(sortColumnAt(column));
        },
        [](int column) { return column < kSortableColumns; });
    body_ = body.stack;
    loadingView_ = body.loading;
    errorView_ = body.error;
    emptyView_ = body.empty;
    tablePage_ = body.tablePage;
    table_ = body.table;
    table_->setObjectName(QStringLiteral("actionLogTable"));
    QVTableRows source;
    source.text = [this](const QString& key, int column) { return cellText(key.toInt(), column); };
    source.make = [this](const QString& key) { return makeRow(key.toInt()); };
    // Forgetting the row here keeps refresh() from writing through pointers to cells the table has
    // dropped.
    source.dropped = [this](const QString& key) { rows_.erase(key.toInt()); };
    table_->setRowSource(std::move(source));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addWidget(body_, 1);

    // A change of the web user or of the language redraws from the state already held, without a
    // new load.
    auto* watch = new qv::RefreshOnChange(this, [this] { refresh(); });
    watch->watch(web_);
    watch->watchLocale();
    refresh();
    // Both start at once and run side by side.
    qv::spawn(loadLogs(), QStringLiteral("action log load"));
    qv::spawn(loadLogPath(), QStringLiteral("action log folder"));
}

// Defined in this file because destroying rows_ needs the complete Row type.
ActionLogTable::~ActionLogTable() = default;

// Copies the entries in display order: with sortedLogs_ at 2, 0, 1 the result starts with
// allLogs_[2].
std::vector<ActionLog> ActionLogTable::shownLogs() const {
    std::vector<ActionLog> out;
    for (int i : sortedLogs_)
        out.push_back(allLogs_[static_cast<std::size_t>(i)]);
    return out;
}

std::optional<QString> ActionLogTable::webUser() const {
    return web_.username();
}

// Older entries stay in allLogs_ while the load runs and also when it fails; refresh() merely puts
// the loading or the error page in front of them.
QCoro::Task<> ActionLogTable::loadLogs() {
    const QPointer<ActionLogTable> self(this);
    isLoading_ = true;
    loadError_.reset();
    refresh();
    std::optional<std::vector<ActionLog>> loaded;
    QString failure;
    try {
        loaded = co_await logs_.getActionLogs();
    } catch (...) {
        // A reply that does not decode (an unknown action) fails the whole load, too.
        failure = qv::describe(std::current_exception());
    }
    // The widget may have been destroyed during the wait. Then self is null, and no member may be
    // touched.
    if (!self)
        co_return;
    // Outside the branch: g++ 12 mishandles a branch's locals and temporaries across a
    // suspension.
    std::shared_ptr<std::vector<ActionLog>> logs;
    std::shared_ptr<Sorted> made;
    std::function<void()> job;
    // The sort and the user are copied here because the job runs on another thread and must not
    // read members. Comparing the copies afterwards tells whether the order made still fits.
    const SortColumn column = sortColumn_;
    const bool ascending = sortAscending_;
    const std::optional<QString> user = webUser();
    int sort = 0;
    if (loaded) {
        logs = std::make_shared<std::vector<ActionLog>>(std::move(*loaded));
        made = std::make_shared<Sorted>();
        // Numbers the loads that reach this step, so the latest one wins. If load 4 takes its
        // number while load 3 is still sorting, load 3 finds sort != sorts_ and leaves without
        // storing anything; load 4 goes on to clear isLoading_.
        sort = ++sorts_;
        // The job shares ownership of the list and the result and does not capture this, so its
        // data lives on even if the widget goes away while it runs.
        job = [logs, made, column, ascending, user] {
            made->order = action_log::sortedOrder(*logs, column, ascending, user);
            made->keys = QVTableKeys(keysOf(made->order));
        };
        co_await work_.run(std::move(job));
        if (!self || sort != sorts_)
            co_return;
        // The job is over, so the list can be moved out of it. From here to refresh() there is no
        // further wait, so nobody sees the new list with the old order.
        allLogs_ = std::move(*logs);
        // A new load is a new list: its rows are made anew.
        freshList_ = true;
        if (column == sortColumn_ && ascending == sortAscending_ && user == webUser()) {
            sortedLogs_ = std::move(made->order);
            // Taken before the next line moves made->keys away.
            keys_ = made->keys.keys();
            loadedKeys_ = std::move(made->keys);
        } else {
            // The sort changed meanwhile.
            sortLogs();
        }
    } else {
        // refresh() asks whether loadError_ holds a value, not what it says, so even an empty
        // description leads to the error page.
        loadError_ = failure;
    }
    isLoading_ = false;
    refresh();
}

// Runs independently of loadLogs: a failure here leaves the entries and the shown folder alone.
QCoro::Task<> ActionLogTable::loadLogPath() {
    const QPointer<ActionLogTable> self(this);
    QString path;
    bool ok = false;
    try {
        path = co_await logs_.getActionLogFilePath();
        ok = true;
    } catch (const LinkLostError&) {
        // A lost link is passed on to whoever runs the task, whereas other failures end here
        // without a message.
        throw;
    } catch (...) {
        // The folder stays as it was.
    }
    if (!self || !ok)
        co_return;
    logPath_ = path;
    refresh();
}

// Sorts the entries at once on the calling thread. Keys prepared by a load belong to the order
// before this one, so they are dropped and refresh() uses keys_.
void ActionLogTable::sortLogs() {
    sortedLogs_ = action_log::sortedOrder(allLogs_, sortColumn_, sortAscending_, webUser());
    keys_ = keysOf(sortedLogs_);
    loadedKeys_.reset();
}

// A click on the current column turns the direction round; another column starts in the direction
// that startsAscending gives for it.
void ActionLogTable::onSort(SortColumn column) {
    if (column == sortColumn_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortColumn_ = column;
        sortAscending_ = action_log::startsAscending(column);
    }
    sortLogs();
    refresh();
}

// Goes back to the newest entries first, that is, to the timestamp in descending order.
void ActionLogTable::resetSort() {
    sortColumn_ = SortColumn::timestamp;
    sortAscending_ = false;
    sortLogs();
    refresh();
}

// Gives a cell's content as plain text without making widgets. The columns and their wording have
// to match what makeRow shows.
QString ActionLogTable::cellText(int index, int column) const {
    if (index < 0 || std::size_t(index) >= allLogs_.size())
        return {};
    const ActionLog& log = allLogs_[std::size_t(index)];
    switch (column) {
    case 0:
        return action_log::formatTimestamp(log.timestamp);
    case 1:
        return action_log::actionLabel(log.action);
    case 2:
        // A route named "web" with the id "7" gives "web ID: 7", the two lines of the cell joined
        // by a space.
        return log.route.name + QLatin1Char(' ') + routeIdText(log);
    case 3:
        return action_log::modeLabel(log.connectionMode);
    case 4:
        return action_log::formatUser(log.user, webUser());
    case 5:
        return orDash(log.route.dataSource);
    case 6:
        return orDash(log.route.dataSourceFilter);
    case 7: {
        const QString summary = action_log::changesSummary(log);
        // A summary of "-" stands alone, here and in makeRow; any other is followed by the
        // impacted features.
        return summary == QLatin1String("-") ? summary
                                             : summary + QLatin1Char(' ') + impactedText(log);
    }
    default:
        return {};
    }
}

QList<QWidget*> ActionLogTable::makeRow(int index) {
    if (index < 0 || std::size_t(index) >= allLogs_.size())
        return {};
    const ActionLog& log = allLogs_[std::size_t(index)];
    // Creates the record for this position; it stays until the table reports the row as dropped.
    Row& r = rows_[index];
    QLabel* time = qv::styledLabel(manropeStyle(12, 400, kNavy), nullptr, qv::Wrap::none);
    time->setText(action_log::formatTimestamp(log.timestamp));
    const ChipStyle style = chipStyle(log.action);
    auto* chip = new QVChip(
        QVChip::tinted(QColor(style.color), style.icon, action_log::actionLabel(log.action)));
    auto* route = new QWidget();
    auto* routeCol = new QVBoxLayout(route);
    routeCol->setContentsMargins(0, 0, 0, 0);
    routeCol->setSpacing(2);
    routeCol->addWidget(cellLabel(route, log.route.name, 1, 13, 700));
    routeCol->addWidget(cellLabel(route, routeIdText(log), 1, 11, 400, kGrey));
    QVElidedLabel* mode = cellLabel(nullptr, action_log::modeLabel(log.connectionMode));
    // Starts empty and is filled by update() at the end, so new and existing rows get the user's
    // text in the same way.
    r.user = cellLabel(nullptr, QString());
    QVElidedLabel* source = cellLabel(nullptr, orDash(log.route.dataSource));
    QVElidedLabel* filter = cellLabel(nullptr, orDash(log.route.dataSourceFilter), 2);
    const QString summary = action_log::changesSummary(log);
    QWidget* changes = nullptr;
    if (summary == QLatin1String("-")) {
        changes = cellLabel(nullptr, summary);
    } else {
        changes = new QWidget();
        auto* changeCol = new QVBoxLayout(changes);
        changeCol->setContentsMargins(0, 0, 0, 0);
        changeCol->setSpacing(2);
        changeCol->addWidget(cellLabel(changes, summary, 1, 11, 700, logs::kPrimary));
        changeCol->addWidget(cellLabel(changes, impactedText(log), 2, 10, 400, kGrey));
    }
    // The lambda keeps the position, not the entry, and looks it up in allLogs_ when the button is
    // clicked.
    r.details = new QVIconButton(
        MaterialIcon::info, 20, QColor(logs::kPrimary), [this, index] { showLogDetails(index); },
        nullptr, 32);
    r.details->setObjectName(QStringLiteral("log-%1-details").arg(index));
    // The order must match the headings and the column numbers in cellText.
    const QList<QWidget*> cells{time,   chip,   route,   mode,     r.user,
                                source, filter, changes, r.details};
    // Stops one short of the end: of the nine cells, 0 to 7 get the minimum height and the button
    // is left out.
    for (qsizetype c = 0; c + 1 < cells.size(); ++c)
        cells[c]->setMinimumHeight(32);
    update(r, index);
    return cells;
}

// Brings the parts of a row up to date that can change without a new load: the user's text depends
// on the signed-in web user, the tooltip on the language.
void ActionLogTable::update(Row& r, int index) {
    if (index < 0 || std::size_t(index) >= allLogs_.size())
        return;
    const QString user = action_log::formatUser(allLogs_[std::size_t(index)].user, webUser());
    // Setting a text can trigger a new layout, so an unchanged one is left alone.
    if (r.user->text() != user) {
        r.user->setText(user);
        r.user->setToolTip(user);
    }
    r.details->setToolTip(t().audit_log.view_full_details());
}

void ActionLogTable::showLogDetails(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= allLogs_.size())
        return;
    showActionLogDetails(this, allLogs_[static_cast<std::size_t>(index)]);
}

void ActionLogTable::changeLogDirectory() {
    // The callback may run after the table is gone, hence the QPointer. It reads logPath_ when the
    // answer comes, so a folder loaded while the dialog was open is taken into account.
    showLogFolderDialog(this, logPath_, [self = QPointer<ActionLogTable>(this)](QString typed) {
        if (!self)
            return;
        if (const std::optional<QString> folder = logs::folderToSend(self, typed, self->logPath_))
            qv::spawn(self->saveLogDirectory(*folder), QStringLiteral("action log folder change"));
    });
}

// The folder is taken by value because the coroutine outlives the call; a reference would point to
// the caller's string, which is gone after the first wait.
QCoro::Task<> ActionLogTable::saveLogDirectory(QString folder) {
    const QPointer<ActionLogTable> self(this);
    QString failure;
    bool ok = false;
    try {
        co_await logs_.setActionLogFilePath(folder);
        ok = true;
    } catch (const LinkLostError&) {
        // Leaves without a notice of its own; the other failures are shown to the user below.
        throw;
    } catch (...) {
        failure = qv::describe(std::current_exception());
    }
    if (!self)
        co_return;
    const auto& a = t().audit_log;
    if (!ok) {
        logs::showLogNotice(this, a.failed_to_update() + QStringLiteral(": ") + failure, false);
        co_return;
    }
    // The shown folder changes only once the new one has been accepted; after a failure the old
    // one stays.
    logPath_ = folder;
    refresh();
    logs::showLogNotice(this, a.log_path_updated_to() + QStringLiteral(": ") + folder, true);
    // Comes last because the table may be destroyed during this wait, and nothing after it touches
    // a member.
    co_await loadLogs();
}

void ActionLogTable::exportLogs() {
    if (allLogs_.empty())
        return;
    // Exports the loaded list in its own order, not in the order shown. The document is complete
    // before the task starts, so a reload during the export does not alter it.
    qv::shell_ports::ExportDocument doc{action_log::exportFileName(qv::scheduler().now().date()),
                                        action_log::exportDocument(allLogs_)};
    qv::spawn(logs::deliverExport(QPointer<QWidget>(this), std::move(doc)),
              QStringLiteral("action log export"));
}

// Writes the whole state to the widgets and can be called at any time on the main thread. Callers
// set the members first, since nothing here works out the order again.
void ActionLogTable::refresh() {
    const auto& a = t().audit_log;
    folder_->setFolder(logPath_);
    sortChip_->setText(a.sorted_by() + QLatin1Char(' '), action_log::sortColumnLabel(sortColumn_));
    QVChipParams chip = sortChip_->params();
    chip.trailingIcon = sortAscending_ ? MaterialIcon::arrowUpward : MaterialIcon::arrowDownward;
    sortChip_->apply(chip);

    const bool showTotals = !isLoading_ && !sortedLogs_.empty();
    // Counted over the loaded entries even while the labels are hidden, so the texts are ready
    // when they appear.
    const action_log::Totals totals = action_log::totals(allLogs_);
    total_->setText(a.total() + QStringLiteral(": ") + QString::number(totals.total));
    errors_->setText(a.errors() + QStringLiteral(": ") + QString::number(totals.errors));
    warnings_->setText(a.warnings() + QStringLiteral(": ") + QString::number(totals.warnings));
    for (QWidget* w : {static_cast<QWidget*>(total_), static_cast<QWidget*>(errors_),
                       static_cast<QWidget*>(warnings_), totalsRule_})
        qv::setShown(w, showTotals);
    export_->setEnabled(!isLoading_ && !allLogs_.empty());
    reload_->setToolTip(a.refresh());

    errorView_->setTexts(a.error_loading_logs(), loadError_.value_or(QString()),
                         a.the_audit_log_file_appears_to_be_corrupted_please_check(), a.retry());
    emptyView_->setTexts(a.no_logs_found(), QString());
    // The first match wins: loading comes before an error, and an error before an empty list. A
    // reload therefore hides the old table, and a failed one shows the error even though old
    // entries remain.
    QWidget* page = isLoading_            ? static_cast<QWidget*>(loadingView_)
                    : loadError_          ? static_cast<QWidget*>(errorView_)
                    : sortedLogs_.empty() ? static_cast<QWidget*>(emptyView_)
                                          : tablePage_;
    body_->setCurrentWidget(page);

    // Headings and the user cells follow the language and the signed-in web user.
    const QString headings[] = {a.timestamp(), a.action(),  a.route_service_name(),
                                a.mode(),      a.user(),    a.data_source(),
                                a.filter(),    a.changes(), a.details()};
    for (int c = 0; c < 9; ++c) {
        if (c < kSortableColumns)
            static_cast<SortHeading*>(headers_[static_cast<std::size_t>(c)])
                ->set(headings[c], sortColumnAt(c) == sortColumn_, sortAscending_);
        else
            static_cast<QLabel*>(headers_[static_cast<std::size_t>(c)])->setText(headings[c]);
    }
    table_->setHeaders(QStringList(std::begin(headings), std::end(headings)));
    // Tells the table which heading is sorted and in which direction; the sorting itself is done
    // in this class.
    table_->showOwnerSort(int(sortColumn_), sortAscending_);
    // After a load the same key can mean another entry: "0" is then the first entry of the new
    // list. Rows kept by key would show old content, so the table is reset. A mere change of order
    // keeps the meaning of the keys, and setKeys is enough.
    if (freshList_) {
        freshList_ = false;
        // Prepared keys are there only if the sort stayed the same during the load; otherwise
        // sortLogs() has cleared them and left the list in keys_.
        if (loadedKeys_)
            table_->resetKeys(*loadedKeys_);
        else
            table_->resetKeys(keys_);
        loadedKeys_.reset();
    } else {
        table_->setKeys(keys_);
    }
    // Runs after the keys are handed over, so that rows the table dropped on that occasion are
    // already gone from rows_.
    for (auto& [index, row] : rows_)
        update(row, index);
    table_->rowsUpdated();
}
