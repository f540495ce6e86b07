#include "app/screens/common/reconnect_countdown.h"

#include <limits>

#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_countdown_button.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "i18n/translations.h"

namespace qv {

QString retryingInSecondsLabel(int seconds) {
    return t().anonymisation_platform.retrying_in_seconds(seconds);
}

QCoro::Task<std::optional<int>> privacyRouteRetrySeconds(GlobalProvider& global) {
    const std::optional<QuorvaneRoute> route = global.getPrivacyRoute();
    if (!route)
        co_return std::nullopt;
    const std::int64_t routeId = route->id;
    const std::optional<std::int64_t> seconds = co_await global.getAutoReconnectStatus(routeId);
    if (!seconds)
        co_return std::nullopt;
    co_return static_cast<int>(std::min<std::int64_t>(*seconds, std::numeric_limits<int>::max()));
}

bool ReconnectCountdown::isReconnecting(UserRouteStatus status) {
    return status == UserRouteStatus::PENDING_RECONNECTION ||
           status == UserRouteStatus::RECONNECTING ||
           status == UserRouteStatus::RECONNECTING_WITH_KILLSW;
}

ReconnectCountdown::ReconnectCountdown(ConnectButtonParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), button_(new QVButton(QVButtonParams{}, this)) {
    button_->setObjectName(params_.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(button_);
    refresh(UserRouteStatus::ROUTE_INACTIVE);
}

void ReconnectCountdown::refresh(UserRouteStatus status) {
    if (!isReconnecting(status)) {
        // Leaving the reconnect states ends the count and its asking with the widget.
        delete countdown_;
        countdown_ = nullptr;
        QVButtonParams p;
        p.width = params_.width;
        p.height = params_.height;
        p.label = params_.label();
        p.type = params_.type();
        p.disabled = params_.disabled();
        p.textAlign = QVTextAlign::center;
        p.textStyle = params_.textStyle;
        p.onPressed = params_.onPressed;
        button_->apply(std::move(p));
        setShown(button_, true);
        return;
    }
    setShown(button_, false);
    if (!countdown_) {
        QVCountdownButtonParams p;
        p.getSeconds = params_.seconds;
        p.onPressed = params_.onPressed;
        p.isDisabled = params_.disabled;
        p.countdownLabel = [](int seconds) { return retryingInSecondsLabel(seconds); };
        p.readyLabel = params_.label;
        p.buttonType = params_.type;
        p.height = params_.height;
        p.width = params_.countdownWidth;
        p.textStyle = params_.textStyle;
        countdown_ = new QVCountdownButton(std::move(p), this);
        countdown_->setObjectName(params_.name + QStringLiteral("Countdown"));
        if (params_.target)
            a11y::traits(countdown_).name = [this] {
                return t().accessibility.action_on(
                    {.action = countdown_->label(), .target = params_.target()});
            };
        layout()->addWidget(countdown_);
        countdown_->show();
    }
    countdown_->refresh();
}

} // namespace qv
