/*
 * Builds a card's widgets once and afterwards changes just their contents. The constructor ties
 * the three buttons to the callbacks in Actions, and update() passes the entry, the route status
 * and the waiting flag through serviceCardState(), whose result decides the indicator, the status
 * text and the state of Connect and Open. A new card has no texts yet, so an update() has to
 * follow its construction. resizeEvent() places the info button, which no layout manages.
 */
#include "app/screens/pellatine_services/service_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/utils/service_card_state.h"
#include "i18n/translations.h"

namespace {

constexpr int kInside = 12;
constexpr QRgb kOfflineRed = 0xFFAA0000;
constexpr int kInfoWidth = 50;
constexpr int kInfoHeight = 25;

// Connect and Open share this shape and take their width from the row; their label, type and
// enabled state come later from update().
QVButton* cardButton(QWidget* parent, std::function<void()> onPressed) {
    QVButtonParams p;
    p.width = qv::kFill;
    p.height = 30;
    p.textStyle.size = 14;
    p.onPressed = std::move(onPressed);
    return new QVButton(std::move(p), parent);
}

} // namespace

// The base gets a bare QWidget as its content, which child() hands back to be filled below.
ServiceCard::ServiceCard(const QString& serviceId, Actions actions, QWidget* parent)
    : QVCard(new QWidget, qv::kFill, std::nullopt, parent), id_(serviceId) {
    setObjectName(QStringLiteral("service-%1").arg(id_));
    QWidget* content = child();
    // Both values go into one arg() call, so a %2 inside an id is left as it is. Id 42 with the
    // part open gives service-42-open.
    const auto name = [this](const char* part) {
        return QStringLiteral("service-%1-%2").arg(id_, QLatin1String(part));
    };

    tenant_ = qv::styledLabel(qv::theme::manropeStyle(12), content);
    tenant_->setObjectName(name("tenant"));
    // The info button sits over the top-right corner.
    tenant_->setContentsMargins(0, 0, kInfoWidth, 0);
    name_ = qv::styledLabel(qv::theme::manropeStyle(16, 700), content);
    name_->setObjectName(name("name"));
    indicator_ = new QVStatusIndicator(15, QVStatusIndicatorState::inactive, content);
    indicator_->setObjectName(name("indicator"));
    offlineMark_ = new QVIcon(MaterialIcon::close, 15, QColor(kOfflineRed), content);
    offlineMark_->setObjectName(name("offlineMark"));
    status_ = qv::styledLabel(qv::theme::manropeStyle(12), content);
    status_->setObjectName(name("status"));

    // The callbacks capture copies of the id and the function, not the card. Calling an empty
    // std::function would throw, so with an unset action the button does nothing.
    const QString id = id_;
    connect_ = cardButton(content, [id, f = actions.connect] {
        if (f)
            f(id);
    });
    connect_->setObjectName(name("connect"));
    open_ = cardButton(content, [id, f = actions.open] {
        if (f)
            f(id);
    });
    open_->setObjectName(name("open"));

    QVButtonParams info;
    info.width = kInfoWidth;
    info.height = kInfoHeight;
    info.type = QVButtonType::secondary;
    info.child = new QVIcon(MaterialIcon::moreHoriz, 15, QColor(qv::theme::kNavy));
    info.onPressed = [id, f = actions.info] {
        if (f)
            f(id);
    };
    // A child of the card itself, not of the content, and in no layout, so that it can lie over
    // the tenant line.
    info_ = new QVButton(std::move(info), this);
    info_->setObjectName(name("info"));

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kInside, kInside, kInside, kInside);
    column->setSpacing(0);
    column->addWidget(tenant_);
    column->addWidget(name_);
    column->addSpacing(5);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addWidget(indicator_);
    statusRow->addWidget(offlineMark_);
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);
    column->addSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->addWidget(connect_, 1);
    buttons->addWidget(open_, 1);
    column->addLayout(buttons);
}

void ServiceCard::update(const QuorvaneTenantAccess& access, std::optional<UserRouteStatus> status,
                         bool waiting) {
    tenant_->setText(access.tenantName);
    name_->setText(access.nickname);
    const ServiceCardState s = serviceCardState(access.active, status, waiting);
    const bool offline = s.indicator == ServiceIndicator::offline;
    qv::setShown(indicator_, !offline);
    qv::setShown(offlineMark_, offline);
    // The indicator keeps its last state while the red cross stands in for it. States other than
    // active and loading come out as inactive.
    if (!offline)
        indicator_->setState(
            s.indicator == ServiceIndicator::active    ? QVStatusIndicatorState::active
            : s.indicator == ServiceIndicator::loading ? QVStatusIndicatorState::loading
                                                       : QVStatusIndicatorState::inactive);
    status_->setText(s.statusText);
    connect_->setLabel(s.connectLabel);
    connect_->setButtonType(s.connectPrimary ? QVButtonType::primary : QVButtonType::secondary);
    connect_->setButtonDisabled(!s.connectEnabled);
    open_->setLabel(t().pellatine_services.open());
    open_->setButtonType(s.openEnabled ? QVButtonType::primary : QVButtonType::secondary);
    open_->setButtonDisabled(!s.openEnabled);
    // Each card's buttons say which service they act on; the icon alone says nothing, so the
    // info button is named for the dialog it opens.
    const auto on = [&access](const QString& action) {
        return t().accessibility.action_on({.action = action, .target = access.nickname});
    };
    qv::nameControl(connect_, on(s.connectLabel));
    qv::nameControl(open_, on(t().pellatine_services.open()));
    qv::nameControl(info_, on(t().pellatine_services.service_info()));
}

// The info button follows the right edge by hand: a card 300 px wide puts it at x = 250, over the
// 50 px that the tenant label keeps free. It is raised so that the content does not cover it.
void ServiceCard::resizeEvent(QResizeEvent* event) {
    QVCard::resizeEvent(event);
    info_->setGeometry(width() - kInfoWidth, 0, kInfoWidth, kInfoHeight);
    info_->raise();
}
