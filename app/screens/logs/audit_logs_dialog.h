#pragma once
// The audit logs over the whole window: a dark title bar with a back arrow and two tabs, the
// action log and the traffic log. Both tabs are made, and start loading, when it opens.

#include <functional>

#include <QWidget>

class LogsProvider;
class QLabel;
class QStackedWidget;
class QVModal;
class QVTabBar;
class WebAuthenticationProvider;
class ActionLogTable;
class TrafficLogPage;

class AuditLogsDialog : public QWidget {
    Q_OBJECT
public:
    AuditLogsDialog(LogsProvider& logs, WebAuthenticationProvider& web,
                    std::function<void()> onBack, QWidget* parent = nullptr);

    ActionLogTable* actionLogs() const { return actions_; }
    TrafficLogPage* trafficLogs() const { return traffic_; }
    QVTabBar* tabs() const { return tabs_; }
    // Shows a tab as a tap on it would.
    void selectTab(int index);

    static constexpr int kTitleBarHeight = 40;

private:
    void refresh();

    QLabel* title_;
    QVTabBar* tabs_;
    QStackedWidget* stack_;
    ActionLogTable* actions_;
    TrafficLogPage* traffic_;
};

// Opens the audit logs over the caller's window and returns at once.
QVModal* showAuditLogDialog(QWidget* caller);
