#pragma once
// The service's logs for the logs screens: its own log, the action log and the traffic log, and
// the folders the service writes the last two to. It keeps nothing between requests, so it has
// no change to announce: each screen keeps what it loaded and loads again when it opens.

#include <cstdint>
#include <vector>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "models/action_log.h"
#include "models/traffic_log.h"
#include "procedures/settings_logs.h"

class LogsProvider : public QObject {
    Q_OBJECT
public:
    QCoro::Task<ServiceLog> getServiceLog();

    QCoro::Task<std::vector<ActionLog>> getActionLogs();
    QCoro::Task<QString> getActionLogFilePath();
    QCoro::Task<> setActionLogFilePath(QString path);

    // The routes' traffic between two times in milliseconds since the epoch.
    QCoro::Task<TrafficLog> getTrafficLogs(std::int64_t from, std::int64_t to);
    QCoro::Task<QString> getTrafficLogFolder();
    QCoro::Task<> setTrafficLogFolder(QString folder);
};
