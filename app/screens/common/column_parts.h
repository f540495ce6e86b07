#pragma once
// Small pieces the feature columns share: a full-width link button, an option row (a check box
// before its text), a scrolling column, the route's status dot and the target-country picker,
// the spacing of a column from its exit lines down, and the head of a panel of many routes.

#include <functional>

#include <QStringList>

#include "app/utils/platform_access_texts.h"
#include "models/route.h"
#include "models/user_route_status.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVButton;
class QVCheckbox;
class QWidget;
enum class QVStatusIndicatorState;

namespace qv {

// A link, text on the left, as wide as the column, 44 px high.
QVButton* columnLink(QWidget* parent, std::function<void()> onPressed);
// A check box before its text; the box asks its owner.
QWidget* optionRow(QWidget* parent, QVCheckbox* box, QLabel* text);

// The refresh periods a rule or service can have in menu, the current one chosen; a stored label
// the menu does not offer still shows as the entry's own. The menu is filled anew only when its
// items change, so an open menu is not disturbed.
void showRefreshPeriods(QComboBox* menu, const QString& current);

// A vertical scroll area without frame or horizontal bar, and the widget it scrolls. The
// viewport is the parent's background, or white (in a dialog).
struct ScrollColumn {
    QScrollArea* scroll;
    QWidget* content;
};
ScrollColumn scrollColumn(QWidget* parent, const QString& name, bool whiteViewport = false);

// The head of a route column: its title and, under it, the status dot beside the status text.
void addColumnHead(QVBoxLayout* column, QWidget* title, QWidget* indicator, QWidget* status);

// The part of a route column from the exit lines down, spaced alike on every page: the exit's two
// lines (the second beside its country), the country link, Connect, the options, the node
// customisation and its link.
struct ColumnTail {
    QWidget* exitFirst;
    QWidget* exitSecond;
    QWidget* exitCountry;
    QWidget* selectCountry;
    QWidget* connect;
    QWidget* options;
    QWidget* customization;
    QWidget* customize;
};
void addColumnTail(QVBoxLayout* column, const ColumnTail& tail);

// Active while connected, inactive while idle or after the last attempt, turning otherwise.
QVStatusIndicatorState routeIndicatorState(UserRouteStatus status);

// "Select target country": "Automatic", then the countries, the shown one highlighted. The
// choice arrives as the new exit hop: empty for "Automatic", only the country otherwise.
void selectTargetCountry(QWidget* parent, const QStringList& countries, const QString& shown,
                         std::function<void(QuorvaneNodeConstraint)> onChosen);

// The head of a panel of many routes: its title, the button that starts or stops the selected
// routes, the count of active routes and the auto-retry option (the box asks through onAutoRetry).
struct MultiRouteHead {
    QLabel* title;
    QVButton* multiRoute;
    QLabel* totalRoutes;
    QVCheckbox* autoRetry;
    QLabel* autoRetryText;
};
MultiRouteHead multiRouteHead(QWidget* content, const QString& titleName,
                              std::function<void(bool)> onAutoRetry);
// Shows the button only with a label (primary when pressing it connects) and the count only
// above nought.
struct MultiRouteState {
    QString buttonLabel;
    bool buttonConnects;
    int activeRoutes;
    bool autoRetry;
};
// The label is at least as wide as its longest line: its lines break where the text breaks them;
// a page too narrow for it scrolls.
void keepLines(QLabel* label);

void showMultiRouteHead(const MultiRouteHead& head, const MultiRouteState& state,
                        std::function<void()> onPressed);
// What a holder of many routes has the head show.
template <class Holder> MultiRouteState multiRouteState(const Holder& holder, int activeRoutes) {
    using Status = typename Holder::MultirouteSelectionStatus;
    MultiRouteState state{QString(), false, activeRoutes, holder.autoRetry()};
    if (holder.isMultipleRoutesSelected()) {
        const Status status = holder.getButtonMessage();
        state.buttonLabel = getButtonLabelForSelectedRoutes(status);
        state.buttonConnects = status == Status::connectAll || status == Status::connectSelected;
    }
    return state;
}

} // namespace qv
