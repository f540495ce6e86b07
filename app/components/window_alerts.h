#pragma once
// Lands the application core's notices and dialog closing in the window's notice bar and modal
// host. Installed as the process's alert port while it lives.

#include <QPointer>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/utils/ports.h"

class WindowAlerts final {
public:
    WindowAlerts(QVNoticeBar* bar, QVModalHost* host);
    WindowAlerts(const WindowAlerts&) = delete;
    WindowAlerts& operator=(const WindowAlerts&) = delete;

    void showNotice(const QString& message, const QString& actionLabel,
                    std::function<void()> onAction);
    void closeAllDialogs();

private:
    qv::ports::Alerts port();

    QPointer<QVNoticeBar> bar_;
    QPointer<QVModalHost> host_;
    // Last: it goes first, before what its functions use.
    qv::ports::ScopedPort<qv::ports::Alerts> installed_;
};
