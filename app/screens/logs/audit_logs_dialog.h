#pragma once
// The audit logs over the whole window: a dark title bar with a back arrow and two tabs, the
// action log and the traffic log. Both tabs are made, and start loading, when it opens.

#include <functional>

#include <QWidget>

class QLabel;
class QStackedWidget;
class QVModal;
class QVTabBar;
class RPCClient;
class WebAuthenticationProvider;
class ActionLogsScreen;
class TrafficLogsScreen;

class AuditLogsScreen : public QWidget {
    Q_OBJECT
public:
    AuditLogsScreen(RPCClient& rpc, WebAuthenticationProvider& web, std::function<void()> onBack,
                    QWidget* parent = nullptr);

    ActionLogsScreen* actionLogs() const { return actions_; }
    TrafficLogsScreen* trafficLogs() const { return traffic_; }
    QVTabBar* tabs() const { return tabs_; }
    // Shows a tab as a tap on it would.
    void selectTab(int index);

    static constexpr int kTitleBarHeight = 40;

private:
    void refresh();

    QLabel* title_;
    QVTabBar* tabs_;
    QStackedWidget* stack_;
    ActionLogsScreen* actions_;
    TrafficLogsScreen* traffic_;
};

// Opens the audit logs over the caller's window and returns at once.
QVModal* showAuditLogDialog(QWidget* caller);
