#pragma once
// The five positions of a chain. The role's index picks the hop of a constraint and of a route,
// and the node list that feeds it; every holder and panel uses this one mapping.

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

// slave lives in ps2 and master in ps1: the crossing is deliberate.
QuorvaneNodeConstraint& hopOf(QuorvaneRouteConstraint& constraint, NodeRole role);
const QuorvaneNodeConstraint& hopOf(const QuorvaneRouteConstraint& constraint, NodeRole role);
const std::optional<QString>& hopOf(const QuorvaneRoute& route, NodeRole role);

// The node list ("get_nodes_list" type) whose nodes may fill the role.
QuorvaneNodeCompat nodeListOf(NodeRole role);
