#include "app/utils/alerts.h"

#include "app/utils/alert_sink.h"
#include "i18n/translations.h"
#include "runtime/logger.h"

void showAlert(const QString& message) {
    if (AlertSink* sink = alertSink()) {
        sink->showNotice(message, QStringLiteral("OK"), nullptr);
        return;
    }
    logger().info(QStringLiteral("Alert: ") + message);
}

void showAlertCannotChangeData() {
    showAlert(t().error.please_firstly_disconnect());
}
