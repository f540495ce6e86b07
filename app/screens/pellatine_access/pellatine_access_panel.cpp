/*
 * Shows the access route's status and controls in a scrolled column, or an error view in its
 * place, with a map toggle floating over the column's bottom right corner. The widgets are made
 * once; changes arrive through the watcher, and refresh() reads the current state and rewrites
 * them. The user's actions go the other way, through the callbacks given to the exit part, into
 * the access provider. No layout manages the toggle, so both refresh() and resizeEvent() have to
 * place it.
 */
#include "app/screens/pellatine_access/pellatine_access_panel.h"

#include <QLabel>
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
#include "app/screens/common/exit_choice.h"
#include "app/screens/common/first_focus.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/pellatine_access/pellatine_access_node_customization.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

namespace {

constexpr int kMargin = 40;
// With the toggle's height of 25 this makes up the 45 kept free at the end of the list (25 + 20),
// so the three numbers change together.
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
    // Has to be the first page: refresh() returns to the column by index 0.
    stack_->addWidget(scroll.scroll);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    title_ = qv::styledLabel(qv::theme::manropeStyle(26, 700), list_);
    title_->setObjectName(QStringLiteral("accessTitle"));
    indicator_ = new QVStatusIndicator(25, QVStatusIndicatorState::inactive, list_);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    status_ = qv::styledLabel(qv::theme::manropeStyle(16, 700), list_);
    status_->setObjectName(QStringLiteral("statusText"));

    qv::ExitChoiceParams exit;
    exit.status = [this] { return access_.status(); };
    exit.exitHop = [this] { return access_.routeConstraint().pr; };
    exit.connectedExit = [this] { return access_.getConnectedNodeIP(NodeRole::vant); };
    // A plain call, whereas the option setters below return work that startFromPage takes over.
    exit.setExitHop = [this](QuorvaneNodeConstraint hop) {
        access_.setNodeConstraint(NodeRole::vant, std::move(hop));
    };
    exit.connect.label = [this] { return getButtonLabel(access_.status(), access_.isWaiting()); };
    // Waiting counts as activity: an inactive route with isWaiting() true gives a secondary
    // button, which the next callback also disables.
    exit.connect.type = [this] {
        return access_.status() == UserRouteStatus::ROUTE_INACTIVE && !access_.isWaiting()
                   ? QVButtonType::primary
                   : QVButtonType::secondary;
    };
    // A running route that is not waiting leaves the button enabled, since the same press also
    // disconnects.
    exit.connect.disabled = [this] {
        return access_.status() == UserRouteStatus::PENDING_STOP || access_.isWaiting();
    };
    exit.connect.onPressed = [this] {
        qv::startFromPage(this, access_.connectOrDisconnect(), QStringLiteral("access connect"));
    };
    exit.connect.seconds = [&global] { return qv::privacyRouteRetrySeconds(global); };
    exit.options.autoRetry = [this] { return access_.autoRetry(); };
    exit.options.killSwitch = [this] { return access_.killSwitch(); };
    exit.options.startOnBoot = [this] { return access_.routeConstraint().startOnBoot; };
    exit.options.setAutoRetry = [this](bool v) {
        qv::startFromPage(this, access_.setAutoRetry(v), QStringLiteral("access auto retry"));
    };
    exit.options.setKillSwitch = [this](bool v) {
        qv::startFromPage(this, access_.setKillSwitch(v), QStringLiteral("access kill switch"));
    };
    exit.options.setStartOnBoot = [this](bool v) {
        qv::startFromPage(this, access_.setStartOnBoot(v),
                          QStringLiteral("access start on app open"));
    };
    exit.makeCustomization = [this, &router](QWidget* parent) {
        return new PellatineAccessNodeCustomization(access_, global_, router, parent);
    };
    // The bundle is moved from here, so no callback can be added to it afterwards.
    exit_ = new qv::ExitChoice(list_, access_, std::move(exit));
    qv::setFirstFocus(this, exit_->connectButton());

    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(kMargin, kMargin, kMargin, 20);
    column->setSpacing(0);
    qv::addColumnHead(column, title_, indicator_, status_);
    column->addSpacing(16);
    exit_->addTo(column);
    // Room for the map toggle over the end of the list.
    column->addSpacing(45);
    column->addStretch(1);

    // A child of the panel and not of list_, so it keeps its place while the list scrolls. The
    // empty parameters only last until the first refresh().
    mapToggle_ = new QVButton(QVButtonParams{}, this);
    mapToggle_->setObjectName(QStringLiteral("mapToggleButton"));

    // Kept as a member because scheduleRefresh() needs it after construction.
    watcher_ = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher_->watch(access_);
    watcher_->watch(global_);
    watcher_->watchLocale();
    // Comes last, as it uses the error view, the labels, the exit part and the toggle made above.
    refresh();
}

// Any text that is present counts as an error, even an empty one; std::nullopt brings the column
// back.
void PellatineAccessPanel::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    refresh();
}

// For changes the watched holders do not report, such as a new window width. It goes through the
// watcher instead of calling refresh() directly.
void PellatineAccessPanel::scheduleRefresh() {
    watcher_->schedule();
}

void PellatineAccessPanel::refresh() {
    const Translations& tr = t();
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/false);
        stack_->setCurrentWidget(error_);
        // The toggle lies outside the stack, so changing the page would not hide it.
        qv::setShown(mapToggle_, false);
        return;
    }
    stack_->setCurrentIndex(0);

    const UserRouteStatus s = access_.status();
    // A fixed name, the same in every language.
    title_->setText(QStringLiteral("Pellatine Access"));
    indicator_->setState(qv::routeIndicatorState(s));
    qv::a11y::setSpokenText(status_, tr.status.status_status(getCurrentStatusText(s)));
    exit_->refresh();

    const bool wide = access_.screenBigEnoughForMap();
    // Built afresh on each pass, so the icon set for a narrow window is not carried over into the
    // parameters for a wide one.
    QVButtonParams toggle;
    toggle.height = 25;
    toggle.type = QVButtonType::secondary;
    // The label names what a press will do, not the present state.
    toggle.label = wide ? tr.common.hide_map() : tr.common.show_map();
    if (!wide)
        toggle.icon = MaterialIcon::map;
    toggle.color = QColor(kToggleBackground);
    toggle.border = QVBorder{QColor(Qt::transparent), 0};
    toggle.textStyle.size = 12;
    toggle.onPressed = [this] { access_.toggleMap(); };
    mapToggle_->apply(std::move(toggle));
    qv::setShown(mapToggle_, access_.canToggleMap());
    // Must follow apply(): a new label or icon can change the size hint from which the position is
    // worked out.
    placeMapToggle();
}

// The toggle is anchored to the right and bottom edges, which move with every change of size.
void PellatineAccessPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMapToggle();
}

void PellatineAccessPanel::placeMapToggle() {
    const QSize size = mapToggle_->sizeHint();
    // Measured from the far edges: in a panel of 380 by 700, a toggle of 120 by 25 starts at x =
    // 380 - 20 - 120 = 240 and y = 700 - 20 - 25 = 655.
    mapToggle_->setGeometry(width() - kToggleInset - size.width(),
                            height() - kToggleInset - size.height(), size.width(), size.height());
    // The stack's pages are siblings of the toggle; raising it keeps it above them, where it can
    // be seen and pressed.
    mapToggle_->raise();
}
