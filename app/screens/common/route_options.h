#pragma once
// The three route options of a feature column: auto retry, kill switch and start on app open.
// The boxes always show the holder's values. While the route runs every change is refused with
// "Please firstly disconnect"; the kill switch without auto retry with "Kill switch requires
// auto reconnect to be enabled".

#include <functional>

#include <QWidget>

class QLabel;
class QVCheckbox;

namespace qv {

struct RouteOptionsParams {
    std::function<bool()> locked;
    std::function<bool()> autoRetry;
    std::function<bool()> killSwitch;
    std::function<bool()> startOnBoot;
    // Asked only for changes the rules allow.
    std::function<void(bool)> setAutoRetry;
    std::function<void(bool)> setKillSwitch;
    std::function<void(bool)> setStartOnBoot;
};

class RouteOptions : public QWidget {
    Q_OBJECT
public:
    explicit RouteOptions(RouteOptionsParams params, QWidget* parent = nullptr);

    // The holder's values and the texts in the current language.
    void refresh();

private:
    void ask(const std::function<void(bool)>& set, bool value, bool needsAutoRetry);

    RouteOptionsParams params_;
    QVCheckbox* autoRetry_;
    QLabel* autoRetryText_;
    QVCheckbox* killSwitch_;
    QLabel* killSwitchText_;
    QVCheckbox* startOnBoot_;
    QLabel* startOnBootText_;
};

} // namespace qv
