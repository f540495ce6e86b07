// The service's identity, node lists, connection settings and routes.
#include "tools/service_sim/sim_handlers.h"

#include <QStringList>

namespace qv::sim {

// Starts, stops, restarts and lists simulated routes, and answers queries about nodes and
// connection settings. A start request passes the sign-in check, the check of its shape and, for a
// tunnel, the check of the service; then a skeleton goes through the engine, which picks the nodes
// and starts the route. The caller gets only the new route's id and uses it in later requests.
// Settings, services and routes live in the engine's state, which all the handlers share.
Json routeSkeleton(const char* mode) {
    return Json{{"id", -1},
                {"pu1", nullptr},
                {"pu2", nullptr},
                {"ps1", nullptr},
                {"ps2", nullptr},
                {"pr", nullptr},
                {"status", "PENDING_START"},
                {"service", nullptr},
                {"mode", mode}};
}

// An empty result means go on; otherwise the caller returns the contained reply as its own. Only
// the presence of a token is tested, not its valid flag.
std::optional<SimReply> requireSignedIn(const SimState& state) {
    if (!state.token)
        return SimReply::platform("ERR_AUTH_REQUIRED", QStringLiteral("Please sign in first"));
    return std::nullopt;
}

namespace {

// Shared last step of every start. Nodes must be picked while the route is still held here,
// because startRoute takes it over. If picking fails, no route is started.
SimReply started(SimEngine& e, Json route, const Json& constraint, const QString& feature) {
    if (auto refused = e.pickNodes(constraint, route))
        return *refused;
    SimReply r;
    const std::int64_t id = e.startRoute(std::move(route), r, feature);
    // Set after startRoute has had the reply in hand, so only the data is replaced and the rest of
    // the reply stays as the engine left it.
    r.data = Json{{"routeId", id}};
    return r;
}

// Compares nothing but "_id", so other fields may differ from the stored service. The result
// points into the state's list and is null when the id is not there.
const Json* knownService(const SimState& s, const Json& service) {
    for (const Json& known : s.services)
        if (known["_id"] == service["_id"])
            return &known;
    return nullptr;
}

// The mode decides which other keys are allowed, so it is read before the exact key check of each
// branch.
SimReply routeStart(SimEngine& e, const Json& d) {
    if (auto refused = requireSignedIn(e.state()))
        return *refused;
    const QString mode = req::text(d, "mode");
    if (mode == QLatin1String("privacy")) {
        req::exactKeys(d, {"mode", "routeConstraint"}, "data");
        req::routeConstraint(d["routeConstraint"], "routeConstraint", false);
        return started(e, routeSkeleton("privacy"), d["routeConstraint"],
                       QStringLiteral("privacy"));
    }
    if (mode != QLatin1String("tunnel"))
        throw BadRequest("\"mode\" must be \"privacy\" or \"tunnel\"");
    // Stays null when the request names the service directly; started then receives a null
    // constraint.
    Json service;
    Json chain;
    // A tunnel request comes in two shapes: a full rule with a service and a node constraint, or
    // the bare service. The presence of this key chooses between them.
    if (d.contains("serviceConstraints")) {
        req::exactKeys(d, {"mode", "serviceConstraints"}, "data");
        req::serviceRule(d["serviceConstraints"], "serviceConstraints");
        service = d["serviceConstraints"]["quorvaneServices"];
        chain = d["serviceConstraints"]["tunnelRouteConstraint"];
    } else {
        req::exactKeys(d, {"mode", "service"}, "data");
        req::tenantAccess(d["service"], "service");
        service = d["service"];
    }
    const Json* known = knownService(e.state(), service);
    if (!known)
        return SimReply::platform("ERR_USER_NOT_PERMITTED",
                                  QStringLiteral("This service is not shared with you"));
    // Read from the stored service and not from the request, whose copy may be out of date.
    if (!(*known)["status"]["active"].get<bool>())
        return SimReply::sdk(sdk_code::connectivity_error,
                             toQ((*known)["nickname"].get<std::string>()) +
                                 QStringLiteral(" is offline"));
    Json route = routeSkeleton("tunnel");
    route["service"] = service; // echoed as the interface sent it
    return started(e, std::move(route), chain, QStringLiteral("tunnel"));
}

// Starts a privacy route from a platform rule and, if that rule is stored, records the new route
// in it.
SimReply routeFromConfig(SimEngine& e, const Json& d) {
    if (auto refused = requireSignedIn(e.state()))
        return *refused;
    req::exactKeys(d, {"multiRouteConstraints"}, "data");
    const Json& rule = d["multiRouteConstraints"];
    req::platformRule(rule, "multiRouteConstraints");
    SimReply r = started(e, routeSkeleton("privacy"), rule["quorvaneRouteConstraint"],
                         QStringLiteral("platform rule"));
    if (!r.errorClass) {
        // JSON object keys are text, so an Id of 7 is looked up as "7".
        // do_set_platform_route_constraint builds its keys the same way, and the two must agree.
        const std::string key = std::to_string(rule["Id"].get<std::int64_t>());
        Json& stored = e.state().platformRouteConstraints;
        // Assigning through an absent key would create an entry holding nothing but a route, so a
        // rule that was never stored is left out.
        if (stored.contains(key))
            if (const Json* route = e.state().findRoute(r.data["routeId"].get<std::int64_t>()))
                stored[key]["Route"] = *route;
    }
    return r;
}

// Serves both stop and restart. The key is a parameter because the requests spell it differently,
// "routeId" for stop and "routeID" for restart, and the match is case-sensitive.
SimReply routeId(SimEngine& e, const Json& d, const char* key, bool restart) {
    req::exactKeys(d, {key}, "data");
    const std::int64_t id = req::integer(d, key);
    SimReply r;
    if (restart) {
        // A restart needs an existing route and says so itself, while a stop passes the id to the
        // engine unchecked.
        if (!e.state().findRoute(id))
            return SimReply::sdk(sdk_code::internal_error,
                                 QStringLiteral("No route with the id %1").arg(id));
        e.restartRoute(id, r);
    } else {
        e.stopRoute(id, r);
    }
    return r;
}

} // namespace

void registerRouteHandlers(std::map<QString, SimEngine::Handler>& t) {
    t["get_service_info"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        Json out = Json::object();
        out["preBootError"] =
            e.state().preBootError ? Json(toStd(*e.state().preBootError)) : Json();
        out["ciCommitSHA"] = toStd(e.state().buildId);
        return SimReply::ok(out);
    };
    t["get_nodes_list"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"type"}, "data");
        const QString type = req::text(d, "type");
        // The type is checked before the sign-in, so a wrong type is a bad request even when
        // signed out.
        auto it = e.state().nodeLists.find(type);
        if (it == e.state().nodeLists.end())
            throw BadRequest(
                ("\"type\" must be \"vantrel\", \"master\" or \"pu\", got \"" + toStd(type) + "\"")
                    .c_str());
        if (auto refused = requireSignedIn(e.state()))
            return *refused;
        return SimReply::okView("list", it->second);
    };
    t["get_nodes_country"] = [](SimEngine& e, const Json&) {
        // Keeps countries in the order they first appear: nodes in FR, DE, FR give FR, DE.
        QStringList countries;
        for (const Json& n : e.state().nodeLists[QStringLiteral("vantrel")]) {
            const QString c = toQ(n["location"]["country"].get<std::string>());
            if (!countries.contains(c))
                countries << c;
        }
        Json list = Json::array();
        for (const QString& c : countries)
            list.push_back(toStd(c));
        return SimReply::ok(Json{{"list", list}});
    };
    t["get_connection_settings"] = [](SimEngine& e, const Json&) {
        return SimReply::ok(
            Json{{"autoReconnect", e.state().autoReconnect}, {"killSwitch", e.state().killSwitch}});
    };
    t["do_set_connection_settings"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"autoReconnect", "killSwitch"}, "data");
        e.state().autoReconnect = req::boolean(d, "autoReconnect");
        e.state().killSwitch = req::boolean(d, "killSwitch");
        return SimReply::ok();
    };
    t["get_all_routes"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        // Made an array explicitly, so that no routes gives [] and not null.
        Json routes = Json::array();
        for (const Json& r : e.state().routes)
            routes.push_back(r);
        return SimReply::ok(Json{{"routes", routes}});
    };
    t["get_route"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"routeId"}, "data");
        const Json* r = e.state().findRoute(req::integer(d, "routeId"));
        // An unknown id yields a null route and no error, unlike restart_route and
        // get_auto_reconnect_status.
        return SimReply::ok(Json{{"route", r ? *r : Json()}});
    };
    t["do_route_start"] = routeStart;
    t["do_set_user_route_from_config"] = routeFromConfig;
    t["do_route_stop"] = [](SimEngine& e, const Json& d) {
        return routeId(e, d, "routeId", false);
    };
    t["restart_route"] = [](SimEngine& e, const Json& d) { return routeId(e, d, "routeID", true); };
    t["restart_service_route"] = [](SimEngine& e, const Json& d) {
        return routeId(e, d, "routeID", true);
    };
    t["clear_inactive_routes"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        auto& routes = e.state().routes;
        // Drops only routes in these two end states; pending and running ones stay, and their
        // order is kept.
        std::erase_if(routes, [](const Json& r) {
            return r["status"] == "ROUTE_INACTIVE" || r["status"] == "MAX_ATTEMPTS_REACHED";
        });
        return SimReply::ok();
    };
    // Accepted without reading the data or changing any state, as is the request below.
    t["clear_tunnel_route_constraint"] = [](SimEngine&, const Json&) { return SimReply::ok(); };
    t["stop_vpn_tunnel"] = [](SimEngine&, const Json&) { return SimReply::ok(); };
    t["get_auto_reconnect_status"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"routeId"}, "data");
        const std::int64_t id = req::integer(d, "routeId");
        if (!e.state().findRoute(id))
            return SimReply::sdk(sdk_code::internal_error,
                                 QStringLiteral("No route with the id %1").arg(id));
        return SimReply::ok(e.reconnectStatus(id));
    };
}

} // namespace qv::sim
