#pragma once
// What the state holders show lands in the window through this small interface, which the UI layer
// installs, so that no holder needs a widget. Tests install a recording fake.

#include <functional>

#include <QString>

class AlertSink {
public:
    virtual ~AlertSink() = default;
    // Shows a notice bar, replacing the one shown now at once. An empty actionLabel means a bar
    // without action; otherwise the action runs onAction (if any) and hides the bar.
    virtual void showNotice(const QString& message, const QString& actionLabel,
                            std::function<void()> onAction) = 0;
    // Closes every open dialog (the link to the service was lost).
    virtual void closeAllDialogs() = 0;
};

// The installed sink, or nullptr (then notices are only logged).
AlertSink* alertSink();
// Installs a sink; nullptr removes it. The caller keeps ownership.
void setAlertSink(AlertSink* sink);
