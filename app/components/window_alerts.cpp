#include "app/components/window_alerts.h"

#include "runtime/logger.h"

WindowAlerts::WindowAlerts(QVNoticeBar* bar, QVModalHost* host)
    : bar_(bar), host_(host), installed_(port()) {}

qv::ports::Alerts WindowAlerts::port() {
    qv::ports::Alerts alerts;
    alerts.showNotice = [this](const QString& message, const QString& actionLabel,
                               std::function<void()> onAction) {
        showNotice(message, actionLabel, std::move(onAction));
    };
    alerts.closeAllDialogs = [this] { closeAllDialogs(); };
    return alerts;
}

void WindowAlerts::showNotice(const QString& message, const QString& actionLabel,
                              std::function<void()> onAction) {
    if (!bar_) {
        logger().info(QStringLiteral("Notice (no window): ") + message);
        return;
    }
    QVNotice n;
    n.message = message;
    n.actionLabel = actionLabel;
    n.onAction = std::move(onAction);
    bar_->showNotice(std::move(n));
}

void WindowAlerts::closeAllDialogs() {
    if (host_)
        host_->closeAll();
}
