/*
 * Keeps a table of platform rules in step with the platform holder. refresh() walks the holder's
 * rules, has makeRow() build the widgets of a key it has not met, and has update() write the
 * current values into them; the table itself is given rows again just when the list of keys
 * differs from the one last shown. The tick boxes change the holder and then call redraw_, which
 * the creator supplies, while the row buttons start work on the holder, open dialogs or restart a
 * route. Callbacks capture the rule's key and look the rule up when they run.
 */
#include "app/screens/platform/platform_rules_table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/anonymization_platform_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/known_routes.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/common/reconnect_countdown.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/platform/delete_rule_dialog.h"
#include "app/screens/platform/rule_editor_dialog.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_rule_texts.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"
#include "runtime/async.h"

namespace {

constexpr QRgb kReferenceGrey = 0xFF757575;
constexpr QRgb kBootMark = 0xFF287CC7;
const QString kNineBlanks(9, QLatin1Char(' '));

// Names a row's widgets by key and part: key 7 with the part edit gives rule-7-edit.
QString rowName(std::int64_t key, const char* part) {
    return QStringLiteral("rule-%1-%2").arg(key).arg(QLatin1String(part));
}

// The parent is null for a label that is a table cell by itself, and the cell widget for one that
// shares its cell with others.
QLabel* cellLabel(QWidget* parent, int px = 12, Qt::Alignment align = Qt::AlignLeft) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // names, filters and addresses come from outside
    label->setWordWrap(true);
    label->setFont(qv::theme::manrope(px));
    label->setAlignment(align | Qt::AlignVCenter);
    qv::setTextColor(label, QColor(qv::theme::kNavy));
    return label;
}

// Labels are set only on a change: an unchanged text costs no relayout.
void setText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// Edit and Delete start without a label; applyRowButton() supplies it, with the type and the
// enabled state, on each update.
QVButton* rowButton(QWidget* parent, std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = 125;
    p.height = 30;
    p.textStyle.size = 12;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

void applyRowButton(QVButton* button, const QString& label, bool primary, bool enabled) {
    button->setLabel(label);
    button->setButtonType(primary ? QVButtonType::primary : QVButtonType::secondary);
    button->setButtonDisabled(!enabled);
}

// A status that is neither active nor inactive counts as under way and shows as loading.
QVStatusIndicatorState indicatorOf(UserRouteStatus s) {
    if (s == UserRouteStatus::ROUTE_ACTIVE)
        return QVStatusIndicatorState::active;
    if (s == UserRouteStatus::ROUTE_INACTIVE)
        return QVStatusIndicatorState::inactive;
    return QVStatusIndicatorState::loading;
}

} // namespace

// The widgets of one rule's row; the data table owns them once they are handed to it.
struct PlatformRulesTable::Row {
    // Plain pointers: erasing a Row from rows_ does not delete its widgets.
    QWidget* boxCell;
    QVCheckbox* box;
    QWidget* statusCell;
    QVStatusIndicator* indicator;
    QLabel* status;
    QLabel* refreshPeriod;
    QLabel* key;
    QWidget* nameCell;
    QVElidedLabel* name;
    QLabel* reference;
    QLabel* source;
    QLabel* sourceFilter;
    QLabel* destination;
    QLabel* route;
    QWidget* actions;
    qv::ReconnectCountdown* connect;
    QVButton* edit;
    QVButton* remove;
    QWidget* bootCell;
    QVIcon* bootMark;
    QLabel* bootBlank;

    // The order here is the column order. It has to agree with the headers set in refresh() and
    // with the column numbers given widths in the constructor, from 0 for the tick box to 9 for
    // the start-on-boot mark.
    QVTableRow cells() const {
        return {QVTableCell(boxCell),     QVTableCell(statusCell), QVTableCell(key),
                QVTableCell(nameCell),    QVTableCell(source),     QVTableCell(sourceFilter),
                QVTableCell(destination), QVTableCell(route),      QVTableCell(actions),
                QVTableCell(bootCell)};
    }
};

// A static inside the function, so there is one value for all tables of the process, and it
// outlives the widget. It is returned by reference because the select-all box writes through it.
bool& PlatformRulesTable::isAllSelected() {
    static bool value = false;
    return value;
}

PlatformRulesTable::PlatformRulesTable(AnonymizationPlatformProvider& platform,
                                       GlobalProvider& global, PellatineAccessProvider& access,
                                       AppRouterProvider& router, std::function<void()> redraw,
                                       QWidget* parent)
    : QWidget(parent), platform_(platform), global_(global), access_(access), router_(router),
      redraw_(std::move(redraw)) {
    setObjectName(QStringLiteral("platformRulesTable"));
    // The flag is stored before redraw_() runs, because refresh() sets the box from it; the other
    // way round, a redraw would put the old value back. redraw_ is called unchecked here and in
    // the row boxes, so the table needs a callable one.
    selectAll_ = new QVCheckbox(false, [this](bool v) {
        isAllSelected() = v;
        if (v)
            platform_.getselectedRouteIndicesForConnectDisconnect();
        else
            platform_.clearcheckBox();
        redraw_();
    });
    selectAll_->setObjectName(QStringLiteral("selectAllBox"));
    // Numbers follow Row::cells(): tick box, status, key, name, route and start-on-boot take the
    // width of their contents.
    QMap<int, QVColumnWidth> widths;
    // The route text keeps a hop a line, so its column takes the width of its longest line.
    for (int c : {0, 1, 2, 3, 7, 9})
        widths.insert(c, QVColumnWidth::intrinsic());
    // Source, source filter, destination and the buttons share the remaining width in equal parts.
    for (int c : {4, 5, 6, 8})
        widths.insert(c, QVColumnWidth::flex(1));
    // The table starts empty, and the constructor does not fill it: headers and rows appear with
    // the first refresh().
    table_ = new QVDataTable({}, {}, widths, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
}

// Defined here, where Row is a complete type: rows_ holds the rows by unique_ptr, which needs the
// full type to delete them.
PlatformRulesTable::~PlatformRulesTable() = default;

void PlatformRulesTable::refresh() {
    const QStringList headers = ruleTableHeaderTexts(QStringLiteral(" "));
    if (headers != shownHeaders_) {
        shownHeaders_ = headers;
        // The select-all box is column 0, ahead of the texts. The same widget is handed in again
        // when the texts change, for example with the language.
        QList<QVTableCell> cells{QVTableCell(selectAll_)};
        for (const QString& header : headers)
            cells.append(QVTableCell(header));
        table_->setHeaders(cells);
    }
    selectAll_->setValue(isAllSelected());

    QStringList keys;
    for (const auto& [key, rule] : platform_.platformRoutes()) {
        keys.append(QString::number(key));
        // A known key keeps its widgets and gets new values, so a running countdown in the row is
        // not rebuilt by a redraw.
        auto found = rows_.find(key);
        Row& row = found != rows_.end() ? *found->second : makeRow(key);
        update(row, key);
    }
    // A change inside a rule leaves the keys as they were, and update() above has already shown
    // it. If the keys go from 1, 3 to 1, 3, 4, the row for 4 exists by now and all three are
    // handed to the table.
    if (keys != shownKeys_) {
        // Rows of rules that went are the table's to release once they are no longer handed in.
        for (auto it = rows_.begin(); it != rows_.end();)
            it = platform_.platformRoutes().contains(it->first) ? std::next(it) : rows_.erase(it);
        // at() finds a row for each key here, because the loop above made the ones that were
        // lacking.
        QList<QVTableRow> cells;
        for (const auto& [key, rule] : platform_.platformRoutes())
            cells.append(rows_.at(key)->cells());
        shownKeys_ = keys;
        table_->setRows(cells, keys);
    }
}

// Builds the widgets of one rule and stores them under its key. Values that can change are left to
// update(), which refresh() calls straight after, so here just the fixed parts are set: names,
// fonts, layout, callbacks and the key's own text.
PlatformRulesTable::Row& PlatformRulesTable::makeRow(std::int64_t key) {
    // Counts the rows built, not the rows held: it does not go down when a rule goes.
    ++rowsMade_;
    auto row = std::make_unique<Row>();
    Row& r = *row;

    r.boxCell = new QWidget;
    // The holder is told first and the redraw follows, since the selection also decides which of
    // the row's buttons are enabled.
    r.box = new QVCheckbox(
        false,
        [this, key](bool v) {
            platform_.setSelected(key, v);
            redraw_();
        },
        true, r.boxCell);
    r.box->setObjectName(rowName(key, "select"));
    auto* boxColumn = new QVBoxLayout(r.boxCell);
    // The space around the tick sets the row's height.
    boxColumn->setContentsMargins(0, 30, 0, 30);
    boxColumn->addWidget(r.box, 0, Qt::AlignCenter);

    r.statusCell = new QWidget;
    r.indicator = new QVStatusIndicator(15, QVStatusIndicatorState::inactive, r.statusCell);
    r.indicator->setObjectName(rowName(key, "indicator"));
    r.status = cellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.status->setObjectName(rowName(key, "status"));
    // Has no field in Row because nothing about it changes later; the status cell owns it as its
    // parent.
    auto* sync = new QVIconButton(
        MaterialIcon::sync, 18, QColor(Qt::black), [this, key] { restart(key); }, r.statusCell);
    sync->setObjectName(rowName(key, "refresh"));
    r.refreshPeriod = cellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.refreshPeriod->setObjectName(rowName(key, "refreshPeriod"));
    auto* statusColumn = new QVBoxLayout(r.statusCell);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(r.indicator, 0, Qt::AlignHCenter);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(r.status, 0, Qt::AlignHCenter);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(sync, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.refreshPeriod, 0, Qt::AlignHCenter);

    r.key = cellLabel(nullptr, 12, Qt::AlignHCenter);
    r.key->setObjectName(rowName(key, "key"));
    r.key->setText(QString::number(key));

    r.nameCell = new QWidget;
    // The fixed width keeps a long name from widening this column, which is sized by its contents;
    // the name is elided instead.
    r.nameCell->setFixedWidth(150);
    r.name = new QVElidedLabel(QString(), 1, r.nameCell);
    r.name->setObjectName(rowName(key, "name"));
    r.name->setTextFormat(Qt::PlainText);
    r.name->setFont(qv::theme::manrope(12));
    qv::setTextColor(r.name, QColor(qv::theme::kNavy));
    r.reference = cellLabel(r.nameCell, 11);
    r.reference->setObjectName(rowName(key, "activeReference"));
    qv::setTextColor(r.reference, QColor(kReferenceGrey));
    auto* nameColumn = new QVBoxLayout(r.nameCell);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(2);
    // The stretches above and below centre the name and reference as a pair, and the name alone
    // when the reference is hidden.
    nameColumn->addStretch(1);
    nameColumn->addWidget(r.name);
    nameColumn->addWidget(r.reference);
    nameColumn->addStretch(1);

    r.source = cellLabel(nullptr);
    r.source->setObjectName(rowName(key, "source"));
    r.sourceFilter = cellLabel(nullptr);
    r.sourceFilter->setObjectName(rowName(key, "sourceFilter"));
    r.destination = cellLabel(nullptr);
    r.destination->setObjectName(rowName(key, "destination"));
    r.route = cellLabel(nullptr);
    r.route->setObjectName(rowName(key, "route"));
    r.route->setWordWrap(false); // a hop a line, as the text sets them

    r.actions = new QWidget;
    qv::ConnectButtonParams connect;
    // Works the state out afresh at each call, so the label, type and disabled callbacks below
    // follow the holder instead of the values at the time the row was built.
    const auto actions = [this, key] {
        return ruleRowActions(platform_.getRouteStatusByKey(key), platform_.isWaiting(key),
                              platform_.isCheckboxSelected(key));
    };
    connect.label = [actions] { return actions().connectLabel; };
    connect.type = [actions] {
        return actions().primary ? QVButtonType::primary : QVButtonType::secondary;
    };
    connect.disabled = [actions] { return !actions().connectEnabled; };
    connect.onPressed = [this, key] {
        qv::startFromPage(this, platform_.connectOrDisconnect(this, key),
                          QStringLiteral("platform rule connect"));
    };
    // Gives the seconds for the countdown, or nothing when the rule has no route or the global
    // holder reports no reconnect for it. A lambda coroutine finds its captures in the lambda
    // object, not in its own frame, so after the co_await this uses local values alone and does
    // not touch this or key.
    connect.seconds = [this, key]() -> QCoro::Task<std::optional<int>> {
        const std::optional<std::int64_t> routeId = platform_.getRouteId(key);
        if (!routeId)
            co_return std::nullopt;
        const std::optional<std::int64_t> seconds =
            co_await global_.getAutoReconnectStatus(*routeId);
        if (!seconds)
            co_return std::nullopt;
        // Narrowed to int with a cap: 5000000000 seconds becomes 2147483647 instead of
        // overflowing, and 30 stays 30.
        co_return int(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
    };
    connect.name = rowName(key, "connect");
    // The same 125 by 30 px and 12 px text as rowButton(), so the three buttons line up; the
    // countdown has a wider 175 px of its own.
    connect.width = 125;
    connect.countdownWidth = 175;
    connect.height = 30;
    connect.textStyle.size = 12;
    r.connect = new qv::ReconnectCountdown(std::move(connect), r.actions);
    r.edit = rowButton(r.actions, [this, key] { edit(key); });
    r.edit->setObjectName(rowName(key, "edit"));
    r.remove = rowButton(r.actions, [this, key] { showConfirmDeleteDialog(this, platform_, key); });
    r.remove->setObjectName(rowName(key, "delete"));
    auto* actionColumn = new QVBoxLayout(r.actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(5);
    actionColumn->addWidget(r.connect, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.edit, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.remove, 0, Qt::AlignLeft);

    r.bootCell = new QWidget;
    r.bootCell->setObjectName(rowName(key, "startOnBoot"));
    // Both the mark and the blank text are made for each row, and update() shows exactly one of
    // them.
    r.bootMark = new QVIcon(MaterialIcon::check, 30, QColor(kBootMark), r.bootCell);
    r.bootBlank = cellLabel(r.bootCell);
    r.bootBlank->setText(kNineBlanks);
    auto* bootRow = new QHBoxLayout(r.bootCell);
    bootRow->setContentsMargins(0, 0, 0, 0);
    bootRow->addWidget(r.bootMark, 0, Qt::AlignCenter);
    bootRow->addWidget(r.bootBlank, 0, Qt::AlignCenter);

    // Moving the unique_ptr into the map does not move the Row, so a reference to it stays valid
    // until its entry is erased.
    return *rows_.emplace(key, std::move(row)).first->second;
}

// Writes a rule's current values into its widgets. The key must be in platformRoutes(), since the
// result of find() is dereferenced unchecked; refresh() passes keys it has just read from there.
void PlatformRulesTable::update(Row& r, std::int64_t key) {
    const QuorvanePlatformRouteConstraint& rule = *platform_.platformRoutes().find(key);
    const UserRouteStatus status = platform_.getRouteStatusByKey(key);
    const bool selected = platform_.isCheckboxSelected(key);

    r.box->setValue(selected);
    r.box->setCheckboxEnabled(platform_.canSelectCheckbox(key));

    r.indicator->setState(indicatorOf(status));
    setText(r.status, getCurrentStatusText(status));
    setText(r.refreshPeriod,
            rule.refreshPeriod.isEmpty() ? QStringLiteral("Off") : rule.refreshPeriod);

    // A fixed text, the same in every language.
    const QString name = rule.filterName && !rule.filterName->isEmpty() ? *rule.filterName
                                                                        : QStringLiteral("No name");
    setText(r.name, name);
    // The route's id is read just when the route is known. Otherwise the label is hidden and keeps
    // its old text, which is replaced before it is shown again.
    const bool known = KnownRoutes::isKnown(rule.route);
    qv::setShown(r.reference, known);
    if (known)
        setText(r.reference, t().anonymisation_platform.active_reference_id() +
                                 QStringLiteral(": ") + QString::number(rule.route->id));

    setText(r.source, dataSourceStringToDisplay(rule.dataSource));
    setText(r.sourceFilter, rule.dataSourceFilter);
    // A rule without a destination text gets an empty cell, which also clears what stood there
    // before.
    setText(r.destination, platform_.destinationFilterText(key).value_or(QString()));
    setText(r.route, routeText(key));

    // Edit and Delete take their state from the same function as the Connect button's callbacks,
    // with the same three inputs, so the row's buttons agree with each other.
    const RuleRowActions a = ruleRowActions(status, platform_.isWaiting(key), selected);
    r.connect->refresh(status);
    applyRowButton(r.edit, t().common.edit(), a.primary, a.editEnabled);
    applyRowButton(r.remove, t().common.delete_(), a.primary, a.deleteEnabled);

    qv::setShown(r.bootMark, rule.startOnBoot);
    qv::setShown(r.bootBlank, !rule.startOnBoot);
}

// Builds the route cell from one RuleHopInput per node role: the rule's constraint for that hop,
// the address connected now, and a country for each. As in update(), the key must belong to an
// existing rule.
QString PlatformRulesTable::routeText(std::int64_t key) const {
    const QuorvanePlatformRouteConstraint& rule = *platform_.platformRoutes().find(key);
    return getRouteDataForTableDisplay([&](NodeRole role) {
        RuleHopInput in;
        if (rule.quorvaneRouteConstraint)
            in.constraint = hopOf(*rule.quorvaneRouteConstraint, role);
        in.current = platform_.getConnectedNodeIP(role, key);
        // The country is looked up from the address stored just above, so current has to be set
        // first.
        in.currentCountry = countryInPool(access_.getNodePool(role), in.current);
        // A rule without a route constraint leaves in.constraint empty, and the first test then
        // stops the second from reading it. The address country is filled in just for a hop bound
        // to an address.
        if (in.constraint && in.constraint->ip)
            in.addressCountry = access_.getNodeByIP(*in.constraint->ip).country;
        return in;
    });
}

// Loads the rule's constraint and refresh period into the platform holder, then opens the editor
// on the key. Unlike update(), it runs on a press, so it checks that the rule still exists and
// does nothing if not.
void PlatformRulesTable::edit(std::int64_t key) {
    const QuorvanePlatformRouteConstraint* rule = platform_.platformRoutes().find(key);
    if (!rule)
        return;
    // The holder gets a clone, not the rule's own constraint; a rule without one starts from an
    // empty constraint.
    platform_.setRouteConstraint(rule->quorvaneRouteConstraint
                                     ? rule->quorvaneRouteConstraint->clone()
                                     : QuorvaneRouteConstraint{});
    platform_.setRefreshPeriod(rule->refreshPeriod);
    // The holder is filled before this point because the editor is given the holders and the key,
    // not the constraint or the period themselves.
    RuleEditorHolders holders{platform_, access_, router_};
    openRuleEditor(this, holders, key, /*toEdit=*/true);
}

// The route id is looked up at each press rather than kept with the row, so the request names the
// route the rule has at that moment.
void PlatformRulesTable::restart(std::int64_t key) {
    // Nothing is shown either way; a rule without a route has nothing to restart.
    if (const std::optional<std::int64_t> routeId = platform_.getRouteId(key))
        qv::spawn(RPCClient::instance().restartRoute(*routeId), QStringLiteral("route restart"));
}
