#pragma once
// The gateway column's own texts and the data sources a gateway start asks for, in the current
// language.

#include <QString>
#include <QStringList>

#include "models/user_route_status.h"

// The connect button's label. Unlike the other features' buttons, every reconnect state reads
// "Reconnecting..." and there is no waiting label.
QString lumivossButtonLabel(UserRouteStatus status);

// What a start asks the service to capture: the chosen source (none when "") and, with router
// capture on, the local capture after it.
QStringList lumivossStartSources(const QString& selectedSource, bool routerCapture);

// "Selected data source:" and, after it in bold, " local traffic capture, " while router traffic
// is captured, then the chosen source as the service names it (no blank before it).
struct DataSourceLine {
    QString lead;
    QString bold;
};
DataSourceLine selectedDataSourceLine(const QString& selectedSource, bool routerCapture);
