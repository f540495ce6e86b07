#pragma once
// The texts of the platform rules table: a hop and the five-hop route of a rule, the state of a
// row's action buttons, and the label of the multi-route button. Pure, in the current language.

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "i18n/translations.h"
#include "models/node.h"
#include "models/node_role.h"
#include "models/route.h"
#include "models/user_route_status.h"

// One hop of a rule as the table shows it.
struct RuleHopInput {
    // The rule's choice for the hop; none when the rule has no route constraint.
    std::optional<QuorvaneNodeConstraint> constraint;
    // The hop's address in the rule's known route; none while the route is not known.
    std::optional<QString> current;
    // The country of the node at `current` in the role's node list ("" when none has it).
    QString currentCountry;
    // The country of the node at the choice's address ("unknown" when no node has it).
    QString addressCountry;
};

// "N/A", "Automatic", "Automatic\n    Current: 10.0.0.5 (Germany)", " Current: …", the country,
// the continent, or "10.0.0.5 (France)".
QString getNodeDisplay(const RuleHopInput& hop);

// The five lines of the "Quorvane Route" column, each indented by four blanks, the last followed
// by a line of four blanks.
QString getRouteDataForTableDisplay(const std::function<RuleHopInput(NodeRole)>& hopOf);

// What a row's buttons show for the rule's status, its waiting mark and its tick.
struct RuleRowActions {
    // The countdown to the next reconnection stands in for the connect button.
    bool countdown = false;
    // The connect button's label (the countdown's label once its count has run out).
    QString connectLabel;
    // Primary style for connect, edit and delete (secondary otherwise).
    bool primary = false;
    bool connectEnabled = false;
    bool editEnabled = false;
    bool deleteEnabled = false;
};
RuleRowActions ruleRowActions(UserRouteStatus status, bool waiting, bool selected);

// The header texts of the rules table after its tick column, the first led by `lead` (blanks).
QStringList ruleTableHeaderTexts(const QString& lead);

// The country of the node of `pool` at `address` ("" when there is none or no address).
QString countryInPool(const std::vector<QuorvaneNode>& pool, const std::optional<QString>& address);

// The lines shown of a rule's destination filters in its table cell; more end in "…", so that
// a rule of any length is one short cell.
inline constexpr qsizetype kShownDestinationLines = 5;

// The destination filters as shown, from the service's serialised texts
// ("protocols;addresses;ports"): "Protocol: …; Address: …; Port: …" per filter, at most `limit`
// lines (all when negative) and then "…". Throws GeneralError when a text has fewer than three
// parts, wherever it is in the list.
QString destinationFilterLines(const QStringList& serialised, qsizetype limit);

// The refresh periods a rule can have, in menu order.
QStringList ruleRefreshLabels();

// The multi-route button's label; any of the features' selection statuses (they share the four
// names).
template <class SelectionStatus> QString getButtonLabelForSelectedRoutes(SelectionStatus status) {
    const auto& ap = t().anonymisation_platform;
    switch (status) {
    case SelectionStatus::connectAll:
        return ap.connect_all();
    case SelectionStatus::disconnectAll:
        return ap.disconnect_all();
    case SelectionStatus::connectSelected:
        return ap.connect_selected();
    case SelectionStatus::disconnectSelected:
        return ap.disconnect_selected();
    }
    return {};
}
