/*
 * Builds what the gateway column shows and requests: the button label, the source list of a start
 * and the line naming the chosen source. The label falls back on the shared route texts, while the
 * other two work from the same selected source and capture flag.
 */
#include "app/utils/lumivoss_texts.h"

#include "app/utils/data_source.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

QString lumivossButtonLabel(UserRouteStatus status) {
    switch (status) {
    case UserRouteStatus::RECONNECTING:
    case UserRouteStatus::RECONNECTING_WITH_KILLSW:
    // Without its case here, this state would reach the shared label and read as retrying instead.
    case UserRouteStatus::PENDING_RECONNECTION:
        return t().status.reconnecting();
    default:
        return getButtonLabel(status, /*waiting=*/false);
    }
}

QStringList lumivossStartSources(const QString& selectedSource, bool routerCapture) {
    QStringList sources;
    if (!selectedSource.isEmpty())
        sources << selectedSource;
    if (routerCapture)
        sources << QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE);
    return sources;
}

DataSourceLine selectedDataSourceLine(const QString& selectedSource, bool routerCapture) {
    const Translations& tr = t();
    DataSourceLine line;
    line.lead = tr.anonymisation_platform.selected_data_source();
    if (routerCapture)
        line.bold = QLatin1Char(' ') + tr.anonymisation_platform.local_traffic_capture() +
                    QStringLiteral(", ");
    line.bold += selectedSource;
    return line;
}
