/*
 * Builds the dialog form for one service's route and keeps it in step with the services holder.
 * Each control writes its change straight to the holder, and a watcher calls refresh() to read the
 * holder back into the controls, so the widgets keep no separate draft. Save starts the holder's
 * save and then closes; Cancel only closes. Closing empties the source filter here, and the
 * callback set by openServiceRouteEditor empties the two chains.
 */
#include "app/screens/platform_services/service_route_editor.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_collapsible.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_text_controller.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/platform_services_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/editor_form.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/select_dialog.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/platform_services/platform_services_node_customization.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_access_texts.h"
#include "app/utils/rule_import_checks.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// The left column and the gap of 20 leave 500 - 200 - 20 = 280 px for the route panels. The outer
// margins come on top of this width, see sizeHint().
constexpr int kContentWidth = 500;
constexpr int kLeftColumn = 200;

} // namespace

ServiceRouteEditor::ServiceRouteEditor(ServiceRouteEditorHolders holders, QString serviceKey,
                                       bool toEdit, QPointer<QWidget> page, QWidget* parent)
    : QWidget(parent), services_(holders.services), serviceKey_(std::move(serviceKey)),
      toEdit_(toEdit), page_(std::move(page)) {
    setObjectName(QStringLiteral("serviceRouteEditor"));
    auto* content = content_ = new QWidget(this);
    content->setFixedWidth(kContentWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 20, 16);
    outer->addWidget(content);

    organization_ = qv::styledLabel(manropeStyle(16, 700, Qt::black), content);
    organization_->setObjectName(QStringLiteral("organizationText"));
    organization_->setAlignment(Qt::AlignHCenter);
    name_ = qv::styledLabel(manropeStyle(16, 700, Qt::black), content);
    name_->setObjectName(QStringLiteral("serviceNameText"));
    name_->setAlignment(Qt::AlignHCenter);

    QVButtonParams source;
    source.width = qv::kFill;
    source.height = 44;
    source.type = QVButtonType::select;
    source.onPressed = [this] { selectDataSource(); };
    dataSource_ = new QVButton(std::move(source), content);
    dataSource_->setObjectName(QStringLiteral("dataSourceButton"));

    sourceFilter_ = new QVTextController(this);
    QVInputParams filter;
    filter.type = QVInputType::multiRoute;
    filter.controller = sourceFilter_;
    // Held to what a stored rule may hold.
    filter.inputFormatters = {&limitRuleText};
    sourceFilterInput_ = new QVInput(std::move(filter), content);
    sourceFilterInput_->setObjectName(QStringLiteral("sourceFilterField"));
    // Every edit reaches the holder at once, which is why save() reads no widget. With the editor
    // as context, the connection ends when the editor is destroyed.
    connect(sourceFilter_, &QVTextController::changed, this,
            [this] { services_.setDataSourceFilter(sourceFilter_->text()); });

    refreshPeriod_ = qv::refreshPeriodMenu(
        content, [this](const QString& label) { services_.setRefreshPeriod(label, serviceKey_); });
    // Beside the menu in a 200 px column: long words of some languages fit only a size smaller.
    refreshText_ = qv::styledLabel(manropeStyle(11, 400, Qt::black), content);
    refreshText_->setObjectName(QStringLiteral("refreshPeriodText"));
    startOnBoot_ = new QVCheckbox(
        services_.startOnBoot(), [this](bool v) { services_.setStartOnBoot(v); }, true, content);
    startOnBoot_->setObjectName(QStringLiteral("startOnBootBox"));
    startOnBootText_ = qv::styledLabel(manropeStyle(12, 400, Qt::black), content);

    cancel_ = qv::editorCancelButton(content, QStringLiteral("cancelServiceRouteButton"),
                                     [this] { close(); });
    save_ = qv::editorSaveButton(content, QStringLiteral("saveServiceRouteButton"),
                                 [this] { this->save(); });

    routeTitle_ = qv::styledLabel(manropeStyle(15, 600, Qt::black), content);
    // The order is fixed: index 0 is the tunnel and 1 the privacy chain here, in headerNames, in
    // the titles set by refresh() and for callers of panel(). Swapping one list alone would put a
    // title over the wrong chain.
    const RouteConstraintType types[] = {RouteConstraintType::tunnel, RouteConstraintType::privacy};
    const char* headerNames[] = {"tunnelPanelHeader", "privacyPanelHeader"};
    auto* panelsBox = new QWidget;
    auto* panelColumn = new QVBoxLayout(panelsBox);
    panelColumn->setContentsMargins(0, 15, 0, 0);
    panelColumn->setSpacing(8);
    for (int i = 0; i < 2; ++i) {
        auto* nodes = new PlatformServicesNodeCustomization(holders.access, services_,
                                                            holders.router, serviceKey_, types[i]);
        // The index is captured by value, since the callback runs long after the loop variable is
        // gone.
        panels_[std::size_t(i)] = new QVCollapsible(
            nodes, [this, i](bool open) { toggle(i, open); }, panelsBox);
        panels_[std::size_t(i)]->header()->setObjectName(QString::fromLatin1(headerNames[i]));
        panelColumn->addWidget(panels_[std::size_t(i)]);
    }
    // The stretch takes the spare height, so closed panels stay together at the top.
    panelColumn->addStretch(1);
    auto* scroll = new QScrollArea(content);
    // Tab reaches each panel and control inside and scrolls to it: the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The box follows the viewport's width, so the panels fit the column and only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(panelsBox);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns the background fill of the widget it is given
    // on.
    panelsBox->setAutoFillBackground(false);

    QFrame* divider = qv::editorDivider(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(organization_);
    column->addWidget(name_);
    column->addSpacing(20);
    column->addWidget(divider);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addSpacing(10);
    left->addWidget(dataSource_);
    left->addSpacing(15);
    left->addWidget(sourceFilterInput_);
    left->addSpacing(25);
    QWidget* leftBox = qv::finishEditorColumn(
        content, left,
        {refreshPeriod_, refreshText_, startOnBoot_, startOnBootText_, 20, 250, cancel_, save_},
        kLeftColumn);
    // The left box keeps its own height at the top, while the right column takes all the width and
    // height left over.
    row->addWidget(leftBox, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(routeTitle_);
    right->addWidget(scroll, 1);
    row->addLayout(right, 1);
    column->addLayout(row, 1);

    // The stored filter goes in before the watcher exists; from then on refresh() replaces the
    // text only when the holder's differs. The final refresh() fills in the labels, which have had
    // no text until now.
    sourceFilter_->setText(services_.dataSourceFilter());
    auto* watcher = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher->watch(services_);
    watcher->watchLocale();
    refresh();
}

// The width is the content plus the side margins of 20 each: 500 + 40 = 540.
QSize ServiceRouteEditor::sizeHint() const {
    return QSize(kContentWidth + 40, 620);
}

// Runs on a change of the holder and on a change of language, so every translated text is set here
// and not in the constructor. It must stay harmless to repeat, as a control's own write to the
// holder can bring it back here.
void ServiceRouteEditor::refresh() {
    const Translations& tr = t();
    const auto& ap = tr.anonymisation_platform;
    organization_->setText(tr.pellatine_services.organization_name(services_.tenantName()));
    name_->setText(tr.pellatine_services.name_name(services_.nickname()));
    qv::nameDialogOf(this, name_->text());
    // With no source chosen the button shows the prompt in place of a name.
    const QString source = services_.selectedDataSource();
    dataSource_->setLabel(source.isEmpty() ? ap.select_data_source() : source);
    sourceFilterInput_->setLabel(ap.enter_source_filter());
    // Only a change from elsewhere is shown: the typed text and its cursor stay.
    if (sourceFilter_->text() != services_.dataSourceFilter())
        sourceFilter_->setText(services_.dataSourceFilter());

    qv::showRefreshPeriods(refreshPeriod_, services_.refreshPeriod());
    refreshPeriod_->setToolTip(ap.select_refresh_period());
    refreshText_->setText(ap.select_refresh_period());
    startOnBoot_->setValue(services_.startOnBoot());
    startOnBootText_->setText(tr.common.start_on_apps_boot());
    qv::nameAfter(startOnBoot_, startOnBootText_);
    cancel_->setLabel(tr.common.cancel());
    save_->setLabel(tr.common.save());
    routeTitle_->setText(ap.define_your_quorvane_route());
    panels_[0]->setTexts(ap.tunnel_route(), ap.click_here_to_expand());
    panels_[1]->setTexts(ap.privacy_route(), ap.click_here_to_expand());
}

// Opening panel 0 closes panel 1 - 0 = 1, and the other way round. Closing a panel leaves the
// other alone, so both may be closed.
void ServiceRouteEditor::toggle(int index, bool open) {
    // One panel open at a time.
    if (open)
        panels_[std::size_t(1 - index)]->setOpen(false);
    panels_[std::size_t(index)]->setOpen(open);
}

void ServiceRouteEditor::selectDataSource() {
    const QStringList items = services_.dataSources();
    // Used only to mark a row: with no source chosen the local capture is marked. A source at the
    // second place gives index 1, and one missing from the list gives -1, which matches no row.
    const QString current = services_.selectedDataSource().isEmpty()
                                ? QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE)
                                : services_.selectedDataSource();
    // The callback keeps its own copy of the list, so an index still means the row that was shown
    // even if the holder's sources change meanwhile. The weak pointer covers an editor destroyed
    // before the choice, and an index outside the list changes nothing.
    showSelectDialog(
        this,
        [self = QPointer<ServiceRouteEditor>(this), items](int index) {
            if (self && index >= 0 && index < items.size())
                self->services_.setDataSourceConstraint(items[index], self->serviceKey_);
        },
        items, t().pellatine_access.select_data_source(), int(items.indexOf(current)));
    // Closing the picker without a choice leaves the default in the form.
    if (services_.selectedDataSource().isEmpty())
        services_.setDataSourceConstraint(QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE), serviceKey_);
}

void ServiceRouteEditor::save() {
    // Copies the form before its first wait; its failure is alerted on the page.
    QObject* page = page_ ? static_cast<QObject*>(page_.data()) : this;
    // The save must start before close(), which empties the filter and, through the opener's
    // callback, both chains. The other way round, the emptied form would be saved.
    qv::startFromPage(page, services_.editAndSaveRoute(serviceKey_),
                      QStringLiteral("service route save"));
    close();
}

// Shared by Cancel and Save. It climbs from the parent to the nearest QVModal and closes that one
// alone; with no such ancestor the filter is still emptied but nothing closes.
void ServiceRouteEditor::close() {
    services_.setDataSourceFilter(QString());
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* modal = qobject_cast<QVModal*>(w)) {
            modal->closeModal(); // the opener empties the two chains
            return;
        }
}

QVModal* openServiceRouteEditor(QWidget* parent, ServiceRouteEditorHolders holders,
                                const QString& serviceKey, bool toEdit) {
    QVModalHost* host = QVModalHost::of(parent);
    if (!host)
        return nullptr;
    // `parent` goes in as the page that reports a failed save, not as the Qt parent; the editor
    // has none until the modal takes it.
    auto* editor = new ServiceRouteEditor(holders, serviceKey, toEdit, parent);
    auto* modal = new QVModal(QString(), editor);
    modal->setObjectName(QStringLiteral("serviceRouteEditorDialog"));
    // The holders are passed by value but contain references, so this address is the provider's
    // own and not that of a local copy. The weak pointer lets the dialog close after the provider
    // is gone.
    return host->open(modal, [services = QPointer<PlatformServicesProvider>(&holders.services)] {
        if (!services)
            return;
        services->setTunnelRouteConstraint(QuorvaneRouteConstraint{});
        services->setRouteConstraint(QuorvaneRouteConstraint{});
    });
}

// The constructor's refresh() runs before the editor is put into a modal, so the naming is
// repeated once the dialog is around it.
void ServiceRouteEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qv::nameDialogOf(this, name_->text());
}
