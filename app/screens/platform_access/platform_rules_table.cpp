#include "app/screens/platform_access/platform_rules_table.h"

#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_data_table.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/known_routes.h"
#include "app/rpc_client/rpc_client.h"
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

QString rowName(std::int64_t key, const char* part) {
    return QStringLiteral("rule-%1-%2").arg(key).arg(QLatin1String(part));
}

} // namespace

// The widgets of one rule's row; the data table owns them once they are handed to it.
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
    std::optional<bool> boxEnabled;
    // The texts were last set for this state of the rules, nodes and language.
    std::uint64_t shownGeneration = 0;
    // The running route's node of each hop when the route text was last set.
    using Hops = std::array<std::optional<QString>, 5>;
    std::optional<Hops> shownHops;

    QVTableRow cells() const {
        return {QVTableCell(boxCell),     QVTableCell(statusCell), QVTableCell(key),
                QVTableCell(nameCell),    QVTableCell(source),     QVTableCell(sourceFilter),
                QVTableCell(destination), QVTableCell(route),      QVTableCell(actions),
                QVTableCell(boot.cell)};
    }
};

bool& PlatformRulesTable::isAllSelected() {
    static bool value = false;
    return value;
}

PlatformRulesTable::PlatformRulesTable(PlatformAccessProvider& platform, GlobalProvider& global,
                                       PellatineAccessProvider& access, AppRouterProvider& router,
                                       std::function<void()> redraw, QWidget* parent)
    : QWidget(parent), platform_(platform), global_(global), access_(access), router_(router),
      redraw_(std::move(redraw)) {
    setObjectName(QStringLiteral("platformRulesTable"));
    selectAll_ = new QVCheckbox(false, [this](bool v) {
        isAllSelected() = v;
        if (v)
            platform_.getSelectedRouteIndicesForConnectDisconnect();
        else
            platform_.clearCheckBox();
        redraw_();
    });
    selectAll_->setObjectName(QStringLiteral("selectAllBox"));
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
    table_ = new QVDataTable({}, {}, widths, this);
    // A route event changes only statuses and running nodes; anything else may change a text.
    const auto textsMayChange = [this] { ++generation_; };
    connect(&platform_, &PlatformAccessProvider::changed, this, textsMayChange);
    connect(&access_, &PellatineAccessProvider::changed, this, textsMayChange);
    connect(&LocaleSettings::instance(), &LocaleSettings::localeApplied, this, textsMayChange);
    table_->setCellSidePadding(4); // many columns in the window's width
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
}

PlatformRulesTable::~PlatformRulesTable() = default;

void PlatformRulesTable::refresh() {
    const QStringList headers = ruleTableHeaderTexts(QStringLiteral(" "));
    if (headers != shownHeaders_) {
        shownHeaders_ = headers;
        QList<QVTableCell> cells{QVTableCell(selectAll_)};
        for (const QString& header : headers)
            cells.append(QVTableCell(header));
        table_->setHeaders(cells);
    }
    selectAll_->setValue(isAllSelected());
    qv::nameControl(selectAll_, t().accessibility.select_all());

    std::optional<Pools> read;
    const auto pools = [&]() -> const Pools& {
        if (!read) {
            read.emplace();
            for (NodeRole role : kNodeRoles)
                (*read)[std::size_t(role)] = access_.getNodePool(role);
        }
        return *read;
    };
    QStringList keys;
    for (const auto& [key, rule] : platform_.platformRoutes()) {
        keys.append(QString::number(key));
        auto found = rows_.find(key);
        Row& row = found != rows_.end() ? *found->second : makeRow(key);
        update(row, key, pools);
    }
    if (keys != shownKeys_) {
        // Rows of rules that went are the table's to release once they are no longer handed in.
        for (auto it = rows_.begin(); it != rows_.end();)
            it = platform_.platformRoutes().contains(it->first) ? std::next(it) : rows_.erase(it);
        QList<QVTableRow> cells;
        for (const auto& [key, rule] : platform_.platformRoutes())
            cells.append(rows_.at(key)->cells());
        shownKeys_ = keys;
        table_->setRows(cells, keys);
    }
}

PlatformRulesTable::Row& PlatformRulesTable::makeRow(std::int64_t key) {
    ++rowsMade_;
    auto row = std::make_unique<Row>();
    Row& r = *row;

    r.boxCell = new QWidget;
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
    r.status = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.status->setObjectName(rowName(key, "status"));
    auto* sync = new QVIconButton(
        MaterialIcon::sync, 18, QColor(Qt::black), [this, key] { restart(key); }, r.statusCell);
    sync->setObjectName(rowName(key, "refresh"));
    qv::nameControl(sync, t().accessibility.restart_route());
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
    statusColumn->addWidget(sync, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.refreshPeriod, 0, Qt::AlignHCenter);

    r.key = qv::tableCellLabel(nullptr, 12, Qt::AlignHCenter);
    r.key->setObjectName(rowName(key, "key"));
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
        const std::optional<std::int64_t> routeId = platform_.getRouteId(key);
        if (!routeId)
            co_return std::nullopt;
        const std::optional<std::int64_t> seconds =
            co_await global_.getAutoReconnectStatus(*routeId);
        if (!seconds)
            co_return std::nullopt;
        co_return int(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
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

    return *rows_.emplace(key, std::move(row)).first->second;
}

void PlatformRulesTable::update(Row& r, std::int64_t key,
                                const std::function<const Pools&()>& pools) {
    const QuorvanePlatformRouteConstraint& rule = *platform_.platformRoutes().find(key);
    const UserRouteStatus status = platform_.getRouteStatusByKey(key);
    const bool selected = platform_.isCheckboxSelected(key);

    r.box->setValue(selected);
    if (const bool enabled = platform_.canSelectCheckbox(key); r.boxEnabled != enabled) {
        r.box->setCheckboxEnabled(enabled);
        r.boxEnabled = enabled;
    }

    r.indicator->setState(qv::rowIndicatorState(status));
    qv::setCellText(r.status, getCurrentStatusText(status));

    // The rule's own texts change only with the rules, the nodes or the language.
    const bool texts = r.shownGeneration != generation_;
    if (texts) {
        qv::setCellText(r.refreshPeriod,
                        rule.refreshPeriod.isEmpty() ? QStringLiteral("Off") : rule.refreshPeriod);
        // A fixed text, the same in every language.
        const QString name = rule.filterName && !rule.filterName->isEmpty()
                                 ? *rule.filterName
                                 : QStringLiteral("No name");
        qv::setCellText(r.name, name);
        qv::nameAfter(r.box, r.name);
        qv::setCellText(r.source, dataSourceStringToDisplay(rule.dataSource));
        qv::setCellText(r.sourceFilter, rule.dataSourceFilter);
        qv::setCellText(r.destination, platform_.destinationFilterText(key).value_or(QString()));
        r.boot.set(rule.startOnBoot);
    }
    const bool known = KnownRoutes::isKnown(rule.route);
    qv::setShown(r.reference, known);
    if (known)
        qv::setCellText(r.reference, t().anonymisation_platform.active_reference_id() +
                                         QStringLiteral(": ") + QString::number(rule.route->id));
    // The route text also follows the nodes its route runs on.
    Row::Hops hops;
    for (NodeRole role : kNodeRoles)
        hops[std::size_t(role)] = platform_.getConnectedNodeIP(role, key);
    if (texts || hops != r.shownHops) {
        qv::setCellText(r.route, routeText(key, pools()));
        r.shownHops = hops;
    }
    r.shownGeneration = generation_;

    const RuleRowActions a = ruleRowActions(status, platform_.isWaiting(key), selected);
    const Row::Connect connect{status, a.connectLabel, a.primary, a.connectEnabled};
    // The countdown asks its own state again at every refresh.
    if (connect != r.shownConnect || qv::ReconnectCountdown::isReconnecting(status)) {
        r.connect->refresh(status);
        r.shownConnect = connect;
    }
    qv::applyRowButton(r.edit, t().common.edit(), a.primary, a.editEnabled);
    qv::applyRowButton(r.remove, t().common.delete_(), a.primary, a.deleteEnabled);
}

QString PlatformRulesTable::routeText(std::int64_t key, const Pools& pools) const {
    const QuorvanePlatformRouteConstraint& rule = *platform_.platformRoutes().find(key);
    return getRouteDataForTableDisplay([&](NodeRole role) {
        RuleHopInput in;
        if (rule.quorvaneRouteConstraint)
            in.constraint = hopOf(*rule.quorvaneRouteConstraint, role);
        in.current = platform_.getConnectedNodeIP(role, key);
        in.currentCountry = countryInPool(pools[std::size_t(role)], in.current);
        if (in.constraint && in.constraint->ip)
            in.addressCountry = access_.getNodeByIP(*in.constraint->ip).country;
        return in;
    });
}

void PlatformRulesTable::edit(std::int64_t key) {
    const QuorvanePlatformRouteConstraint* rule = platform_.platformRoutes().find(key);
    if (!rule)
        return;
    platform_.setRouteConstraint(rule->quorvaneRouteConstraint
                                     ? rule->quorvaneRouteConstraint->clone()
                                     : QuorvaneRouteConstraint{});
    platform_.setRefreshPeriod(rule->refreshPeriod);
    RuleEditorHolders holders{platform_, access_, router_};
    openRuleEditor(this, holders, key, /*toEdit=*/true);
}

void PlatformRulesTable::restart(std::int64_t key) {
    // Nothing is shown either way; a rule without a route has nothing to restart.
    if (const std::optional<std::int64_t> routeId = platform_.getRouteId(key))
        qv::spawn(RPCClient::instance().restartRoute(*routeId), QStringLiteral("route restart"));
}
