#include "app/screens/pellatine_access/pellatine_access_panel.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/first_focus.h"
#include "app/screens/common/reconnect_countdown.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/route_options.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/pellatine_access/pellatine_access_node_customization.h"
#include "app/utils/node_choice_texts.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

namespace {

constexpr int kMargin = 40;
constexpr int kToggleInset = 20;
constexpr QRgb kToggleBackground = 0xFFE8E9EE;

} // namespace

PellatineAccessPanel::PellatineAccessPanel(PellatineAccessProvider& access, GlobalProvider& global,
                                           AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), access_(access), global_(global) {
    setObjectName(QStringLiteral("pelAccessLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("accessScroll"));
    list_ = scroll.content;
    stack_->addWidget(scroll.scroll);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    const qv::theme::TextStyle small = qv::theme::bodySmall();
    title_ = qv::columnLabel(list_, qv::theme::manrope(26, 700));
    title_->setObjectName(QStringLiteral("accessTitle"));
    indicator_ = new QVStatusIndicator(25, QVStatusIndicatorState::inactive, list_);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    status_ = qv::columnLabel(list_, qv::theme::manrope(16, 700));
    status_->setObjectName(QStringLiteral("statusText"));
    exitFirst_ = qv::columnLabel(list_, small.font());
    exitFirst_->setObjectName(QStringLiteral("exitFirstLine"));
    exitSecond_ = qv::columnLabel(list_, small.font());
    exitSecond_->setObjectName(QStringLiteral("exitSecondLine"));
    exitSecond_->setWordWrap(false);
    qv::theme::TextStyle bold = small;
    bold.weight = 700;
    exitCountry_ = qv::columnLabel(list_, bold.font());
    exitCountry_->setObjectName(QStringLiteral("exitCountry"));
    selectCountry_ = qv::columnLink(list_, [this] { chooseTargetCountry(); });
    selectCountry_->setObjectName(QStringLiteral("selectTargetCountryButton"));

    qv::ConnectButtonParams connect;
    connect.label = [this] { return getButtonLabel(access_.status(), access_.isWaiting()); };
    connect.type = [this] {
        return access_.status() == UserRouteStatus::ROUTE_INACTIVE && !access_.isWaiting()
                   ? QVButtonType::primary
                   : QVButtonType::secondary;
    };
    connect.disabled = [this] {
        return access_.status() == UserRouteStatus::PENDING_STOP || access_.isWaiting();
    };
    connect.onPressed = [this] {
        qv::startFromPage(this, access_.connectOrDisconnect(), QStringLiteral("access connect"));
    };
    connect.seconds = [&global] { return qv::privacyRouteRetrySeconds(global); };
    connect_ = new qv::ReconnectCountdown(std::move(connect), list_);
    qv::setFirstFocus(this, connect_->button());

    qv::RouteOptionsParams options;
    options.locked = [this] { return locked(); };
    options.autoRetry = [this] { return access_.autoRetry(); };
    options.killSwitch = [this] { return access_.killSwitch(); };
    options.startOnBoot = [this] { return access_.routeConstraint().startOnBoot; };
    options.setAutoRetry = [this](bool v) {
        qv::startFromPage(this, access_.setAutoRetry(v), QStringLiteral("access auto retry"));
    };
    options.setKillSwitch = [this](bool v) {
        qv::startFromPage(this, access_.setKillSwitch(v), QStringLiteral("access kill switch"));
    };
    options.setStartOnBoot = [this](bool v) {
        qv::startFromPage(this, access_.setStartOnBoot(v),
                          QStringLiteral("access start on app open"));
    };
    options_ = new qv::RouteOptions(std::move(options), list_);

    customization_ = new PellatineAccessNodeCustomization(access_, global_, router, list_);
    customize_ = qv::columnLink(list_, [this] { access_.toggleCustomNodes(); });
    customize_->setObjectName(QStringLiteral("customizeNodesButton"));

    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(kMargin, kMargin, kMargin, 20);
    column->setSpacing(0);
    qv::addColumnHead(column, title_, indicator_, status_);
    column->addSpacing(16);
    qv::addColumnTail(column, {exitFirst_, exitSecond_, exitCountry_, selectCountry_, connect_,
                               options_, customization_, customize_});
    // Room for the map toggle over the end of the list.
    column->addSpacing(45);
    column->addStretch(1);

    mapToggle_ = new QVButton(QVButtonParams{}, this);
    mapToggle_->setObjectName(QStringLiteral("mapToggleButton"));

    watcher_ = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher_->watch(access_);
    watcher_->watch(global_);
    watcher_->watchLocale();
    refresh();
}

void PellatineAccessPanel::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    refresh();
}

void PellatineAccessPanel::scheduleRefresh() {
    watcher_->schedule();
}

bool PellatineAccessPanel::locked() const {
    return access_.status() != UserRouteStatus::ROUTE_INACTIVE;
}

QString PellatineAccessPanel::shownCountry() const {
    return accessExitText(access_.status(), access_.routeConstraint().pr,
                          access_.getConnectedNodeIP(NodeRole::vant),
                          [this](const QString& a) { return access_.getNodeByIP(a).country; })
        .country;
}

void PellatineAccessPanel::refresh() {
    const Translations& tr = t();
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/false);
        stack_->setCurrentWidget(error_);
        qv::setShown(mapToggle_, false);
        return;
    }
    stack_->setCurrentIndex(0);

    const UserRouteStatus s = access_.status();
    // A fixed name, the same in every language.
    title_->setText(QStringLiteral("Pellatine Access"));
    indicator_->setState(qv::routeIndicatorState(s));
    qv::a11y::setSpokenText(status_, tr.status.status_status(getCurrentStatusText(s)));

    const AccessExitText exit =
        accessExitText(s, access_.routeConstraint().pr, access_.getConnectedNodeIP(NodeRole::vant),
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

    const bool wide = access_.screenBigEnoughForMap();
    QVButtonParams toggle;
    toggle.height = 25;
    toggle.type = QVButtonType::secondary;
    toggle.label = wide ? tr.common.hide_map() : tr.common.show_map();
    if (!wide)
        toggle.icon = MaterialIcon::map;
    toggle.color = QColor(kToggleBackground);
    toggle.border = QVBorder{QColor(Qt::transparent), 0};
    toggle.textStyle.size = 12;
    toggle.onPressed = [this] { access_.toggleMap(); };
    mapToggle_->apply(std::move(toggle));
    qv::setShown(mapToggle_, access_.canToggleMap());
    placeMapToggle();
}

void PellatineAccessPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMapToggle();
}

void PellatineAccessPanel::placeMapToggle() {
    const QSize size = mapToggle_->sizeHint();
    mapToggle_->setGeometry(width() - kToggleInset - size.width(),
                            height() - kToggleInset - size.height(), size.width(), size.height());
    mapToggle_->raise();
}

void PellatineAccessPanel::chooseTargetCountry() {
    qv::selectTargetCountry(
        this, access_.getCountryPool(NodeRole::vant), shownCountry(),
        [self = QPointer<PellatineAccessPanel>(this)](QuorvaneNodeConstraint exit) {
            if (self)
                self->access_.setNodeConstraint(NodeRole::vant, exit);
        });
}
