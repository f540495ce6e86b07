/*
 * Passes the message to the installed alerts port with a fixed "OK" label and a null callback.
 */
#include "app/utils/alerts.h"

#include "app/utils/shell_ports.h"
#include "i18n/translations.h"

void showAlert(const QString& message) {
    qv::shell_ports::alerts().showNotice(message, QStringLiteral("OK"), nullptr);
}

void showAlertCannotChangeData() {
    showAlert(t().error.please_firstly_disconnect());
}
