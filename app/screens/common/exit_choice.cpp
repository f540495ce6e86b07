/*
 * Creates the lower widgets of a route column and keeps them in step with the route. Values are
 * pulled: refresh asks the callbacks and the Access holder for the present status, exit and panel
 * visibility and writes them into the widgets. The user's actions go the other way, to setExitHop
 * or to the holder, and show here at the next refresh. The constructor comes first, then addTo
 * places the widgets, and refresh gives them their texts.
 */
#include "app/screens/common/exit_choice.h"

#include <QLabel>
#include <QPointer>

#include "app/components/qv_button.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/column_parts.h"
#include "i18n/translations.h"

namespace qv {

// The object is a child of the column and goes with it. The callbacks and the Access reference are
// used long after construction, so what they refer to must live as long.
ExitChoice::ExitChoice(QWidget* column, PellatineAccessProvider& access, ExitChoiceParams params)
    : QObject(column), access_(access), params_(std::move(params)), column_(column) {
    const theme::TextStyle small = theme::bodySmall();
    theme::TextStyle bold = small;
    bold.weight = 700;
    exitFirst_ = styledLabel(small, column);
    exitFirst_->setObjectName(QStringLiteral("exitFirstLine"));
    exitSecond_ = styledLabel(small, column);
    exitSecond_->setObjectName(QStringLiteral("exitSecondLine"));
    exitSecond_->setWordWrap(false);
    exitCountry_ = styledLabel(bold, column);
    exitCountry_->setObjectName(QStringLiteral("exitCountry"));
    selectCountry_ = columnLink(column, [this] { chooseTargetCountry(); });
    selectCountry_->setObjectName(QStringLiteral("selectTargetCountryButton"));
    // The connect and options parts are moved out of params_ here and must not be read from it
    // later; the other callbacks stay in use.
    connect_ = new ReconnectCountdown(std::move(params_.connect), column);
    // Replaces whatever the caller put there, and has to be set before the options are moved into
    // RouteOptions.
    params_.options.locked = [this] { return locked(); };
    options_ = new RouteOptions(std::move(params_.options), column);
    customization_ = params_.makeCustomization(column);
    customize_ = columnLink(column, [this] { access_.toggleCustomNodes(); });
    customize_->setObjectName(QStringLiteral("customizeNodesButton"));
}

QWidget* ExitChoice::connectButton() const {
    return connect_->button();
}

void ExitChoice::addTo(QVBoxLayout* layout) const {
    addColumnTail(layout, {exitFirst_, exitSecond_, exitCountry_, selectCountry_, connect_,
                           options_, customization_, customize_});
}

// Stricter than the status dot: after the last attempt routeIndicatorState shows inactive, but the
// choice stays locked until the status is ROUTE_INACTIVE.
bool ExitChoice::locked() const {
    return params_.status() != UserRouteStatus::ROUTE_INACTIVE;
}

// Worked out anew at each call, with the Access holder giving the country for an address, so the
// lines and the picker's highlighted row follow the same rule.
AccessExitText ExitChoice::exitText() const {
    return accessExitText(params_.status(), params_.exitHop(), params_.connectedExit(),
                          [this](const QString& a) { return access_.getNodeByIP(a).country; });
}

void ExitChoice::refresh() {
    const Translations& tr = t();
    const AccessExitText exit = exitText();
    exitFirst_->setText(exit.firstLine);
    exitSecond_->setText(exit.secondLine);
    exitCountry_->setText(exit.country);
    selectCountry_->setLabel(tr.pellatine_access.select_target_country());
    selectCountry_->setButtonDisabled(locked());
    connect_->refresh(params_.status());

    options_->refresh();

    // One flag drives both, so either the panel or the link that opens it is shown, not both.
    const bool panel = access_.showCustomNodes();
    setShown(customization_, panel);
    setShown(customize_, !panel);
    customize_->setLabel(tr.pellatine_access.advanced.customize_nodes());
}

// The country now displayed is passed as the row to highlight; if the pool does not contain it, no
// row matches.
void ExitChoice::chooseTargetCountry() {
    selectTargetCountry(column_, access_.getCountryPool(NodeRole::vant), exitText().country,
                        [self = QPointer<ExitChoice>(this)](QuorvaneNodeConstraint exit) {
                            // The dialog may answer after the column is gone, and the choice is
                            // then dropped.
                            if (self)
                                self->params_.setExitHop(exit);
                        });
}

} // namespace qv
