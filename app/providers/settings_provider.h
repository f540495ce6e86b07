#pragma once
// The service's settings for the settings dialog: its configuration (log level, log time stamps,
// connection port), the DNS server, the IPv6 optimisation and the restart that puts a new
// configuration in force. The dialog keeps its working copy; this keeps nothing between
// requests, so it has no change to announce.

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "models/service_settings.h"

class SettingsProvider : public QObject {
    Q_OBJECT
public:
    QCoro::Task<SDKConfig> getSDKConfig();
    QCoro::Task<> setSDKConfig(SDKConfig config);
    // The configuration, then the restart of the service with it.
    QCoro::Task<> saveAndRestart(SDKConfig config);

    QCoro::Task<QStringList> getDnsServers();
    QCoro::Task<> setDnsServers(QStringList servers);

    // Only the mode, as the dialog sends the stored preference when it opens.
    QCoro::Task<> setIpv6ManualMode(bool manualMode);
    // The user's switch: switching on also switches IPv6 on.
    QCoro::Task<> changeIpv6ManualMode(bool manualMode);
};
