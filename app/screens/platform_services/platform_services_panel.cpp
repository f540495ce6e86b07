#include "app/screens/platform_services/platform_services_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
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
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/known_routes.h"
#include "app/providers/token_validity_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/session_expired_view.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/common/table_cells.h"
#include "app/screens/platform_services/service_route_editor.h"
#include "app/utils/alerts.h"
#include "app/utils/client_launch.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_access_texts.h"
#include "app/utils/platform_services_texts.h"
#include "app/utils/route_status_text.h"
#include "app/utils/service_open.h"
#include "i18n/translations.h"
#include "runtime/async.h"

using namespace qv::theme;
using Selection = PlatformServicesProvider::MultirouteSelectionStatus;

namespace {

constexpr int kMargin = 40;
constexpr QRgb kOffline = 0xFFAA0000;
constexpr QRgb kRefreshIdle = 0xFF9E9E9E;
const QString kNineBlanks(9, QLatin1Char(' '));

QString rowName(const QString& id, const char* part) {
    return QStringLiteral("service-%1-%2").arg(id, QLatin1String(part));
}

QStringList headerTexts(const QString& lead) {
    const Translations& tr = t();
    const auto& ap = tr.anonymisation_platform;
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

platform_services::NodeLookup lookupIn(const PellatineAccessProvider& access) {
    platform_services::NodeLookup l;
    l.pool = [&access](NodeRole role) { return access.getNodePool(role); };
    l.nodeByIP = [&access](const QString& address) { return access.getNodeByIP(address); };
    return l;
}

} // namespace

// The widgets of one service's row; the data table owns them once they are handed to it.
struct PlatformServicesPanel::Row {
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

    QVTableRow cells() const {
        return {QVTableCell(boxCell),      QVTableCell(statusCell), QVTableCell(routeId),
                QVTableCell(tenant),       QVTableCell(infoCell),   QVTableCell(source),
                QVTableCell(sourceFilter), QVTableCell(tunnel),     QVTableCell(privacy),
                QVTableCell(actions),      QVTableCell(boot.cell)};
    }
};

bool& PlatformServicesPanel::isAllSelected() {
    static bool value = false;
    return value;
}

PlatformServicesPanel::PlatformServicesPanel(PlatformServicesProvider& services,
                                             GlobalProvider& global,
                                             PellatineAccessProvider& access,
                                             TokenValidityProvider& token,
                                             AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), services_(services), global_(global), access_(access), token_(token),
      router_(router) {
    setObjectName(QStringLiteral("anonymizationServiceLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    expired_ =
        new SessionExpiredView(token_, router_, [&services] { return services.stopAllRoutes(); });
    stack_->addWidget(expired_);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("servicesLoading"));
    auto* centre = new QVBoxLayout(loading_);
    centre->addWidget(new QVLoadingIcon(50, QColor(kNavy), loading_), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("servicesScroll"));
    content_ = scroll.content;
    stack_->addWidget(scroll.scroll);

    head_ = qv::multiRouteHead(content_, QStringLiteral("servicesTitle"),
                               [this](bool v) { askAutoRetry(v); });

    noServices_ = new QWidget(content_);
    noServices_->setObjectName(QStringLiteral("noServicesBlock"));
    noServicesText_ = qv::tableCellLabel(noServices_);
    noServicesText_->setFont(bodySmall().font());
    noServicesText_->setObjectName(QStringLiteral("noServicesText"));
    QList<QVTableCell> blanks;
    for (int c = 0; c < 10; ++c)
        blanks.append(QVTableCell(kNineBlanks));
    noServicesTable_ = new QVDataTable({}, {blanks}, {}, noServices_);
    auto* noColumn = new QVBoxLayout(noServices_);
    noColumn->setContentsMargins(0, 0, 0, 0);
    noColumn->setSpacing(0);
    noColumn->addWidget(noServicesText_);
    noColumn->addSpacing(20);
    noColumn->addWidget(noServicesTable_, 0, Qt::AlignHCenter);

    selectAll_ = new QVCheckbox(false, [this](bool v) {
        isAllSelected() = v;
        if (v)
            services_.getSelectedRouteIndices();
        else
            services_.clearCheckBox();
        watcher_->schedule();
    });
    selectAll_->setObjectName(QStringLiteral("selectAllBox"));
    QMap<int, QVColumnWidth> widths;
    // The route texts keep a hop a line, so their columns take the width of their longest line.
    // The actions keep their buttons' width; the text columns share the rest, the route texts
    // keeping a hop a line where they can and the source columns cutting what is left.
    for (int c : {0, 1, 2, 3, 9})
        widths.insert(c, QVColumnWidth::intrinsic());
    for (int c : {4, 5, 6, 7, 8})
        widths.insert(c, QVColumnWidth::flex(1));
    table_ = new QVDataTable({}, {}, widths, content_);
    table_->setObjectName(QStringLiteral("servicesTable"));
    table_->setCellSidePadding(4); // many columns in the window's width

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kMargin, 0, kMargin, 20);
    column->setSpacing(0);
    column->addSpacing(40);
    column->addWidget(head_.title);
    column->addSpacing(20);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(head_.multiRoute);
    top->addSpacing(20);
    top->addWidget(head_.totalRoutes);
    top->addStretch(1);
    auto* option = new QWidget(content_);
    option->setFixedWidth(550);
    auto* optionRow = new QHBoxLayout(option);
    optionRow->setContentsMargins(0, 0, 0, 0);
    optionRow->setSpacing(4);
    optionRow->addWidget(head_.autoRetry, 0, Qt::AlignVCenter);
    optionRow->addWidget(head_.autoRetryText, 1, Qt::AlignVCenter);
    top->addWidget(option);
    column->addLayout(top);
    column->addWidget(noServices_);
    column->addSpacing(10);
    column->addWidget(table_);
    column->addStretch(1);

    watcher_ = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher_->watch(services_);
    watcher_->watch(global_);
    watcher_->watchLocale();
    refresh();
}

PlatformServicesPanel::~PlatformServicesPanel() {
    // The box has no parent until the table first shows its header row.
    if (!selectAll_->parent())
        delete selectAll_;
}

void PlatformServicesPanel::setErrorText(std::optional<QString> text) {
    if (errorText_ == text)
        return;
    errorText_ = std::move(text);
    refresh();
}

void PlatformServicesPanel::refresh() {
    if (token_.isChanged()) {
        expired_->refresh();
        stack_->setCurrentWidget(expired_);
        return;
    }
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/false);
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!services_.isReady()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    stack_->setCurrentIndex(3);
    const Translations& tr = t();
    // A fixed name, the same in every language.
    head_.title->setText(QStringLiteral("Anonymisation Platform Services"));

    qv::showMultiRouteHead(head_, qv::multiRouteState(services_, global_.getTotalActiveRoutes()),
                           [this] {
                               qv::startFromPage(this, connectOrDisconnectSelected(),
                                                 QStringLiteral("services multi-route"));
                           });

    const bool none = services_.serviceConstraints().empty();
    qv::setShown(noServices_, none);
    qv::setShown(table_, !none);
    if (none) {
        noServicesText_->setText(
            tr.pellatine_services.you_dont_yet_have_any_service_if_you_want_to_access_ser());
        QList<QVTableCell> headers;
        for (const QString& h : headerTexts(QStringLiteral("   ")))
            headers.append(QVTableCell(h));
        noServicesTable_->setHeaders(headers);
    }
    refreshTable();
}

void PlatformServicesPanel::refreshTable() {
    const QStringList headers = headerTexts(QStringLiteral("  "));
    if (headers != shownHeaders_) {
        shownHeaders_ = headers;
        QList<QVTableCell> cells{QVTableCell(selectAll_)};
        for (const QString& header : headers)
            cells.append(QVTableCell(header));
        table_->setHeaders(cells);
    }
    selectAll_->setValue(isAllSelected());
    qv::nameControl(selectAll_, t().accessibility.select_all());

    QStringList keys;
    for (const auto& [id, rule] : services_.serviceConstraints()) {
        keys.append(id);
        auto found = rows_.find(id);
        Row& row = found != rows_.end() ? *found->second : makeRow(id);
        update(row, id);
    }
    if (keys != shownKeys_) {
        for (auto it = rows_.begin(); it != rows_.end();)
            it = services_.serviceConstraints().contains(it->first) ? std::next(it)
                                                                    : rows_.erase(it);
        QList<QVTableRow> cells;
        for (const QString& id : keys)
            cells.append(rows_.at(id)->cells());
        shownKeys_ = keys;
        table_->setRows(cells, keys);
    }
}

PlatformServicesPanel::Row& PlatformServicesPanel::makeRow(const QString& id) {
    ++rowsMade_;
    auto row = std::make_unique<Row>();
    Row& r = *row;

    r.boxCell = new QWidget;
    r.box = new QVCheckbox(
        false,
        [this, id](bool v) {
            services_.setSelected(id, v);
            watcher_->schedule();
        },
        true, r.boxCell);
    r.box->setObjectName(rowName(id, "select"));
    auto* boxColumn = new QVBoxLayout(r.boxCell);
    boxColumn->setContentsMargins(0, 30, 0, 30);
    boxColumn->addWidget(r.box, 0, Qt::AlignCenter);

    r.statusCell = new QWidget;
    r.indicator = new QVStatusIndicator(15, QVStatusIndicatorState::inactive, r.statusCell);
    r.indicator->setObjectName(rowName(id, "indicator"));
    r.offlineMark = new QVIcon(MaterialIcon::close, 15, QColor(kOffline), r.statusCell);
    r.offlineMark->setObjectName(rowName(id, "offline"));
    r.status = qv::tableCellLabel(r.statusCell, 12, Qt::AlignHCenter);
    r.status->setObjectName(rowName(id, "status"));
    r.refresh = new QVIconButton(
        MaterialIcon::sync, 18, QColor(Qt::black), [this, id] { restart(id); }, r.statusCell);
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

    return *rows_.emplace(id, std::move(row)).first->second;
}

void PlatformServicesPanel::update(Row& r, const QString& id) {
    const QuorvaneAnonServiceConstraint& rule = *services_.serviceConstraints().find(id);
    const QuorvaneTenantAccess& access = rule.quorvaneServices;
    const UserRouteStatus status = services_.getRouteStatusByKey(id);
    const bool waiting = services_.isWaiting(id);
    const platform_services::ServiceRowState s =
        platform_services::serviceRowState(access.active, status, waiting, rule.route.has_value());
    const Translations& tr = t();

    const auto& selection = services_.selectedKeys();
    r.box->setValue(std::find(selection.begin(), selection.end(), id) != selection.end());
    r.box->setCheckboxEnabled(services_.canSelectCheckbox(id));

    qv::setShown(r.indicator, s.online);
    qv::setShown(r.offlineMark, !s.online);
    r.indicator->setState(qv::rowIndicatorState(status));
    qv::setCellText(r.status,
                    s.online ? getCurrentStatusText(status) : tr.pellatine_services.offline());
    r.refresh->setColor(s.refreshActive ? QColor(Qt::black) : QColor(kRefreshIdle));
    r.refresh->setEnabled(s.refreshEnabled);
    qv::setCellText(r.refreshPeriod,
                    rule.refreshPeriod.isEmpty() ? QStringLiteral("Off") : rule.refreshPeriod);

    qv::setCellText(r.tenant, access.tenantName);
    qv::setCellText(r.name, tr.pellatine_services.name_name(access.nickname));
    qv::nameAfter(r.box, r.name);
    qv::nameControl(r.refresh, tr.accessibility.restart_route());
    qv::setCellText(r.localUri, tr.pellatine_services.local_uri_uri(access.localURI.toString()));
    const bool known = KnownRoutes::isKnown(rule.route);
    qv::setShown(r.reference, known);
    if (known)
        qv::setCellText(r.reference, tr.anonymisation_platform.active_reference_id() +
                                         QStringLiteral(": ") + QString::number(rule.route->id));

    qv::setCellText(r.source, dataSourceStringToDisplay(rule.dataSource));
    qv::setCellText(r.sourceFilter, rule.dataSourceFilter);
    const platform_services::NodeLookup nodes = lookupIn(access_);
    const std::optional<QuorvaneRoute> running =
        known ? std::optional<QuorvaneRoute>(*rule.route) : std::nullopt;
    qv::setHopLinesText(r.tunnel, platform_services::getRouteDataForTableDisplay(
                                      rule.tunnelRouteConstraint, running, nodes));
    qv::setHopLinesText(
        r.privacy, platform_services::getConstraintDataForTableDisplay(
                       rule.quorvaneRouteConstraint.value_or(QuorvaneRouteConstraint{}), nodes));

    qv::applyRowButton(r.connect, s.connectLabel, s.connectPrimary, s.connectEnabled);
    qv::applyRowButton(r.edit, tr.common.edit(), s.connectPrimary, s.editEnabled);
    qv::applyRowButton(r.open, tr.pellatine_services.open(), s.openPrimary, s.openEnabled);

    r.boot.set(rule.startOnBoot);
}

void PlatformServicesPanel::edit(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    if (!rule)
        return;
    services_.setTunnelRouteConstraint(rule->tunnelRouteConstraint.clone());
    services_.setRouteConstraint(rule->quorvaneRouteConstraint
                                     ? rule->quorvaneRouteConstraint->clone()
                                     : QuorvaneRouteConstraint{});
    services_.showRouteDetails(id);
    openServiceRouteEditor(this, ServiceRouteEditorHolders{services_, access_, router_}, id,
                           /*toEdit=*/true);
}

void PlatformServicesPanel::open(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    if (!rule)
        return;
    const QPointer<QObject> context(this);
    qv::startFromPage(
        this,
        [](QuorvaneTenantAccess service, QPointer<QObject> page) -> QCoro::Task<> {
            const ServiceLink link = co_await fetchClientLaunch(service);
            co_await openService(page, link);
        }(rule->quorvaneServices, context),
        QStringLiteral("service open"));
}

void PlatformServicesPanel::restart(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = services_.serviceConstraints().find(id);
    // Nothing is shown either way.
    if (rule && rule->route && services_.isServiceActive(id))
        qv::spawn(RPCClient::instance().restartApServiceRoute(rule->route->id),
                  QStringLiteral("service route restart"));
}

void PlatformServicesPanel::askAutoRetry(bool value) {
    if (services_.isAnyRoutesActive()) {
        showAlertCannotChangeData();
        watcher_->schedule(); // the box goes back to the flag
        return;
    }
    qv::startFromPage(this, services_.setAutoRetry(value), QStringLiteral("services auto retry"));
}

QCoro::Task<> PlatformServicesPanel::connectOrDisconnectSelected() {
    const QPointer<PlatformServicesPanel> self(this);
    PlatformServicesProvider* services = &services_;
    co_await services->connectOrDisconnectMultipleRoutes(this);
    // Cleared after a failure too.
    services->clearCheckBox();
    isAllSelected() = false;
    if (self)
        self->watcher_->schedule();
}
