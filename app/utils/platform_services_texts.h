#pragma once
// The texts of a service's two chains: the tunnel and privacy columns of the services table, the
// labels of the route editor's node selectors, and the row rules of that table. Pure, in the
// current language.

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "app/utils/node_choice_texts.h"
#include "models/node.h"
#include "models/node_role.h"
#include "models/route.h"
#include "models/user_route_status.h"

namespace platform_services {

// What the node lists say about addresses.
struct NodeLookup {
    // The role's node list.
    std::function<std::vector<QuorvaneNode>(NodeRole)> pool;
    // The node at an address, or a placeholder with the country "unknown".
    std::function<QuorvaneNode(const QString&)> nodeByIP;
};

// A hop's choice and the node its running route uses (none while none runs).
HopLabelInput hopInput(const QuorvaneNodeConstraint& hop, const std::optional<QString>& current,
                       NodeRole role, const NodeLookup& nodes);

// "Automatic", the country, "198.51.100.4 (France)" or the continent.
QString getConstraint(const QuorvaneNodeConstraint& hop, const NodeLookup& nodes);
// The privacy column: five indented lines, then a line of four blanks.
QString getConstraintDataForTableDisplay(const QuorvaneRouteConstraint& constraint,
                                         const NodeLookup& nodes);
// One hop of the tunnel column: "Automatic\n    Current: 10.0.0.5 (Germany)", …
QString getNodeDisplay(const HopLabelInput& in);
// The tunnel column with the nodes of the running route: four indented lines, then four blanks.
QString getRouteDataForTableDisplay(const QuorvaneRouteConstraint& constraint,
                                    const std::optional<QuorvaneRoute>& running,
                                    const NodeLookup& nodes);
// The editor's selector label: "Automatic (Current: …)", "Current: … [Europe]", …
QString getNodeDisplayConstraint(const HopLabelInput& in);

// "...5678" for an id longer than four characters, else the id.
QString shortRouteId(const QString& id);

// What a row of the services table shows for its service and route.
struct ServiceRowState {
    // False: the red close mark and "Offline" instead of the status indicator.
    bool online = false;
    QString connectLabel;
    // Primary style for connect and edit (inactive route), for open (active route).
    bool connectPrimary = false;
    bool openPrimary = false;
    bool connectEnabled = false;
    bool editEnabled = false;
    bool openEnabled = false;
    // The refresh icon is black (else grey); it can be pressed only with a recorded route too.
    bool refreshActive = false;
    bool refreshEnabled = false;
};
ServiceRowState serviceRowState(bool online, UserRouteStatus status, bool waiting, bool hasRoute);

bool isConnectButtonDisable(bool online, UserRouteStatus status, bool waiting);
bool isEditButtonDisable(bool online, UserRouteStatus status, bool waiting);

} // namespace platform_services
