#pragma once
// Lands the application core's notices and dialog closing in the window's notice bar, modal host
// and user menu. Installed as the process's alert port while it lives. A notice shown when the
// language changes is shown again in the new language when its words are fixed texts.

#include <memory>

#include <QPointer>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/utils/shell_ports.h"
#include "i18n/app_locale.h"

class WindowAlerts final {
public:
    WindowAlerts(QVNoticeBar* bar, QVModalHost* host);
    WindowAlerts(const WindowAlerts&) = delete;
    WindowAlerts& operator=(const WindowAlerts&) = delete;

    void showNotice(const QString& message, const QString& actionLabel,
                    std::function<void()> onAction);
    // The dialogs and the user menu (the link to the service was lost).
    void closeAllDialogs();

private:
    qv::shell_ports::Alerts port();
    void retranslate(AppLocale now);

    QPointer<QVNoticeBar> bar_;
    QPointer<QVModalHost> host_;
    AppLocale shownIn_ = AppLocale::en;
    std::unique_ptr<QObject> localeWatch_;
    // Last: it goes first, before what its functions use.
    qv::shell_ports::ScopedPort<qv::shell_ports::Alerts> installed_;
};
