#include "app/screens/lumivoss/lumivoss_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/reconnect_countdown.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/route_options.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/lumivoss/data_source_dialog.h"
#include "app/screens/lumivoss/lumivoss_node_customization.h"
#include "app/utils/lumivoss_texts.h"
#include "app/utils/node_choice_texts.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

namespace {

constexpr int kMargin = 40;

} // namespace

LumivossPanel::LumivossPanel(LumivossProvider& lumivoss, PellatineAccessProvider& access,
                             GlobalProvider& global, AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), lumivoss_(lumivoss), access_(access) {
    setObjectName(QStringLiteral("lumivossLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("gatewayScroll"));
    QWidget* list = scroll.content;
    stack_->addWidget(scroll.scroll);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    const qv::theme::TextStyle small = qv::theme::bodySmall();
    qv::theme::TextStyle bold = small;
    bold.weight = 700;
    title_ = qv::columnLabel(list, qv::theme::manrope(26, 700));
    title_->setObjectName(QStringLiteral("gatewayTitle"));
    indicator_ = new QVStatusIndicator(25, QVStatusIndicatorState::inactive, list);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    status_ = qv::columnLabel(list, qv::theme::manrope(16, 700));
    status_->setObjectName(QStringLiteral("statusText"));
    sourceLead_ = qv::columnLabel(list, small.font());
    sourceLead_->setObjectName(QStringLiteral("dataSourceLead"));
    sourceLead_->setWordWrap(false);
    sourceBold_ = qv::columnLabel(list, bold.font());
    sourceBold_->setObjectName(QStringLiteral("dataSourceChosen"));
    changeSource_ = qv::columnLink(list, [this] { showDataSourceDialog(this, lumivoss_); });
    changeSource_->setObjectName(QStringLiteral("changeDataSourceButton"));
    exitFirst_ = qv::columnLabel(list, small.font());
    exitFirst_->setObjectName(QStringLiteral("exitFirstLine"));
    exitSecond_ = qv::columnLabel(list, small.font());
    exitSecond_->setObjectName(QStringLiteral("exitSecondLine"));
    exitSecond_->setWordWrap(false);
    exitCountry_ = qv::columnLabel(list, bold.font());
    exitCountry_->setObjectName(QStringLiteral("exitCountry"));
    selectCountry_ = qv::columnLink(list, [this] { chooseTargetCountry(); });
    selectCountry_->setObjectName(QStringLiteral("selectTargetCountryButton"));

    qv::ConnectButtonParams connect;
    connect.label = [this] { return lumivossButtonLabel(lumivoss_.getRouteStatus()); };
    connect.type = [this] {
        return lumivoss_.getRouteStatus() == UserRouteStatus::ROUTE_INACTIVE
                   ? QVButtonType::primary
                   : QVButtonType::secondary;
    };
    // Also while a start or stop is being answered: a second press would do it twice.
    connect.disabled = [this] {
        return lumivoss_.getRouteStatus() == UserRouteStatus::PENDING_STOP || lumivoss_.isBusy();
    };
    connect.onPressed = [this] {
        qv::startFromPage(this, lumivoss_.connectOrDisconnect(this),
                          QStringLiteral("gateway connect"));
    };
    connect.seconds = [&global] { return qv::privacyRouteRetrySeconds(global); };
    connect_ = new qv::ReconnectCountdown(std::move(connect), list);

    qv::RouteOptionsParams options;
    options.locked = [this] { return locked(); };
    options.autoRetry = [this] { return lumivoss_.autoReconnect(); };
    options.killSwitch = [this] { return lumivoss_.killSwitch(); };
    options.startOnBoot = [this] { return lumivoss_.lumivossConstraint().startOnBoot; };
    options.setAutoRetry = [this](bool v) { lumivoss_.setAutoRetry(v); };
    options.setKillSwitch = [this](bool v) { lumivoss_.setKillSwitch(v); };
    options.setStartOnBoot = [this](bool v) {
        qv::startFromPage(this, lumivoss_.setStartOnBoot(v),
                          QStringLiteral("gateway start on app open"));
    };
    options_ = new qv::RouteOptions(std::move(options), list);

    customization_ = new LumivossNodeCustomization(access_, lumivoss_, global, router, list);
    customize_ = qv::columnLink(list, [this] { access_.toggleCustomNodes(); });
    customize_->setObjectName(QStringLiteral("customizeNodesButton"));

    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(kMargin, kMargin, kMargin, 20);
    column->setSpacing(0);
    qv::addColumnHead(column, title_, indicator_, status_);
    column->addSpacing(16);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(0);
    sourceRow->addWidget(sourceLead_, 0, Qt::AlignTop);
    sourceRow->addWidget(sourceBold_, 1, Qt::AlignTop);
    column->addLayout(sourceRow);
    column->addWidget(changeSource_);
    column->addSpacing(6);
    qv::addColumnTail(column, {exitFirst_, exitSecond_, exitCountry_, selectCountry_, connect_,
                               options_, customization_, customize_});
    column->addStretch(1);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))
        ->watch(lumivoss_)
        .watch(access_)
        .watch(global)
        .watchLocale();
    refresh();
}

void LumivossPanel::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    refresh();
}

bool LumivossPanel::locked() const {
    return lumivoss_.getRouteStatus() != UserRouteStatus::ROUTE_INACTIVE;
}

QString LumivossPanel::shownCountry() const {
    return accessExitText(lumivoss_.getRouteStatus(), lumivoss_.getNodeConstraint(NodeRole::vant),
                          lumivoss_.getConnectedNodeIP(NodeRole::vant),
                          [this](const QString& a) { return access_.getNodeByIP(a).country; })
        .country;
}

void LumivossPanel::refresh() {
    const Translations& tr = t();
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/true);
        stack_->setCurrentWidget(error_);
        return;
    }
    stack_->setCurrentIndex(0);

    const UserRouteStatus s = lumivoss_.getRouteStatus();
    title_->setText(tr.no_translate.lumivoss());
    indicator_->setState(qv::routeIndicatorState(s));
    status_->setText(tr.status.status_status(getCurrentStatusText(s)));

    const DataSourceLine line =
        selectedDataSourceLine(lumivoss_.selectedDataSource(), lumivoss_.routerTrafficCapture());
    sourceLead_->setText(line.lead);
    sourceBold_->setText(line.bold);
    changeSource_->setLabel(tr.pellatine_access.change_data_source());
    changeSource_->setButtonDisabled(locked());

    const AccessExitText exit =
        accessExitText(s, lumivoss_.getNodeConstraint(NodeRole::vant),
                       lumivoss_.getConnectedNodeIP(NodeRole::vant),
                       [this](const QString& a) { return access_.getNodeByIP(a).country; });
    exitFirst_->setText(exit.firstLine);
    exitSecond_->setText(exit.secondLine);
    exitCountry_->setText(exit.country);
    selectCountry_->setLabel(tr.pellatine_access.select_target_country());
    selectCountry_->setButtonDisabled(locked());
    connect_->refresh(s);

    options_->refresh();

    const bool panel = access_.showCustomNodes();
    qv::setShown(customization_, panel);
    qv::setShown(customize_, !panel);
    customize_->setLabel(tr.pellatine_access.advanced.customize_nodes());
}

void LumivossPanel::chooseTargetCountry() {
    qv::selectTargetCountry(
        this, access_.getCountryPool(NodeRole::vant), shownCountry(),
        [self = QPointer<LumivossPanel>(this)](QuorvaneNodeConstraint exit) {
            // The holder saves the gateway rule before it redraws.
            if (self)
                qv::startFromPage(self, self->lumivoss_.setNodeConstraint(NodeRole::vant, exit),
                                  QStringLiteral("gateway target country"));
        });
}
