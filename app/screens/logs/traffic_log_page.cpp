/*
 * Loads the traffic log of the chosen period, groups it by route UUID in a background job and
 * shows the groups in a table that makes its row widgets on demand. A finished job replaces the
 * log, the groups, their index and the table's keys together, because the table asks by UUID and
 * the index holds positions in the groups. A counter drops a grouping that a newer one has
 * overtaken. One refresh writes the fields into the widgets, after a load as well as on a change
 * of language, and also brings the rows in view up to date.
 */
#include "app/screens/logs/traffic_log_page.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/qv_chip.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/logs_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/logs/date_range_dialog.h"
#include "app/screens/logs/log_folder_dialog.h"
#include "app/screens/logs/log_view_parts.h"
#include "app/screens/logs/traffic_log_detail_dialog.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"
#include "shared/link_lost_error.h"
#include "shared/run_ranges.h"

using namespace qv::theme;

namespace {

// The headings, the cells from makeRow() and the cases of cellText() share one column order, from
// 0 for the route id to 8 for the details button. A new column has to be added to all of them and
// to the widths below.
constexpr int kColumns = 9;
// The widths of all but the last column, which takes the rest.
constexpr int kColumnPx[kColumns - 1] = {100, 120, 160, 80, 100, 100, 100, 200};
// What a table cell keeps free around its content, both sides together.
constexpr int kHeadingPadding = 18;
// From this many routes the page's index and the table's keys are made on two cores.
constexpr std::size_t kSideBySideFrom = 5000;

// The starting widths: columns 0 to 7 take 960 px together and column 8 flexes. refresh() replaces
// the fixed ones when a heading needs more room.
QMap<int, QVColumnWidth> columnWidths() {
    QMap<int, QVColumnWidth> widths;
    for (int c = 0; c + 1 < kColumns; ++c)
        widths[c] = QVColumnWidth::fixed(kColumnPx[c]);
    widths[kColumns - 1] = QVColumnWidth::flex(1);
    return widths;
}

// Sets both references for the caller: the holder is the cell handed to the table, and the label
// inside it is what later updates write to. The holder has no parent until the table gets it.
QWidget* iconAndText(QWidget*& holder, char16_t glyph, QRgb color, QLabel*& text) {
    holder = new QWidget();
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new QVIcon(glyph, 14, QColor(color), holder));
    text = qv::styledLabel(manropeStyle(12, 700, color), holder, qv::Wrap::none);
    row->addWidget(text);
    row->addStretch(1);
    return holder;
}

} // namespace

// The widgets of a route's row while it is in view; the table owns them.
struct TrafficLogPage::Row {
    // makeRow() fills these pointers in one go, and update() uses them without a check, so a
    // record must not stay in the map without its widgets.
    QLabel* id = nullptr;
    QLabel* ip = nullptr;
    QWidget* range = nullptr;
    QLabel* start = nullptr;
    QLabel* end = nullptr;
    QLabel* duration = nullptr;
    QWidget* down = nullptr;
    QLabel* downText = nullptr;
    QWidget* up = nullptr;
    QLabel* upText = nullptr;
    QLabel* total = nullptr;
    QWidget* services = nullptr;
    QLabel* count = nullptr;
    QVElidedLabel* names = nullptr;
    QLabel* more = nullptr;
    QVIconButton* details = nullptr;
};

// Builds the page, shows it once with no data and then starts the two loads.
TrafficLogPage::TrafficLogPage(LogsProvider& logs, QWidget* parent) : QWidget(parent), logs_(logs) {
    setObjectName(QStringLiteral("trafficLogsScreen"));
    auto* bar = new logs::Toolbar(this);
    folder_ = new logs::FolderRow([this] { changeLogFolder(); }, bar);
    period_ = new QComboBox(bar);
    period_->setObjectName(QStringLiteral("periodBox"));
    // The items get no text yet, as refresh() writes it in the current language. Each carries its
    // period as data, so lookups go by value and do not depend on the order of the list.
    for (TimePeriod p : traffic_log::kPeriods)
        period_->addItem(QString(), static_cast<int>(p));
    period_->setFont(manrope(12, 700));
    period_->setView(new QListView(period_));
    period_->setMaxVisibleItems(7);
    period_->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid %1;"
                       " border-radius: 4px; padding: 4px 8px; color: %2; }"
                       "QComboBox QAbstractItemView { background: white;"
                       " color: %2; selection-background-color: %3; }")
            .arg(QColor(logs::kRuleColor).name(), QColor(kNavy).name(), QColor(0xFFE3F2FD).name()));
    // This signal comes only from the user's choice, not from setCurrentIndex(). That matters
    // because refresh() sets the index and would otherwise start loads itself. It also comes when
    // the current item is picked again, so the custom dates can be reopened.
    connect(period_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            choosePeriod(static_cast<TimePeriod>(period_->itemData(index).toInt()));
    });
    QVChipParams chip = QVChip::tinted(QColor(logs::kPrimary), MaterialIcon::calendarToday, {});
    chip.fontPx = 12;
    chip.weight = 600;
    chip.iconSize = 14;
    chip.radius = 8;
    chip.padding = QMargins(8, 4, 10, 4);
    rangeChip_ = new QVChip(chip, bar);
    rangeChip_->setObjectName(QStringLiteral("customRangeChip"));
    QHBoxLayout* barRow = logs::barRow(bar, folder_);
    barRow->addWidget(new QVIcon(MaterialIcon::timeline, 18, QColor(kGrey), bar));
    barRow->addWidget(period_);
    barRow->addWidget(rangeChip_);
    // The order of the three totals is the order in which they are read back below: routes,
    // download, upload.
    const logs::BarEnd end = logs::addBarEnd(
        bar, barRow,
        {{"trafficTotalRoutes", 700, kNavy},
         {"trafficTotalDownload", 600, logs::kPrimary},
         {"trafficTotalUpload", 600, logs::kGreen}},
        "exportTrafficButton", [this] { exportLogs(); }, "refreshTrafficButton",
        [this] { qv::spawn(loadLogs(), QStringLiteral("traffic log load")); });
    routes_ = end.totals[0];
    download_ = end.totals[1];
    upload_ = end.totals[2];
    totalsRule_ = end.rule;
    export_ = end.exportButton;
    reload_ = end.reload;

    QMap<int, QVColumnWidth> widths = columnWidths();
    QList<QWidget*> headings;
    // The same labels go to the table and stay in headers_, where refresh() sets their texts and
    // measures them.
    for (int c = 0; c < kColumns; ++c) {
        QLabel* h = qv::styledLabel(manropeStyle(12, 700, kNavy), nullptr, qv::Wrap::none);
        headers_.push_back(h);
        headings.append(h);
    }
    // A plain table: the rows keep the route order.
    const logs::Body body = logs::makeBody(
        this, [this] { qv::spawn(loadLogs(), QStringLiteral("traffic log load")); }, headings,
        widths, [](int) {}, [](int) { return false; });
    body_ = body.stack;
    loadingView_ = body.loading;
    errorView_ = body.error;
    emptyView_ = body.empty;
    tablePage_ = body.tablePage;
    table_ = body.table;
    table_->setObjectName(QStringLiteral("trafficLogTable"));
    // The table knows a route only by its UUID. Texts are answered from the data without any
    // widget, while make fills a record in rows_. The record must go when the table drops the row:
    // its pointers would dangle, and refresh() writes through every record left.
    QVTableRows source;
    source.text = [this](const QString& uuid, int column) { return cellText(uuid, column); };
    source.make = [this](const QString& uuid) { return makeRow(uuid); };
    source.dropped = [this](const QString& uuid) { rows_.erase(uuid); };
    table_->setRowSource(std::move(source));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addWidget(body_, 1);

    auto* watch = new qv::RefreshOnChange(this, [this] { refresh(); });
    watch->watchLocale();
    refresh();
    // Two separate tasks, so a folder that cannot be read does not keep the log from loading.
    qv::spawn(loadLogFolderQuietly(), QStringLiteral("traffic log folder"));
    qv::spawn(loadLogs(), QStringLiteral("traffic log load"));
}

// Defined here because destroying the rows needs the full definition of Row, which stands in this
// file.
TrafficLogPage::~TrafficLogPage() = default;

// Shows the loading page, waits for the log, has it grouped and takes the result over. The reload
// button, a retry, a new period and a new folder can each start one, so two may be under way at
// once. The page can also be gone after either wait, hence the checks of the weak pointer.
QCoro::Task<> TrafficLogPage::loadLogs() {
    const QPointer<TrafficLogPage> self(this);
    isLoading_ = true;
    errorText_.reset();
    refresh();
    // Locals, not a structured binding: g++ 12 mishandles those across a suspension.
    const std::pair<std::int64_t, std::int64_t> range = traffic_log::getTimeRange(
        qv::scheduler().now(), selectedPeriod_, customStartDate_, customEndDate_);
    const std::int64_t from = range.first;
    const std::int64_t to = range.second;
    // The outcome waits in locals: neither the result nor the error text may reach the page before
    // it is known to exist.
    std::optional<TrafficLog> loaded;
    QString failure;
    try {
        loaded = co_await logs_.getTrafficLogs(from, to);
    } catch (...) {
        failure = qv::describe(std::current_exception());
    }
    if (!self)
        co_return;
    // Outside the branch: g++ 12 mishandles a branch's locals and temporaries across a
    // suspension.
    std::shared_ptr<TrafficLog> log;
    std::shared_ptr<Grouped> made;
    std::function<void()> job;
    int grouping = 0;
    if (loaded) {
        // The job and this coroutine share the log and the result, so both stay alive for as long
        // as either needs them, even if the page goes. A std::function must be copyable, which
        // rules out a unique pointer in the capture.
        log = std::make_shared<TrafficLog>(std::move(*loaded));
        made = std::make_shared<Grouped>();
        // The number is taken before the wait and compared after it. A load numbered 4 that ends
        // after another has taken 5 returns without a change, and the loading state is left to the
        // newer one.
        grouping = ++groupings_;
        job = [log, made] { *made = grouped(*log); };
        co_await work_.run(std::move(job));
        if (!self || grouping != groupings_)
            co_return;
        trafficLog_ = std::move(*log); // a failed load keeps the log loaded before
        // No wait may come between these moves: an index beside groups of another load would point
        // at the wrong route or past the end.
        groups_ = std::move(made->groups);
        groupAt_ = std::move(made->groupAt);
        keys_ = std::move(made->keys);
    } else {
        errorText_ = failure;
    }
    isLoading_ = false;
    refresh();
}

// Lets a failure through to its caller: the quiet variant swallows it, while saving a folder
// reports it in the notice bar.
QCoro::Task<> TrafficLogPage::loadLogFolder() {
    const QPointer<TrafficLogPage> self(this);
    QString folder = co_await logs_.getTrafficLogFolder();
    if (!self)
        co_return;
    logFolder_ = folder;
    refresh();
}

// A lost link is passed on to whoever runs the task; other errors end here.
QCoro::Task<> TrafficLogPage::loadLogFolderQuietly() {
    try {
        co_await loadLogFolder();
    } catch (const LinkLostError&) {
        throw;
    } catch (...) {
        // The folder stays empty ("No directory"), without a message.
    }
}

// The refresh comes first so that the box and the range chip match the choice before a dialog or a
// load starts. A custom period loads nothing yet; that waits for the dialog's answer.
void TrafficLogPage::choosePeriod(TimePeriod period) {
    selectedPeriod_ = period;
    refresh();
    if (period == TimePeriod::custom)
        showCustomDatePicker();
    else
        qv::spawn(loadLogs(), QStringLiteral("traffic log load"));
}

void TrafficLogPage::showCustomDatePicker() {
    const QPointer<TrafficLogPage> self(this);
    showCustomDateRangeDialog(this, customStartDate_, customEndDate_,
                              [self](std::optional<DateRange> range) {
                                  if (!self)
                                      return;
                                  // A range leaves the period at custom, as choosePeriod() set it,
                                  // while a cancelled dialog falls back to the last 24 hours.
                                  // Either way the log is loaded again, for the period now in
                                  // force.
                                  if (range) {
                                      self->customStartDate_ = range->first;
                                      self->customEndDate_ = range->second;
                                  } else {
                                      // The dates stay for the next opening.
                                      self->selectedPeriod_ = TimePeriod::last24Hours;
                                  }
                                  self->refresh();
                                  qv::spawn(self->loadLogs(), QStringLiteral("traffic log load"));
                              });
}

// The typed folder is compared with the one known when the dialog answers, not when it was opened.
// No value means there is nothing to send.
void TrafficLogPage::changeLogFolder() {
    showLogFolderDialog(this, logFolder_, [self = QPointer<TrafficLogPage>(this)](QString typed) {
        if (!self)
            return;
        if (const std::optional<QString> folder = logs::folderToSend(self, typed, self->logFolder_))
            qv::spawn(self->saveLogFolder(*folder), QStringLiteral("traffic log folder change"));
    });
}

// The folder is taken by value, so the coroutine still has it for the notice after its waits.
QCoro::Task<> TrafficLogPage::saveLogFolder(QString folder) {
    const QPointer<TrafficLogPage> self(this);
    QString failure;
    bool ok = false;
    try {
        co_await logs_.setTrafficLogFolder(folder);
        // Reads the folder back, so the row shows what the service reports and not what was typed.
        // Success needs both calls; an error in either gives the failure notice. The call also
        // returns normally when the page has gone, so the check below is still needed.
        co_await loadLogFolder();
        ok = true;
    } catch (const LinkLostError&) {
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
    logs::showLogNotice(this, a.log_path_updated_to() + QStringLiteral(": ") + folder, true);
    // The list on screen was loaded before the change of folder, so it is fetched again.
    co_await loadLogs();
}

// Writes out the log's own entries, not the groups of the table. The document is complete before
// the task starts, so a load that finishes while the user picks a file does not alter it.
void TrafficLogPage::exportLogs() {
    if (!trafficLog_ || trafficLog_->routeEntries.empty())
        return;
    qv::shell_ports::ExportDocument doc{traffic_log::exportFileName(qv::scheduler().now().date()),
                                        traffic_log::exportDocument(*trafficLog_)};
    qv::spawn(logs::deliverExport(QPointer<QWidget>(this), std::move(doc)),
              QStringLiteral("traffic log export"));
}

// The button may belong to a route that the latest load no longer has; nothing opens then.
void TrafficLogPage::showDetails(const QString& uuid) {
    if (const GroupedRouteEntry* g = groupOf(uuid))
        showTrafficRouteDetails(this, *g);
}

// The pointer leads into groups_ and is good only until the next load replaces them. Look it up
// again after a wait and do not store it.
const GroupedRouteEntry* TrafficLogPage::groupOf(const QString& uuid) const {
    const auto found = groupAt_.constFind(uuid);
    return found != groupAt_.cend() ? &groups_[*found] : nullptr;
}

// The text form of a row, which needs no widgets. Its formats repeat those of update(), so a
// change to one belongs in the other as well. An unknown route, and the details column, give an
// empty text.
QString TrafficLogPage::cellText(const QString& uuid, int column) const {
    const GroupedRouteEntry* found = groupOf(uuid);
    if (!found)
        return {};
    const GroupedRouteEntry& g = *found;
    switch (column) {
    case 0:
        return QString::number(g.routeId);
    case 1:
        return g.vantrel;
    case 2:
        return traffic_log::formatTimestamp(g.startTime) + QLatin1Char(' ') +
               traffic_log::formatTimestamp(g.endTime);
    case 3:
        return traffic_log::formatDuration(g.endTime - g.startTime);
    case 4:
        return traffic_log::formatBytes(g.totalDownload);
    case 5:
        return traffic_log::formatBytes(g.totalUpload);
    case 6:
        return traffic_log::formatBytes(g.totalDownload + g.totalUpload);
    case 7: {
        const traffic_log::VisitedSummary visited = traffic_log::visitedSummary(g);
        // Empty pieces are left out so that no double blanks appear: a count of "5", names "a, b"
        // and nothing more give "5 a, b". A route without a count starts with "-".
        QStringList parts{visited.count.isEmpty() ? QStringLiteral("-") : visited.count};
        for (const QString& more : {visited.names, visited.more})
            if (!more.isEmpty())
                parts.append(more);
        return parts.join(QLatin1Char(' '));
    }
    default:
        return {};
    }
}

// Makes the widgets of one row and returns them in column order. They are created without a
// parent, as the table takes them over.
QList<QWidget*> TrafficLogPage::makeRow(const QString& uuid) {
    const GroupedRouteEntry* entry = groupOf(uuid);
    if (!entry)
        return {};
    // Comes after the check above, because the access itself creates the record: an unknown UUID
    // would otherwise leave one with null pointers.
    Row& r = rows_[uuid];
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    r.id = qv::styledLabel(manropeStyle(13, 700, kNavy), nullptr, qv::Wrap::none);
    r.ip = qv::styledLabel(manropeStyle(12, 400, kNavy), nullptr, qv::Wrap::none);
    r.ip->setFont(mono);
    r.range = new QWidget();
    auto* rangeCol = new QVBoxLayout(r.range);
    rangeCol->setContentsMargins(0, 0, 0, 0);
    rangeCol->setSpacing(0);
    r.start = qv::styledLabel(manropeStyle(11, 400, kNavy), r.range, qv::Wrap::none);
    r.end = qv::styledLabel(manropeStyle(11, 400, kNavy), r.range, qv::Wrap::none);
    rangeCol->addWidget(r.start);
    rangeCol->addWidget(new QVIcon(MaterialIcon::arrowDownward, 12, QColor(kGrey), r.range));
    rangeCol->addWidget(r.end);
    r.duration = qv::styledLabel(manropeStyle(12, 400, kNavy), nullptr, qv::Wrap::none);
    iconAndText(r.down, MaterialIcon::arrowDownward, logs::kPrimary, r.downText);
    iconAndText(r.up, MaterialIcon::arrowUpward, logs::kGreen, r.upText);
    r.total = qv::styledLabel(manropeStyle(12, 700, kNavy), nullptr, qv::Wrap::none);
    r.services = new QWidget();
    auto* servicesCol = new QVBoxLayout(r.services);
    servicesCol->setContentsMargins(0, 0, 0, 0);
    servicesCol->setSpacing(2);
    r.count = qv::styledLabel(manropeStyle(11, 700, logs::kPurple), r.services, qv::Wrap::none);
    r.names = new QVElidedLabel(QString(), 2, r.services);
    r.names->setFont(manrope(10));
    qv::setTextColor(r.names, QColor(kGrey));
    r.more = qv::styledLabel(manropeStyle(10, 400, kGrey), r.services, qv::Wrap::none);
    QFont italic = r.more->font();
    italic.setItalic(true);
    r.more->setFont(italic);
    servicesCol->addWidget(r.count);
    servicesCol->addWidget(r.names);
    servicesCol->addWidget(r.more);
    // The button remembers the UUID and not the group, whose address changes with the next load.
    r.details = new QVIconButton(
        MaterialIcon::info, 20, QColor(logs::kPrimary), [this, uuid] { showDetails(uuid); },
        nullptr, 32);
    r.details->setObjectName(QStringLiteral("traffic-%1-details").arg(uuid));
    for (QWidget* w : {static_cast<QWidget*>(r.id), static_cast<QWidget*>(r.duration),
                       static_cast<QWidget*>(r.total)})
        w->setMinimumHeight(32);
    // A new row gets its values by the same way as a refreshed one, so the two cannot differ.
    update(r, *entry);
    return {r.id, r.ip, r.range, r.duration, r.down, r.up, r.total, r.services, r.details};
}

// Overwrites every value of a row in place. The same widgets serve a route across loads, so
// nothing may be left over from its earlier figures.
void TrafficLogPage::update(Row& r, const GroupedRouteEntry& g) {
    r.id->setText(QString::number(g.routeId));
    r.ip->setText(g.vantrel);
    r.start->setText(traffic_log::formatTimestamp(g.startTime));
    r.end->setText(traffic_log::formatTimestamp(g.endTime));
    r.duration->setText(traffic_log::formatDuration(g.endTime - g.startTime));
    r.downText->setText(traffic_log::formatBytes(g.totalDownload));
    r.upText->setText(traffic_log::formatBytes(g.totalUpload));
    r.total->setText(traffic_log::formatBytes(g.totalDownload + g.totalUpload));
    const traffic_log::VisitedSummary visited = traffic_log::visitedSummary(g);
    // The colour is set in both branches, since a route can gain or lose its services between two
    // loads and the label would keep the old one.
    if (visited.count.isEmpty()) {
        r.count->setText(QStringLiteral("-"));
        qv::setTextColor(r.count, QColor(kGrey));
    } else {
        r.count->setText(visited.count);
        qv::setTextColor(r.count, QColor(logs::kPurple));
    }
    r.names->setText(visited.names);
    // The label cuts long names, so the tip carries them in full.
    r.names->setToolTip(visited.names);
    // Hidden when empty, so that the cell keeps neither a blank line nor its spacing.
    qv::setShown(r.names, !visited.names.isEmpty());
    r.more->setText(visited.more);
    qv::setShown(r.more, !visited.more.isEmpty());
    r.details->setToolTip(t().audit_log.view_details());
}

// Works on its argument alone and touches no field of the page, because it runs in a job that can
// outlast the page.
TrafficLogPage::Grouped TrafficLogPage::grouped(const TrafficLog& log) {
    Grouped out;
    out.groups = traffic_log::groupRoutesByUuid(&log);
    // The UUIDs in the order of the groups, which thereby becomes the order of the rows.
    QStringList keys;
    keys.reserve(qsizetype(out.groups.size()));
    for (const GroupedRouteEntry& g : out.groups)
        keys.append(g.routeUuid);
    // Two hash tables of every route, each as long to make as the grouping: side by side.
    const auto make = [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t part = begin; part < end; ++part) {
            if (part == 0) {
                out.groupAt.reserve(qsizetype(out.groups.size()));
                for (std::size_t i = 0; i < out.groups.size(); ++i)
                    out.groupAt.insert(out.groups[i].routeUuid, i);
            } else {
                out.keys = QVTableKeys(keys);
            }
        }
    };
    // With 4,999 routes one range does part 0 and then part 1; from 5,000 on there are two ranges
    // with one part each.
    qv::runRanges(out.groups.size() < kSideBySideFrom ? 1 : 2, 2, make);
    return out;
}

// Can run in any state, also before the first load, when there is no log and the groups are empty.
void TrafficLogPage::refresh() {
    const auto& a = t().audit_log;
    folder_->setFolder(logFolder_);
    // The texts are changed in place, so the periods stored with the items survive a change of
    // language.
    for (int i = 0; i < period_->count(); ++i)
        period_->setItemText(
            i, traffic_log::periodLabel(static_cast<TimePeriod>(period_->itemData(i).toInt())));
    period_->setCurrentIndex(period_->findData(static_cast<int>(selectedPeriod_)));
    // Both dates are needed: when custom is chosen for the first time they are still missing, and
    // the chip stays hidden until the dialog gives them.
    const bool showRange =
        selectedPeriod_ == TimePeriod::custom && customStartDate_ && customEndDate_;
    if (showRange)
        rangeChip_->setText(traffic_log::customRangeText(*customStartDate_, *customEndDate_));
    qv::setShown(rangeChip_, showRange);

    const TrafficLog* log = trafficLog_ ? &*trafficLog_ : nullptr;
    // A failed load leaves the earlier log in place, so the totals and the export stay available
    // beside the error page.
    const bool showTotals = !isLoading_ && log;
    // Counts groups, not entries: three entries with two different UUIDs count as 2.
    routes_->setText(a.total_routes() + QStringLiteral(": ") + QString::number(groups_.size()));
    download_->setText(a.download() + QStringLiteral(": ") +
                       traffic_log::formatBytes(traffic_log::totalDownload(log)));
    upload_->setText(a.upload() + QStringLiteral(": ") +
                     traffic_log::formatBytes(traffic_log::totalUpload(log)));
    for (QWidget* w : {static_cast<QWidget*>(routes_), static_cast<QWidget*>(download_),
                       static_cast<QWidget*>(upload_), totalsRule_})
        qv::setShown(w, showTotals);
    export_->setEnabled(!isLoading_ && log && !log->routeEntries.empty());
    reload_->setToolTip(a.refresh());

    loadingView_->setText(a.loading_traffic_logs());
    errorView_->setTexts(a.error_loading_traffic_logs(), errorText_.value_or(QString()), QString(),
                         a.retry());
    emptyView_->setTexts(a.no_traffic_logs_found(), a.no_traffic_data());
    // The first match wins: loading hides everything else, an error hides a log loaded before, and
    // the table needs at least one entry. A reload therefore goes through the loading page even
    // when rows are there.
    QWidget* page = isLoading_                          ? static_cast<QWidget*>(loadingView_)
                    : errorText_                        ? static_cast<QWidget*>(errorView_)
                    : log && !log->routeEntries.empty() ? tablePage_
                                                        : static_cast<QWidget*>(emptyView_);
    body_->setCurrentWidget(page);

    const QString headings[kColumns] = {a.route_id(),      a.public_ip(),        a.time_range(),
                                        a.duration(),      a.download(),         a.upload(),
                                        a.total_traffic(), a.services_visited(), a.details()};
    // The texts have to be set before the widths are measured below, since the size hints depend
    // on them.
    for (int c = 0; c < kColumns; ++c)
        headers_[static_cast<std::size_t>(c)]->setText(headings[c]);
    // A translated heading can be wider than its column ("Gesamtverkehr"): the column grows.
    std::vector<int> fitted;
    // A column is never narrower than its starting width. For the 80 px column a heading of 50 px
    // needs 68 and leaves it at 80, while one of 70 px needs 88 and widens it to that.
    for (int c = 0; c + 1 < kColumns; ++c)
        fitted.push_back(
            std::max(kColumnPx[c],
                     headers_[static_cast<std::size_t>(c)]->sizeHint().width() + kHeadingPadding));
    // Most refreshes change no heading; the comparison spares the table a new set of widths then.
    if (fitted != fittedWidths_) {
        fittedWidths_ = fitted;
        QMap<int, QVColumnWidth> widths = columnWidths();
        for (int c = 0; c + 1 < kColumns; ++c)
            widths[c] = QVColumnWidth::fixed(fitted[static_cast<std::size_t>(c)]);
        table_->setColumnWidths(widths);
    }

    table_->setHeaders(QStringList(std::begin(headings), std::end(headings)));
    // Rows by route UUID: made when a route comes into view, dropped when it is gone.
    table_->setKeys(keys_);
    // After the new keys, when rows of vanished routes have been dropped. The rows that remain
    // keep their widgets and get the figures of the current groups; a UUID without a group is
    // passed over.
    for (auto& [uuid, row] : rows_)
        if (const GroupedRouteEntry* g = groupOf(uuid))
            update(row, *g);
    table_->rowsUpdated();
}
