#pragma once
// Lands the application core's notices and dialog closing in the window's notice bar and modal
// host. Installs itself as the process's AlertSink while it lives.

#include <QPointer>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/utils/alert_sink.h"

class WindowAlerts final : public AlertSink {
public:
    WindowAlerts(QVNoticeBar* bar, QVModalHost* host);
    ~WindowAlerts() override;
    WindowAlerts(const WindowAlerts&) = delete;
    WindowAlerts& operator=(const WindowAlerts&) = delete;

    void showNotice(const QString& message, const QString& actionLabel,
                    std::function<void()> onAction) override;
    void closeAllDialogs() override;

private:
    QPointer<QVNoticeBar> bar_;
    QPointer<QVModalHost> host_;
};
