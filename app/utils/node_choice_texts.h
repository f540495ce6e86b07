#pragma once
// The texts of the node choices: the role buttons of the node customisation panels, the rows of
// their pickers, the role labels of the map and the exit lines of the access column. Pure, in the
// current language.

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "models/node.h"
#include "models/node_role.h"
#include "models/route.h"
#include "models/user_route_status.h"

// What a role button shows: the stored choice and the node the running route uses.
struct HopLabelInput {
    QuorvaneNodeConstraint hop;
    // The role's address in the running route; none while none runs.
    std::optional<QString> current;
    // The country of the node at `current` in the role's pool ("" when the pool has none).
    QString currentCountry;
    // The country of the node at the hop's address ("unknown" when no node has it).
    QString hopAddressCountry;
};

// The access panel: "Automatic (Current: 10.0.0.5 (Germany))", "Current: … [Europe]", …
QString accessHopLabel(const HopLabelInput& in);
// The gateway panel: "Automatic (Current: 10.0.0.5)", and "Automatic " while no route runs.
QString lumivossHopLabel(const HopLabelInput& in);

// The title of a role's pickers ("Select Pu1 Node", …).
QString nodeDialogTitle(NodeRole role);
// The first picker's rows: "Automatic", "By continent", "By country", "By node IP".
QStringList constraintKindItems();
// A node in the "By node IP" picker: "198.51.100.4 (France)".
QString nodeChoiceRow(const QuorvaneNode& node);

// The fixed label of a role on the map ("Pu1", "Pu2", "Slave", "Master", "Vantrel"); "" for none.
QString mapRoleLabel(std::optional<NodeRole> role);

// The access column's exit lines; the country is shown in bold after the second line.
struct AccessExitText {
    QString firstLine;
    QString secondLine;
    QString country;
};
// `connected` is the running exit address (none while no privacy route runs); `countryOf` gives
// the country of the node at an address ("unknown" when no node has it). While the route is
// active the public address shown is the running one, so that it matches the country; the
// configured one only stands in while the running one is unknown.
AccessExitText accessExitText(UserRouteStatus status, const QuorvaneNodeConstraint& exitHop,
                              const std::optional<QString>& connected,
                              const std::function<QString(const QString&)>& countryOf);
