/*
 * Shows the rules as table rows that exist as widgets only while the table needs them. The table
 * gets the rule keys from refresh() and calls back for texts, for new rows and for dropped ones;
 * rows_ keeps the widget pointers of the live rows. update() brings one row up to date and
 * compares with what the row last showed, so that a status event rewrites little. A generation
 * counter marks when rule texts may be stale, and the node pools are cached until the access
 * provider changes. User actions go to the platform provider or open a dialog.
 */
#include "app/screens/platform_access/platform_rules_table.h"

#include <optional>
#include <tuple>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/known_routes.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/reconnect_countdown.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/common/table_cells.h"
#include "app/screens/platform_access/delete_rule_dialog.h"
#include "app/screens/platform_access/rule_editor_dialog.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_access_texts.h"
#include "app/utils/route_status_text.h"
#include "i18n/locale_settings.h"
#include "i18n/translations.h"
#include "runtime/async.h"

namespace {

// The object name of one part of a row: key 7 and part "select" give "rule-7-select". The key
// keeps the names of different rows apart.
QString rowName(std::int64_t key, const char* part) {
    return QStringLiteral("rule-%1-%2").arg(key).arg(QLatin1String(part));
}

// An empty period reads "Off", the same in every language. The status cell and the text of column
// 1 both use this, so they agree.
QString periodText(const QuorvanePlatformRouteConstraint& rule) {
    return rule.refreshPeriod.isEmpty() ? QStringLiteral("Off") : rule.refreshPeriod;
}

// A missing name and an empty one are treated alike. The result also names the rule in the
// accessible names of the row's buttons, which therefore always have a target.
QString nameText(const QuorvanePlatformRouteConstraint& rule) {
    // A fixed text, the same in every language.
    return rule.filterName && !rule.filterName->isEmpty() ? *rule.filterName
                                                          : QStringLiteral("No name");
}

// The active reference under the name, while the rule's route runs.
std::optional<QString> referenceText(const QuorvanePlatformRouteConstraint& rule) {
    // This check comes before rule.route is dereferenced for its id.
    if (!KnownRoutes::isKnown(rule.route))
        return std::nullopt;
    return t().anonymisation_platform.active_reference_id() + QStringLiteral(": ") +
           QString::number(rule.route->id);
}

// The columns of controls and of the start-on-boot mark sort as empty texts.
bool sortsAsEmpty(int column) {
    // Column numbers follow the order of the widgets returned by makeRow(): 0 is the check box, 8
    // the actions, 9 the start-on-boot mark.
    return column == 0 || column == 8 || column == 9;
}

} // namespace

// The widgets of one rule's row while it is in view; the table owns them.
struct PlatformRulesTable::Row {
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
    QVElidedLabel* source;
    QVElidedLabel* sourceFilter;
    QLabel* destination;
    QLabel* route;
    QWidget* actions;
    QVIconButton* restart;
    qv::ReconnectCountdown* connect;
    QVButton* edit;
    QVButton* remove;
    qv::BootMarkCell boot;
    // What the connect button was last given: an unchanged one is not set again, so that a
    // route event costs only the row whose route changed.
    struct Connect {
        UserRouteStatus status;
        QString label;
        bool primary;
        bool enabled;
        bool operator==(const Connect&) const = default;
    };
    std::optional<Connect> shownConnect;
    // The route status the row last showed: a new one is said, as on the Access page.
    std::optional<UserRouteStatus> shownStatus;
    // Empty until the first update(). An empty optional differs from both true and false, so the
    // first comparison always sets the box.
    std::optional<bool> boxEnabled;
    // The texts were last set for this state of the rules, nodes and language.
    std::uint64_t shownGeneration = 0;
    // The running route's node of each hop when the route text was last set.
    using Hops = std::array<std::optional<QString>, 5>;
    // Empty at first, which differs from any set of nodes, so the first update() writes the route
    // text even when no hop has a node.
    std::optional<Hops> shownHops;
};

PlatformRulesTable::PlatformRulesTable(PlatformAccessProvider& platform, GlobalProvider& global,
                                       PellatineAccessProvider& access, AppRouterProvider& router,
                                       std::function<void()> redraw, QWidget* parent)
    : QWidget(parent), platform_(platform), global_(global), access_(access), router_(router),
      redraw_(std::move(redraw)) {
    setObjectName(QStringLiteral("platformRulesTable"));
    QMap<int, QVColumnWidth> widths;
    // The route text keeps a hop a line, so its column takes the width of its longest line; the
    // actions and the start-on-boot mark keep their own width. The text columns share the rest,
    // the name and source columns cutting what is left.
    for (int c : {0, 2, 7, 8, 9})
        widths.insert(c, QVColumnWidth::intrinsic());
    // Its one-line header would take the width of a long status text twice over.
    widths.insert(1, QVColumnWidth::fixed(110));
    for (int c : {3, 4, 5, 6})
        widths.insert(c, QVColumnWidth::flex(1));
    table_ = new QVTable(widths, this);
    // The header box changes the selection in the provider only; the row boxes follow when the
    // requested redraw reads it back.
    selectAll_ = qv::addSelectAllHead(table_, [this](bool v) {
        platform_.setAllSelected(v);
        redraw_();
    });
    // The table knows a rule by a string, the decimal form of its key as refresh() writes it, and
    // each callback turns it back into the number.
    QVTableRows source;
    source.text = [this](const QString& key, int column) {
        return cellText(key.toLongLong(), column);
    };
    // Controls have no useful order, so their columns give equal texts here, while the plain text
    // callback above still describes them.
    source.sortText = [this](const QString& key, int column) {
        return sortsAsEmpty(column) ? QString() : cellText(key.toLongLong(), column);
    };
    source.make = [this](const QString& key) { return makeRow(key.toLongLong()); };
    // Row holds bare pointers to widgets owned by the table. Its entry must go together with the
    // widgets, or the next refresh() would update destroyed ones.
    source.dropped = [this](const QString& key) { rows_.erase(key.toLongLong()); };
    table_->setRowSource(std::move(source));
    // A route event changes only statuses and running nodes; anything else may change a text.
    const auto textsMayChange = [this] { ++generation_; };
    connect(&platform_, &PlatformAccessProvider::changed, this, textsMayChange);
    // A change of the access provider can alter the node lists, so the cached pools are dropped as
    // well; pools() fills them again at the next route text.
    connect(&access_, &PellatineAccessProvider::changed, this, [this] {
        ++generation_;
        pools_.reset();
    });
    connect(&LocaleSettings::instance(), &LocaleSettings::localeApplied, this, textsMayChange);
    table_->setCellSidePadding(4); // many columns in the window's width
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
}

// Defined here because Row is complete only in this file, and destroying the unique_ptr entries of
// rows_ needs the complete type.
PlatformRulesTable::~PlatformRulesTable() = default;

void PlatformRulesTable::refresh() {
    qv::showSelectAllHead(table_, selectAll_, ruleTableHeaderTexts(QStringLiteral(" ")),
                          platform_.isAllSelected());
    // Keys are listed in the order of the provider's rules, one for each rule, including rules
    // whose rows are not built.
    QStringList keys;
    keys.reserve(qsizetype(platform_.platformRoutes().size()));
    for (const auto& [key, rule] : platform_.platformRoutes())
        keys.append(QString::number(key));
    // New rows in view are made up to date; the others follow here.
    table_->setKeys(keys);
    // Starts only after setKeys(), whose callbacks add entries to rows_ and erase them. A row
    // built just now is updated a second time here, which the comparisons in update() keep cheap.
    for (auto& [key, row] : rows_)
        update(*row, key);
    table_->rowsUpdated();
}

// Works from the provider's data and not from the widgets, so it also answers for rules that have
// no row at the moment. A key whose rule is gone gives an empty text.
QString PlatformRulesTable::cellText(std::int64_t key, int column) const {
    const QuorvanePlatformRouteConstraint* rule = platform_.platformRoutes().find(key);
    if (!rule)
        return {};
    switch (column) {
    // Status and refresh period share this cell, so they are joined with a space: a rule without a
    // period gives its status text followed by "Off".
    case 1:
        return getCurrentStatusText(platform_.getRouteStatusByKey(key)) + QLatin1Char(' ') +
               periodText(*rule);
    case 2:
        return QString::number(key);
    // A rule named "Alpha" on a route with id 12 gives "Alpha", a space, the translated reference
    // label and ": 12"; with no known route it gives just "Alpha".
    case 3: {
        const std::optional<QString> reference = referenceText(*rule);
        return reference ? nameText(*rule) + QLatin1Char(' ') + *reference : nameText(*rule);
    }
    case 4:
        return dataSourceStringToDisplay(rule->dataSource);
    case 5:
        return rule->dataSourceFilter;
    case 6:
        return platform_.knownDestinationFilterText(key).value_or(QString());
    case 7:
        return routeText(key);
    case 8: {
        // Takes the connect label from the same function as the button, so the text follows the
        // route status, the waiting state and the selection.
        const RuleRowActions a =
            ruleRowActions(platform_.getRouteStatusByKey(key), platform_.isWaiting(key),
                           platform_.isCheckboxSelected(key));
        return QStringList{a.connectLabel, t().common.edit(), t().common.delete_()}.join(
            QStringLiteral(", "));
    }
    case 9:
        return qv::bootMarkText(rule->startOnBoot);
    default:
        return {};
    }
}

// Creates the widgets of one row, mostly without content, registers them in rows_ and lets
// update() fill them. The handlers capture the key and never the Row, so they look the rule up
// afresh at each call.
QList<QWidget*> PlatformRulesTable::makeRow(std::int64_t key) {
    ++rowsMade_;
    auto row = std::make_unique<Row>();
    Row& r = *row;

    // The box reports to the provider and asks for a redraw of the whole panel, since the
    // selection also shows in the table's header and in the look of the row's buttons.
    std::tie(r.boxCell, r.box) = qv::selectCell(rowName(key, "select"), [this, key](bool v) {
        platform_.setSelected(key, v);
        redraw_();
    });

    r.statusCell = new QWidget;
    r.indicator = new QVStatusIndicator(15, QVStatusIndicatorState::inactive, r.statusCell);
    r.indicator->setObjectName(rowName(key, "indicator"));
    r.status = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.status->setObjectName(rowName(key, "status"));
    r.restart = new QVIconButton(
        MaterialIcon::sync, 18, QColor(Qt::black), [this, key] { platform_.restartRoute(key); },
        r.statusCell);
    r.restart->setObjectName(rowName(key, "refresh"));
    r.refreshPeriod = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.refreshPeriod->setObjectName(rowName(key, "refreshPeriod"));
    auto* statusColumn = new QVBoxLayout(r.statusCell);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(r.indicator, 0, Qt::AlignHCenter);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(r.status, 0, Qt::AlignHCenter);
    statusColumn->addSpacing(5);
    statusColumn->addWidget(r.restart, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.refreshPeriod, 0, Qt::AlignHCenter);

    r.key = qv::tableCellLabel(nullptr, 12, Qt::AlignHCenter);
    r.key->setObjectName(rowName(key, "key"));
    // Set once: a row keeps its key for as long as it lives, so update() leaves this cell alone.
    r.key->setText(QString::number(key));

    r.name = qv::tableElidedLabel(nullptr, 1);
    r.name->setObjectName(rowName(key, "name"));
    r.reference = qv::tableReferenceLabel(nullptr, rowName(key, "activeReference"));
    r.nameCell = qv::stackedCell({r.name, r.reference});

    r.source = qv::tableElidedLabel(nullptr, 2);
    r.source->setObjectName(rowName(key, "source"));
    r.sourceFilter = qv::tableElidedLabel(nullptr, 3);
    r.sourceFilter->setObjectName(rowName(key, "sourceFilter"));
    r.destination = qv::tableCellLabel(nullptr);
    r.destination->setObjectName(rowName(key, "destination"));
    r.route = qv::tableCellLabel(nullptr);
    r.route->setObjectName(rowName(key, "route"));
    r.route->setWordWrap(false); // a hop a line, as the text sets them

    r.actions = new QWidget;
    qv::ConnectButtonParams connect;
    // Evaluated again at each call, so label, type and enabled state come from the provider's
    // state at that moment and not from the time the row was built.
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
    connect.seconds = [this, key]() -> QCoro::Task<std::optional<int>> {
        // Two cases give no number of seconds: the rule has no route id, or the global provider
        // has no answer for that route.
        const std::optional<std::int64_t> routeId = platform_.getRouteId(key);
        if (!routeId)
            co_return std::nullopt;
        const std::optional<std::int64_t> seconds =
            co_await global_.getAutoReconnectStatus(*routeId);
        if (!seconds)
            co_return std::nullopt;
        // Clamped before the cast, so a large value cannot overflow: with a 32-bit int, 5000000000
        // becomes 2147483647.
        co_return int(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
    };
    // Looked up at each call, so a renamed rule gives its new name and a deleted one an empty
    // text.
    connect.target = [this, key] {
        const QuorvanePlatformRouteConstraint* rule = platform_.platformRoutes().find(key);
        return rule ? nameText(*rule) : QString();
    };
    connect.name = rowName(key, "connect");
    connect.width = 125;
    connect.countdownWidth = 175;
    connect.height = 30;
    connect.textStyle.size = 12;
    r.connect = new qv::ReconnectCountdown(std::move(connect), r.actions);
    r.edit = qv::tableRowButton(r.actions, rowName(key, "edit"), 12, [this, key] { edit(key); });
    r.remove = qv::tableRowButton(r.actions, rowName(key, "delete"), 12,
                                  [this, key] { showConfirmDeleteDialog(this, platform_, key); });
    auto* actionColumn = new QVBoxLayout(r.actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(5);
    actionColumn->addWidget(r.connect, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.edit, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.remove, 0, Qt::AlignLeft);

    r.boot = qv::bootMarkCell(rowName(key, "startOnBoot"));

    // Registered before it is filled. The move passes on ownership only, the Row itself stays
    // where it is, so the reference r remains valid for update().
    rows_[key] = std::move(row);
    update(r, key);
    // The position in this list is the column number. The widths set in the constructor, the cases
    // of cellText() and the columns in sortsAsEmpty() rely on this order, so a column added or
    // moved here has to change there too.
    return {r.boxCell,      r.statusCell,  r.key,   r.nameCell, r.source,
            r.sourceFilter, r.destination, r.route, r.actions,  r.boot.cell};
}

// Brings one row in line with the provider. It can run often, so the costlier parts are guarded by
// what the row last showed. If the rule no longer exists, the row is left as it is; its entry goes
// when the table drops it.
void PlatformRulesTable::update(Row& r, std::int64_t key) {
    const QuorvanePlatformRouteConstraint* found = platform_.platformRoutes().find(key);
    if (!found)
        return;
    const QuorvanePlatformRouteConstraint& rule = *found;
    const UserRouteStatus status = platform_.getRouteStatusByKey(key);
    const bool selected = platform_.isCheckboxSelected(key);

    r.box->setValue(selected);
    if (const bool enabled = platform_.canSelectCheckbox(key); r.boxEnabled != enabled) {
        r.box->setCheckboxEnabled(enabled);
        r.boxEnabled = enabled;
    }

    r.indicator->setState(qv::rowIndicatorState(status));
    qv::setCellText(r.status, getCurrentStatusText(status));
    // The new status is stored even when the label is not visible, so a change that happened out
    // of sight is not announced later.
    if (r.shownStatus != status) {
        // A screen reader hears no text change off the focus; the row's first status is only shown.
        if (r.shownStatus && r.status->isVisible())
            qv::a11y::announce(r.status, t().status.status_status(getCurrentStatusText(status)));
        r.shownStatus = status;
    }

    // The rule's own texts change only with the rules, the nodes or the language.
    const bool texts = r.shownGeneration != generation_;
    if (texts) {
        qv::setCellText(r.refreshPeriod, periodText(rule));
        qv::setCellText(r.name, nameText(rule));
        qv::nameAfter(r.box, r.name);
        qv::setCellText(r.source, dataSourceStringToDisplay(rule.dataSource));
        qv::setCellText(r.sourceFilter, rule.dataSourceFilter);
        qv::setCellText(r.destination, platform_.destinationFilterText(key).value_or(QString()));
        r.boot.set(rule.startOnBoot);
    }
    // Checked at every update, outside the block above, because the reference comes and goes with
    // the route and a route event does not raise the generation.
    const std::optional<QString> reference = referenceText(rule);
    qv::setShown(r.reference, reference.has_value());
    if (reference)
        qv::setCellText(r.reference, *reference);
    // The route text also follows the nodes its route runs on.
    Row::Hops hops;
    for (NodeRole role : kNodeRoles)
        hops[std::size_t(role)] = platform_.getConnectedNodeIP(role, key);
    // Two causes are covered: a raised generation, for a changed rule or node list, and a
    // different node on some hop. If one hop moves to another node while the generation stays the
    // same, only this row sets its route text again.
    if (texts || hops != r.shownHops) {
        qv::setCellText(r.route, routeText(key));
        r.shownHops = hops;
    }
    r.shownGeneration = generation_;

    const RuleRowActions a = ruleRowActions(status, platform_.isWaiting(key), selected);
    // The status is part of the comparison, so the button is refreshed on a status change even if
    // label, look and enabled state stay the same.
    const Row::Connect connect{status, a.connectLabel, a.primary, a.connectEnabled};
    // The countdown asks its own state again at every refresh.
    if (connect != r.shownConnect || qv::ReconnectCountdown::isReconnecting(status)) {
        r.connect->refresh(status);
        r.shownConnect = connect;
    }
    // The same primary flag goes to both buttons and to the connect button, so the three change
    // their look together, while each has its own enabled flag.
    qv::applyRowButton(r.edit, t().common.edit(), a.primary, a.editEnabled);
    qv::applyRowButton(r.remove, t().common.delete_(), a.primary, a.deleteEnabled);
    // Every row has the same buttons: each says which rule it acts on.
    const auto on = [&rule](const QString& action) {
        return t().accessibility.action_on({.action = action, .target = nameText(rule)});
    };
    // Set again at each update, because the connect label follows the route status and the rule
    // can be renamed. A rule without a name is announced as "No name".
    qv::nameControl(r.restart, on(t().accessibility.restart_route()));
    qv::nameControl(r.connect->button(), on(a.connectLabel));
    qv::nameControl(r.edit, on(t().common.edit()));
    qv::nameControl(r.remove, on(t().common.delete_()));
}

// Filled on first use and then shared by the route texts of all rows: with 20 rows, each role's
// pool is fetched once and not 20 times. The reference is valid only until the next change of the
// access provider, so it should not be kept beyond one call.
const PlatformRulesTable::Pools& PlatformRulesTable::pools() const {
    if (!pools_) {
        pools_.emplace();
        for (NodeRole role : kNodeRoles)
            (*pools_)[std::size_t(role)] = access_.getNodePool(role);
    }
    return *pools_;
}

// Gathers for each hop the rule's own constraint, the node the route runs on and the countries of
// both, and leaves the wording to the shared text function. A key without a rule gives an empty
// text.
QString PlatformRulesTable::routeText(std::int64_t key) const {
    const QuorvanePlatformRouteConstraint* found = platform_.platformRoutes().find(key);
    if (!found)
        return {};
    const QuorvanePlatformRouteConstraint& rule = *found;
    const Pools& pools = this->pools();
    return getRouteDataForTableDisplay([&](NodeRole role) {
        RuleHopInput in;
        // A rule without a route constraint leaves this empty, and the hop is then described by
        // its running node alone, if it has one.
        if (rule.quorvaneRouteConstraint)
            in.constraint = hopOf(*rule.quorvaneRouteConstraint, role);
        in.current = platform_.getConnectedNodeIP(role, key);
        in.currentCountry = countryInPool(pools[std::size_t(role)], in.current);
        // The country is looked up only for a hop fixed to one address; the constraint is tested
        // first because it may be missing.
        if (in.constraint && in.constraint->ip)
            in.addressCountry = access_.getNodeByIP(*in.constraint->ip).country;
        return in;
    });
}

// Loads the rule into the provider's form state and then opens the editor on it. The form has to
// be filled first, since the editor is given the key and the providers but none of these values.
void PlatformRulesTable::edit(std::int64_t key) {
    const QuorvanePlatformRouteConstraint* rule = platform_.platformRoutes().find(key);
    if (!rule)
        return;
    // The form gets a clone, so choices made in the editor do not reach the stored rule directly.
    // A rule without a constraint starts from a default one, which also replaces whatever the form
    // held before.
    platform_.setRouteConstraint(rule->quorvaneRouteConstraint
                                     ? rule->quorvaneRouteConstraint->clone()
                                     : QuorvaneRouteConstraint{});
    platform_.setRefreshPeriod(rule->refreshPeriod);
    RuleEditorHolders holders{platform_, access_, router_};
    openRuleEditor(this, holders, key, /*toEdit=*/true);
}
