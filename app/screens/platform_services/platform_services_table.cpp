/*
 * Shows one row per service and turns its clicks into calls on the services holder, the route
 * editor or the launcher. refresh() hands the keys to the table, which asks back through callbacks
 * for texts, sort texts and widgets, and tells when a row is dropped. rows_ holds the widgets of
 * the rows made so far; update() fills them when they are made and at each refresh. cellText()
 * gives the same content as plain text, so a change to what a cell shows belongs in both.
 */
#include "app/screens/platform_services/platform_services_table.h"

#include <tuple>

#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/known_routes.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/common/table_cells.h"
#include "app/screens/platform_services/service_route_editor.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_services_texts.h"
#include "app/utils/route_status_text.h"
#include "app/utils/service_open.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// A QRgb reads alpha, red, green, blue from the top byte: an opaque dark red for the offline
// cross, and a grey for the restart icon while it is not active.
constexpr QRgb kOffline = 0xFFAA0000;
constexpr QRgb kRefreshIdle = 0xFF9E9E9E;

// For the id 42 and the part edit this gives service-42-edit. Both values go in with one arg()
// call, so a percent sign followed by a digit in the id is not taken for a placeholder.
QString rowName(const QString& id, const char* part) {
    return QStringLiteral("service-%1-%2").arg(id, QLatin1String(part));
}

// The functions keep a reference to the holder, so a lookup must not outlive it; the callers here
// use it up within one call.
platform_services::NodeLookup lookupIn(const PellatineAccessProvider& access) {
    platform_services::NodeLookup l;
    l.pool = [&access](NodeRole role) { return access.getNodePool(role); };
    l.nodeByIP = [&access](const QString& address) { return access.getNodeByIP(address); };
    return l;
}

QString periodText(const QuorvaneAnonServiceConstraint& rule) {
    return rule.refreshPeriod.isEmpty() ? QStringLiteral("Off") : rule.refreshPeriod;
}

// The active reference under the service's info, while its route runs.
std::optional<QString> referenceText(const QuorvaneAnonServiceConstraint& rule) {
    // Also guards the dereference below: the route is read only once it counts as known.
    if (!KnownRoutes::isKnown(rule.route))
        return std::nullopt;
    return t().anonymisation_platform.active_reference_id() + QStringLiteral(": ") +
           QString::number(rule.route->id);
}

// Both read the rule in place: a copy of its route would copy the service's whole JSON, once
// per row at every sort.
QString tunnelText(const QuorvaneAnonServiceConstraint& rule,
                   const platform_services::NodeLookup& nodes) {
    // A named empty object, so that both branches of the choice below are lvalues of one type and
    // the result binds without a copy. A temporary here would make the expression copy the route.
    static const std::optional<QuorvaneRoute> notRunning;
    return platform_services::getRouteDataForTableDisplay(
        rule.tunnelRouteConstraint, KnownRoutes::isKnown(rule.route) ? rule.route : notRunning,
        nodes);
}

QString privacyText(const QuorvaneAnonServiceConstraint& rule,
                    const platform_services::NodeLookup& nodes) {
    // Stands in for a missing privacy chain, static for the same reason as the empty route above.
    static const QuorvaneRouteConstraint none;
    return platform_services::getConstraintDataForTableDisplay(
        rule.quorvaneRouteConstraint ? *rule.quorvaneRouteConstraint : none, nodes);
}

// The columns of controls and of the start-on-boot mark sort as empty texts.
bool sortsAsEmpty(int column) {
    // Numbers count the checkbox column as 0, so 9 holds the action buttons and 10 the mark.
    return column == 0 || column == 9 || column == 10;
}

} // namespace

QStringList PlatformServicesTable::headerTexts(const QString& lead) {
    const Translations& tr = t();
    const auto& ap = tr.anonymisation_platform;
    // Ten texts for the columns 1 to 10; column 0 has the select-all box as its head. The order
    // must match the cases of cellText() and the cells returned by makeRow(). `lead` goes before
    // the first text only.
    return {lead + ap.status() + QStringLiteral("\n ") + ap.refresh_routes(),
            ap.route_id(),
            ap.tenant(),
            tr.pellatine_services.service_info(),
            ap.source(),
            ap.source_filters(),
            ap.quorvane_tunnel_route(),
            ap.quorvane_privacy_route(),
            tr.common.actions(),
            tr.common.start_on_apps_boot()};
}

// The widgets of one service's row while it is in view; the table owns them.
struct PlatformServicesTable::Row {
    // Plain pointers that delete nothing: erasing a Row only forgets its widgets.
    QWidget* boxCell;
    QVCheckbox* box;
    QWidget* statusCell;
    QVStatusIndicator* indicator;
    QVIcon* offlineMark;
    QLabel* status;
    QVIconButton* refresh;
    QLabel* refreshPeriod;
    QLabel* routeId;
    QLabel* tenant;
    QWidget* infoCell;
    QLabel* name;
    QLabel* localUri;
    QLabel* reference;
    QVElidedLabel* source;
    QVElidedLabel* sourceFilter;
    QLabel* tunnel;
    QLabel* privacy;
    QWidget* actions;
    QVButton* connect;
    QVButton* edit;
    QVButton* open;
    qv::BootMarkCell boot;
};

PlatformServicesTable::PlatformServicesTable(PlatformServicesProvider& services,
                                             PellatineAccessProvider& access,
                                             AppRouterProvider& router,
                                             std::function<void()> redraw, QWidget* parent)
    : QWidget(parent), services_(services), access_(access), router_(router),
      redraw_(std::move(redraw)) {
    QMap<int, QVColumnWidth> widths;
    // The route texts keep a hop a line, so their columns take the width of their longest line.
    // The actions keep their buttons' width; the text columns share the rest, the route texts
    // keeping a hop a line where they can and the source columns cutting what is left.
    for (int c : {0, 1, 2, 3, 9})
        widths.insert(c, QVColumnWidth::intrinsic());
    // Column 10, the start-on-boot mark, gets no entry in this map.
    for (int c : {4, 5, 6, 7, 8})
        widths.insert(c, QVColumnWidth::flex(1));
    table_ = new QVTable(widths, this);
    table_->setObjectName(QStringLiteral("servicesTable"));
    table_->setCellSidePadding(4); // many columns in the window's width
    // The holder keeps the selection. The boxes of the rows change only with the redraw asked for
    // here.
    selectAll_ = qv::addSelectAllHead(table_, [this](bool v) {
        services_.setAllSelected(v);
        redraw_();
    });
    QVTableRows source;
    source.text = [this](const QString& id, int column) { return cellText(id, column); };
    source.sortText = [this](const QString& id, int column) {
        // Sorting uses the shown text, so a column sorts by its words in the current language, not
        // by stored values.
        return sortsAsEmpty(column) ? QString() : cellText(id, column);
    };
    source.make = [this](const QString& id) { return makeRow(id); };
    // Without this, the next refresh() would call update() on widgets the table has already let
    // go.
    source.dropped = [this](const QString& id) { rows_.erase(id); };
    table_->setRowSource(std::move(source));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(table_);
}

// Defined here, below Row, because destroying the entries of rows_ needs the complete type.
PlatformServicesTable::~PlatformServicesTable() = default;

// Works in a fixed order: headers, keys, contents of the rows already made, and last the notice to
// the table that the rows have changed.
void PlatformServicesTable::refresh() {
    qv::showSelectAllHead(table_, selectAll_, headerTexts(QStringLiteral("  ")),
                          services_.isAllSelected());
    // New rows in view are made up to date; the others follow here.
    if (const QVTableKeys* made = services_.tableKeys()) {
        table_->setKeys(*made);
    } else {
        // The holder has no ready list of keys, so they are the ids in the order of its
        // constraints.
        QStringList keys;
        keys.reserve(qsizetype(services_.serviceConstraints().size()));
        for (const auto& [id, rule] : services_.serviceConstraints())
            keys.append(id);
        table_->setKeys(keys);
    }
    // After setKeys(), which can make and drop rows and so change rows_. update() adds and removes
    // no entries, so the loop may call it while going through the map.
    for (auto& [id, row] : rows_)
        update(*row, id);
    table_->rowsUpdated();
}

// Needs no widgets, so it also answers for services whose row has not been made. An id without a
// rule gives an empty text.
QString PlatformServicesTable::cellText(const QString& id, int column) const {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    if (!rule)
        return {};
    const Translations& tr = t();
    const QuorvaneTenantAccess& access = rule->quorvaneServices;
    switch (column) {
    case 1: {
        const UserRouteStatus status = services_.getRouteStatusByKey(id);
        const platform_services::ServiceRowState s = platform_services::serviceRowState(
            access.active, status, services_.isWaiting(id), rule->route.has_value());
        // An offline service shows the offline word whatever its route status is. With an empty
        // period the whole cell then reads as that word, a space and Off.
        return (s.online ? getCurrentStatusText(status) : tr.pellatine_services.offline()) +
               QLatin1Char(' ') + periodText(*rule);
    }
    case 2:
        return platform_services::shortRouteId(id);
    case 3:
        return access.tenantName;
    case 4: {
        QString info = tr.pellatine_services.name_name(access.nickname) + QLatin1Char(' ') +
                       tr.pellatine_services.local_uri_uri(access.localURI.toString());
        // The reference is added only while the route is known, just as its label is hidden
        // otherwise in the row.
        if (const std::optional<QString> reference = referenceText(*rule))
            info += QLatin1Char(' ') + *reference;
        return info;
    }
    case 5:
        return dataSourceStringToDisplay(rule->dataSource);
    case 6:
        return rule->dataSourceFilter;
    case 7:
        return tunnelText(*rule, lookupIn(access_));
    case 8:
        return privacyText(*rule, lookupIn(access_));
    case 9: {
        const platform_services::ServiceRowState s =
            platform_services::serviceRowState(access.active, services_.getRouteStatusByKey(id),
                                               services_.isWaiting(id), rule->route.has_value());
        // The first label follows the state of the route, the other two are fixed texts of the
        // language.
        return QStringList{s.connectLabel, tr.common.edit(), tr.pellatine_services.open()}.join(
            QStringLiteral(", "));
    }
    case 10:
        return qv::bootMarkText(rule->startOnBoot);
    // Column 0, the checkbox, ends here.
    default:
        return {};
    }
}

// Makes the widgets of one row, stores them in rows_ and fills them through update(). The click
// handlers keep the id by value and look up the rule when clicked, because the rule seen now may
// be replaced or removed by then.
QList<QWidget*> PlatformServicesTable::makeRow(const QString& id) {
    ++rowsMade_;
    auto row = std::make_unique<Row>();
    // Stays valid after the pointer is moved into rows_ below: the move hands over ownership, the
    // Row itself does not change its address.
    Row& r = *row;

    std::tie(r.boxCell, r.box) = qv::selectCell(rowName(id, "select"), [this, id](bool v) {
        services_.setSelected(id, v);
        redraw_();
    });

    // Made without a parent, like the other cells; the table takes them over from the returned
    // list.
    r.statusCell = new QWidget;
    // The indicator and the offline cross are both made, and update() shows one of them. A service
    // that goes on or off line therefore needs no new row.
    r.indicator = new QVStatusIndicator(15, QVStatusIndicatorState::inactive, r.statusCell);
    r.indicator->setObjectName(rowName(id, "indicator"));
    r.offlineMark = new QVIcon(MaterialIcon::close, 15, QColor(kOffline), r.statusCell);
    r.offlineMark->setObjectName(rowName(id, "offline"));
    r.status = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.status->setObjectName(rowName(id, "status"));
    r.refresh = new QVIconButton(
        MaterialIcon::sync, 18, QColor(Qt::black), [this, id] { services_.restartRoute(id); },
        r.statusCell);
    r.refresh->setObjectName(rowName(id, "refresh"));
    r.refreshPeriod = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.refreshPeriod->setObjectName(rowName(id, "refreshPeriod"));
    auto* statusColumn = new QVBoxLayout(r.statusCell);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(5);
    statusColumn->addWidget(r.indicator, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.offlineMark, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.status, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.refresh, 0, Qt::AlignHCenter);
    statusColumn->addWidget(r.refreshPeriod, 0, Qt::AlignHCenter);

    r.routeId = qv::tableCellLabel(nullptr, 12, Qt::AlignHCenter);
    r.routeId->setObjectName(rowName(id, "routeId"));
    // Set once and not in update(): the text comes from the id alone, and a row keeps its id.
    r.routeId->setText(platform_services::shortRouteId(id));
    r.tenant = qv::tableCellLabel(nullptr, 12);
    r.tenant->setObjectName(rowName(id, "tenant"));

    r.name = qv::tableCellLabel(nullptr);
    r.name->setObjectName(rowName(id, "name"));
    r.localUri = qv::tableCellLabel(nullptr);
    r.localUri->setObjectName(rowName(id, "localUri"));
    for (QLabel* l : {r.name, r.localUri})
        qv::selectableByMouse(l);
    r.reference = qv::tableReferenceLabel(nullptr, rowName(id, "activeReference"));
    r.infoCell = qv::stackedCell({r.name, r.localUri, r.reference});

    r.source = qv::tableElidedLabel(nullptr, 2);
    r.source->setObjectName(rowName(id, "source"));
    r.sourceFilter = qv::tableElidedLabel(nullptr, 3);
    r.sourceFilter->setObjectName(rowName(id, "sourceFilter"));
    r.tunnel = qv::tableCellLabel(nullptr);
    r.tunnel->setObjectName(rowName(id, "tunnelRoute"));
    r.privacy = qv::tableCellLabel(nullptr);
    r.privacy->setObjectName(rowName(id, "privacyRoute"));

    r.actions = new QWidget;
    r.connect = qv::tableRowButton(r.actions, rowName(id, "connect"), 15, [this, id] {
        // The service may have gone since the row was drawn; then the click does nothing.
        // Otherwise the access data is the current one, not that of the time the row was made.
        const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
        if (!rule)
            return;
        qv::startFromPage(this, services_.connectOrDisconnect(id, this, rule->quorvaneServices),
                          QStringLiteral("service route connect"));
    });
    r.edit = qv::tableRowButton(r.actions, rowName(id, "edit"), 15, [this, id] { edit(id); });
    r.open = qv::tableRowButton(r.actions, rowName(id, "open"), 15, [this, id] { open(id); });
    auto* actionColumn = new QVBoxLayout(r.actions);
    actionColumn->setContentsMargins(0, 10, 0, 10);
    actionColumn->setSpacing(5);
    actionColumn->addWidget(r.connect, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.edit, 0, Qt::AlignLeft);
    actionColumn->addWidget(r.open, 0, Qt::AlignLeft);

    r.boot = qv::bootMarkCell(rowName(id, "startOnBoot"));

    // Assigning replaces an entry left under the same id, so there is one Row per service.
    rows_[id] = std::move(row);
    update(r, id);
    // The position in this list is the column number, from the box at 0 to the mark at 10.
    return {r.boxCell,      r.statusCell, r.routeId, r.tenant,  r.infoCell, r.source,
            r.sourceFilter, r.tunnel,     r.privacy, r.actions, r.boot.cell};
}

// Writes everything in the row that can change. An id without a rule leaves the widgets as they
// are.
void PlatformServicesTable::update(Row& r, const QString& id) {
    const QuorvaneAnonServiceConstraint* found = services_.serviceConstraints().find(id);
    if (!found)
        return;
    const QuorvaneAnonServiceConstraint& rule = *found;
    const QuorvaneTenantAccess& access = rule.quorvaneServices;
    const UserRouteStatus status = services_.getRouteStatusByKey(id);
    const bool waiting = services_.isWaiting(id);
    // One state, worked out from the service's active flag, the route status, the waiting flag and
    // whether there is a route, decides indicator, restart icon and buttons together. cellText()
    // derives its texts from the same function, so both agree.
    const platform_services::ServiceRowState s =
        platform_services::serviceRowState(access.active, status, waiting, rule.route.has_value());
    const Translations& tr = t();

    const auto& selection = services_.selectedKeys();
    // Drawn from the holder's selection, so a click it did not accept is undone here.
    r.box->setValue(std::find(selection.begin(), selection.end(), id) != selection.end());
    r.box->setCheckboxEnabled(services_.canSelectCheckbox(id));

    qv::setShown(r.indicator, s.online);
    qv::setShown(r.offlineMark, !s.online);
    r.indicator->setState(qv::rowIndicatorState(status));
    qv::setCellText(r.status,
                    s.online ? getCurrentStatusText(status) : tr.pellatine_services.offline());
    // Colour and clicks follow two separate flags of the state.
    r.refresh->setColor(s.refreshActive ? QColor(Qt::black) : QColor(kRefreshIdle));
    r.refresh->setEnabled(s.refreshEnabled);
    qv::setCellText(r.refreshPeriod, periodText(rule));

    qv::setCellText(r.tenant, access.tenantName);
    qv::setCellText(r.name, tr.pellatine_services.name_name(access.nickname));
    // Comes after the name's text has been set, since the box is named after that label.
    qv::nameAfter(r.box, r.name);
    qv::setCellText(r.localUri, tr.pellatine_services.local_uri_uri(access.localURI.toString()));
    const std::optional<QString> reference = referenceText(rule);
    // Without a reference the label keeps its old text, which does no harm while it is hidden.
    qv::setShown(r.reference, reference.has_value());
    if (reference)
        qv::setCellText(r.reference, *reference);

    qv::setCellText(r.source, dataSourceStringToDisplay(rule.dataSource));
    qv::setCellText(r.sourceFilter, rule.dataSourceFilter);
    const platform_services::NodeLookup nodes = lookupIn(access_);
    qv::setHopLinesText(r.tunnel, tunnelText(rule, nodes));
    qv::setHopLinesText(r.privacy, privacyText(rule, nodes));

    qv::applyRowButton(r.connect, s.connectLabel, s.connectPrimary, s.connectEnabled);
    // Takes its look from the connect button's flag, so the two change style together, but has an
    // enabled flag of its own.
    qv::applyRowButton(r.edit, tr.common.edit(), s.connectPrimary, s.editEnabled);
    qv::applyRowButton(r.open, tr.pellatine_services.open(), s.openPrimary, s.openEnabled);
    // Every row has the same buttons: each says which service it acts on.
    const auto on = [&](const QString& action) {
        return tr.accessibility.action_on({.action = action, .target = access.nickname});
    };
    // Given again at each update, because the connect label, the nickname and the language can all
    // change while the row lives.
    qv::nameControl(r.refresh, on(tr.accessibility.restart_route()));
    qv::nameControl(r.connect, on(s.connectLabel));
    qv::nameControl(r.edit, on(tr.common.edit()));
    qv::nameControl(r.open, on(tr.pellatine_services.open()));

    r.boot.set(rule.startOnBoot);
}

// Prepares the form held by the services holder and then opens the editor on it. The chains go in
// as clones, so the stored rule keeps its own.
void PlatformServicesTable::edit(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    if (!rule)
        return;
    services_.setTunnelRouteConstraint(rule->tunnelRouteConstraint.clone());
    // A rule without a privacy chain puts an empty one into the form, so nothing from an earlier
    // edit is left there.
    services_.setRouteConstraint(rule->quorvaneRouteConstraint
                                     ? rule->quorvaneRouteConstraint->clone()
                                     : QuorvaneRouteConstraint{});
    services_.showRouteDetails(id);
    openServiceRouteEditor(this, ServiceRouteEditorHolders{services_, access_, router_}, id,
                           /*toEdit=*/true);
}

// Looks up the rule at the click, as the connect button does, and starts the launch as a task of
// this widget; an id without a rule starts nothing.
void PlatformServicesTable::open(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    if (!rule)
        return;
    qv::startFromPage(this, launchService(rule->quorvaneServices, this),
                      QStringLiteral("service open"));
}
