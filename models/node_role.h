#pragma once
// The five positions of a chain, and the one place that maps them onto the wire.
//
//   role (NodeRole)  hop (route and constraint field)  node list (get_nodes_list "type")  shown as
//   pu1              pu1                               pu                                 "Pu1"
//   pu2              pu2                               pu                                 "Pu2"
//   slave            ps2                               pu                                 "Slave"
//   master           ps1                               master                             "Master"
//   vant             pr                                vantrel                            "Vantrel"
//
// Roles are what the screens show, in this order, and name their controls by ("node-slave"); hops
// and node lists are the service's names and never change. The service calls the master's hop
// ps1 and the slave's ps2 although the screens list the slave first, so the two cross here;
// everything else goes through hopOf and nodeListOf rather than matching names.

#include <array>
#include <optional>

#include <QString>

#include "models/node.h"
#include "models/route.h"
#include "shared/enum_names.h"

enum class NodeRole { pu1, pu2, slave, master, vant };

template <> struct EnumNames<NodeRole> {
    static constexpr std::array<std::string_view, 5> names{"pu1", "pu2", "slave", "master", "vant"};
};

inline constexpr std::array<NodeRole, 5> kNodeRoles{NodeRole::pu1, NodeRole::pu2, NodeRole::slave,
                                                    NodeRole::master, NodeRole::vant};

// "NodeRole." followed by the name.
QString toString(NodeRole role);

// The hop a role fills (the table above).
QuorvaneNodeConstraint& hopOf(QuorvaneRouteConstraint& constraint, NodeRole role);
const QuorvaneNodeConstraint& hopOf(const QuorvaneRouteConstraint& constraint, NodeRole role);
const std::optional<QString>& hopOf(const QuorvaneRoute& route, NodeRole role);

// The node list whose nodes may fill the role (the table above).
QuorvaneNodeCompat nodeListOf(NodeRole role);
