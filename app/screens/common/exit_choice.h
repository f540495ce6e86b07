#pragma once
// The part of a route column from the exit down that the Access and the gateway columns share:
// the exit's two lines and its country, the target-country link, Connect, the three route
// options, the node customisation and the link that opens it. Both take the exit's country and
// the customisation's visibility from the Access holder; the column says whose route it shows.
// Not a widget itself: its widgets are the column's own children, made in the order Tab takes.

#include <functional>
#include <optional>

#include <QObject>

#include "app/screens/common/reconnect_countdown.h"
#include "app/screens/common/route_options.h"
#include "app/utils/node_choice_texts.h"
#include "models/route.h"
#include "models/user_route_status.h"

class PellatineAccessProvider;
class QLabel;
class QVBoxLayout;
class QVButton;

namespace qv {

struct ExitChoiceParams {
    std::function<UserRouteStatus()> status;
    // The exit hop the route is configured with, and the running exit's address.
    std::function<QuorvaneNodeConstraint()> exitHop;
    std::function<std::optional<QString>()> connectedExit;
    // The exit hop the user chose in "Select target country".
    std::function<void(QuorvaneNodeConstraint)> setExitHop;
    ConnectButtonParams connect;
    // Its `locked` is set here: while the route is anything but inactive.
    RouteOptionsParams options;
    // Makes the node customisation panel, a child of `parent`.
    std::function<QWidget*(QWidget* parent)> makeCustomization;
};

class ExitChoice : public QObject {
public:
    ExitChoice(QWidget* column, PellatineAccessProvider& access, ExitChoiceParams params);

    void addTo(QVBoxLayout* layout) const;
    QWidget* connectButton() const;
    // The holders' values and the texts in the current language.
    void refresh();

private:
    bool locked() const;
    AccessExitText exitText() const;
    void chooseTargetCountry();

    PellatineAccessProvider& access_;
    ExitChoiceParams params_;
    QWidget* column_;
    QLabel* exitFirst_;
    QLabel* exitSecond_;
    QLabel* exitCountry_;
    QVButton* selectCountry_;
    ReconnectCountdown* connect_;
    RouteOptions* options_;
    QWidget* customization_;
    QVButton* customize_;
};

} // namespace qv
