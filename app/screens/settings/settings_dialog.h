#pragma once
// The settings dialog: launch at log-in, the service's debug log and log time stamps, the
// refresh period, the connection port, the DNS server and the IPv6 optimisation, over a version
// line. Log level and port take effect after a restart of the service, which the restart prompt
// asks for; the other choices are sent at once, and one the service or the desktop refuses goes
// back to the value in force with an alert.

#include <chrono>
#include <functional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "models/service_settings.h"

class AuthProvider;
class GlobalProvider;
class PageRefreshProvider;
class QLabel;
class QVDropdown;
class QVIcon;
class QVInput;
class QVModal;
class QVSwitch;
class RefreshMenu;
class SettingsProvider;

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    // closeDialog closes the dialog the content is shown in.
    SettingsDialog(GlobalProvider& global, AuthProvider& auth, PageRefreshProvider& pageRefresh,
                   SettingsProvider& settings, std::function<void()> closeDialog,
                   QWidget* parent = nullptr);

    // The working copy of the service's settings.
    const SDKConfig& sdkConfig() const { return sdkConfig_; }
    // True while the route table holds any route, whatever its status.
    bool isDNSSettingDisabled() const;

    static constexpr std::chrono::milliseconds kLoadDelay{10};
    static constexpr std::chrono::milliseconds kPromptDelay{50};

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    QCoro::Task<> load();
    void setRunOnBoot(bool value);
    QCoro::Task<> sendRunOnBoot(bool value);
    void toggleDebugLog();
    void setDatetimeLog(bool value);
    QCoro::Task<> sendDatetimeLog(SDKConfig copy, bool before);
    void choosePort(const QString& label);
    void dnsFocusLost();
    void submitDns(const QString& address);
    QCoro::Task<> sendDns(QString address);
    void setIpv6ManualMode(bool value);
    QCoro::Task<> sendIpv6ManualMode(bool value, bool before);

    GlobalProvider& global_;
    AuthProvider& auth_;
    PageRefreshProvider& pageRefresh_;
    SettingsProvider& settings_;
    std::function<void()> closeDialog_;

    bool isRunOnBootEnabled_ = false;
    SDKConfig sdkConfig_;
    bool isEnableDatetimeLog_ = false;
    bool isInvalidDns_ = false;
    bool ipv6ManualModeEnabled_ = false;
    QString dnsInForce_;
    bool loadStarted_ = false;

    QLabel* runOnBootLabel_ = nullptr;
    QVSwitch* runOnBoot_ = nullptr;
    QLabel* debugLabel_ = nullptr;
    QVSwitch* debugLog_ = nullptr;
    QLabel* datetimeLabel_ = nullptr;
    QVSwitch* datetimeLog_ = nullptr;
    RefreshMenu* refreshMenu_ = nullptr;
    QLabel* portLabel_ = nullptr;
    QVDropdown* port_ = nullptr;
    QLabel* dnsLabel_ = nullptr;
    QVInput* dns_ = nullptr;
    QWidget* dnsInvalid_ = nullptr;
    QLabel* dnsInvalidText_ = nullptr;
    QWidget* dnsLocked_ = nullptr;
    QLabel* dnsLockedText_ = nullptr;
    QLabel* ipv6Label_ = nullptr;
    QVSwitch* ipv6_ = nullptr;
    QLabel* version_ = nullptr;
};

// Opens the settings dialog over the caller's window ("settingsDialog"); nullptr without a host.
QVModal* showSettingsDialog(QWidget* caller);

// Opens the restart prompt ("restartPrompt") for a changed copy of the service's settings.
// Confirm sends the copy, then asks the service to restart; the prompt then stays until the lost
// link closes every dialog. onClosed gets whether both were accepted.
QVModal* askRebootThenSaveConfig(QWidget* caller, SDKConfig config, SettingsProvider& settings,
                                 std::function<void(bool confirmed)> onClosed = {});
