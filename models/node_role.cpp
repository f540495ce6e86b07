/*
 * Maps a role onto the hop field of a constraint or a route, and onto the node list that supplies
 * its candidates. The hopOf overloads return references into the object passed in, so that object
 * must outlive the result.
 */
#include "models/node_role.h"

QString toString(NodeRole role) {
    return QStringLiteral("NodeRole.") + enumQName(role);
}

QuorvaneNodeConstraint& hopOf(QuorvaneRouteConstraint& constraint, NodeRole role) {
    switch (role) {
    case NodeRole::pu1:
        return constraint.pu1;
    case NodeRole::pu2:
        return constraint.pu2;
    case NodeRole::slave:
        return constraint.ps2;
    case NodeRole::master:
        return constraint.ps1;
    case NodeRole::vant:
        // Leaves the switch for the shared return below, so every path returns a hop. With no
        // default label, a compiler can warn about a role added without a case.
        break;
    }
    return constraint.pr;
}

const QuorvaneNodeConstraint& hopOf(const QuorvaneRouteConstraint& constraint, NodeRole role) {
    // The other overload only picks a member and writes nothing, so dropping const changes no
    // data, and the result is const again.
    return hopOf(const_cast<QuorvaneRouteConstraint&>(constraint), role);
}

const std::optional<QString>& hopOf(const QuorvaneRoute& route, NodeRole role) {
    switch (role) {
    case NodeRole::pu1:
        return route.pu1;
    case NodeRole::pu2:
        return route.pu2;
    case NodeRole::slave:
        return route.ps2;
    case NodeRole::master:
        return route.ps1;
    case NodeRole::vant:
        break;
    }
    return route.pr;
}

QuorvaneNodeCompat nodeListOf(NodeRole role) {
    switch (role) {
    case NodeRole::master:
        return QuorvaneNodeCompat::master;
    case NodeRole::vant:
        return QuorvaneNodeCompat::vantrel;
    // Covers pu1, pu2 and slave; a newly added role would land here without a warning.
    default:
        return QuorvaneNodeCompat::pu;
    }
}
