// Stored rules, the application mode, the retry flags and the destination filters.
#include "tools/service_sim/sim_handlers.h"

#include <QRegularExpression>

namespace qv::sim {
namespace {

// Stores and returns route rules, retry flags and the application mode, and converts destination
// filters between text lines and JSON. Setters check the request and write into the engine's
// state; the matching getters read the same fields back, with null standing for a rule or mode
// that is not set. The filter conversions keep no state: one splits a line at semicolons and its
// parts at commas, the other joins them again. Malformed requests throw BadRequest, while unusable
// filters get an ordinary error reply, often with this text.
const char* kFilterError = "Failed to parse fields for destination filter. Destination filter "
                           "must include protocols, addresses, and ports.";

// Returns the command only if it is in the caller's list, so a handler can branch on the result
// and treat its last case as the one remaining command.
QString command(const Json& d, std::initializer_list<const char*> allowed) {
    const QString c = req::text(d, "command");
    for (const char* a : allowed)
        if (c == QLatin1String(a))
            return c;
    throw BadRequest("unknown \"command\" \"" + toStd(c) + "\"");
}

bool isAddress(const QString& a) {
    static const QRegularExpression v4(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto m = v4.match(a);
    if (m.hasMatch()) {
        for (int i = 1; i <= 4; ++i)
            if (m.captured(i).toInt() > 255)
                return false;
        return true;
    }
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:]+$"));
    return a.contains(QLatin1Char(':')) && v6.match(a).hasMatch();
}

bool isPort(const QString& p) {
    bool ok = false;
    const int n = p.toInt(&ok);
    // Both ends, 0 and 65535, are valid. Empty text fails because toInt clears ok.
    return ok && n >= 0 && n <= 65535;
}

// One comma-separated part ("any", "*", values, "!value" exclusions, "a-b" ranges), in order.
std::optional<Json> parseValues(const QString& part, bool (*valid)(const QString&)) {
    Json values = Json::array();
    bool any = false;
    // Empty pieces are kept by the split and then fail the check, so an empty part or a trailing
    // comma as in "80," makes the whole part invalid.
    for (QString item : part.split(QLatin1Char(','))) {
        item = item.trimmed();
        if (item == QLatin1String("any") || item == QLatin1String("*")) {
            any = true;
            continue;
        }
        // Tested before the hyphen, so "!80-90" is read as excluding the single value "80-90",
        // which isPort refuses. Ranges cannot be excluded.
        if (item.startsWith(QLatin1Char('!'))) {
            const QString v = item.mid(1).trimmed();
            if (!valid(v))
                return std::nullopt;
            values.push_back(Json{{"kind", "exclude"}, {"value", toStd(v)}});
        } else if (item.contains(QLatin1Char('-'))) {
            const QString from = item.section(QLatin1Char('-'), 0, 0).trimmed();
            // Takes everything after the first hyphen: "80-90" gives 80 and 90, but "1-2-3" gives
            // 1 and "2-3", which then fails the check.
            const QString to = item.section(QLatin1Char('-'), 1).trimmed();
            if (!valid(from) || !valid(to))
                return std::nullopt;
            values.push_back(Json{{"kind", "range"}, {"from", toStd(from)}, {"to", toStd(to)}});
        } else {
            if (!valid(item))
                return std::nullopt;
            values.push_back(Json{{"kind", "value"}, {"value", toStd(item)}});
        }
    }
    return Json{{"any", any}, {"values", values}};
}

// The reverse of parseValues, except that "any" moves to the front: "80,any" comes back as
// "any,80". Missing fields count as false or empty.
QString serialiseValues(const Json& part) {
    QStringList out;
    if (part.value("any", false))
        out << QStringLiteral("any");
    for (const Json& v : part.value("values", Json::array())) {
        // A kind other than these two, or none at all, is written as a plain value.
        const std::string kind = v.value("kind", "");
        if (kind == "exclude")
            out << QLatin1Char('!') + toQ(v.value("value", ""));
        else if (kind == "range")
            out << toQ(v.value("from", "")) + QLatin1Char('-') + toQ(v.value("to", ""));
        else
            out << toQ(v.value("value", ""));
    }
    return out.join(QLatin1Char(','));
}

// One unusable line refuses the whole request, so the caller gets either every filter or none.
SimReply parseFilters(SimEngine&, const Json& d) {
    req::exactKeys(d, {"destination_filters_size", "destination_filters"}, "data");
    // Checked for its form only; the loop goes by the lines themselves.
    const std::int64_t count = req::integer(d, "destination_filters_size");
    const QStringList lines = req::texts(d, "destination_filters");
    if (count < 0)
        throw BadRequest("\"destination_filters_size\" must not be negative");
    Json list = Json::array();
    for (const QString& line : lines) {
        // Blank lines are passed over, so the result may hold fewer filters than the request has
        // lines.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() != 3)
            return SimReply::sdk(sdk_code::protocol_error, QString::fromLatin1(kFilterError));
        // Lower-cased for the comparison, so "TCP" is accepted; the error reply quotes the text as
        // it was typed.
        const QString protocol = parts[0].trimmed().toLower();
        static const QStringList protocols = {"tcp", "udp", "icmp", "any", "*"};
        if (!protocols.contains(protocol))
            return SimReply::sdk(sdk_code::protocol_error,
                                 QStringLiteral("Unknown protocol \"%1\"").arg(parts[0].trimmed()));
        auto addresses = parseValues(parts[1], isAddress);
        auto ports = parseValues(parts[2], isPort);
        if (!addresses || !ports)
            return SimReply::sdk(sdk_code::protocol_error, QString::fromLatin1(kFilterError));
        // The star is stored as "any", so readers of the JSON meet one spelling only: "*;*;*" is
        // serialised again as "any;any;any".
        list.push_back(
            Json{{"protocols", {{"protocol", toStd(protocol == "*" ? "any" : protocol)}}},
                 {"addresses", *addresses},
                 {"ports", *ports}});
    }
    return SimReply::ok(Json{{"list", list}});
}

// Here "protocols" names the list of whole filters, and each filter has a "protocols" object of
// its own. The output keeps the order of the input.
SimReply serialiseFilters(SimEngine&, const Json& d) {
    req::exactKeys(d, {"protocols"}, "data");
    const Json& filters = req::list(d, "protocols");
    Json list = Json::array();
    for (const Json& f : filters) {
        req::destinationFilter(f, "protocols[]");
        // Must come before the value() calls, which throw on a null instead of using their
        // default.
        if (f["protocols"].is_null() || f["addresses"].is_null() || f["ports"].is_null())
            return SimReply::sdk(sdk_code::protocol_error, QString::fromLatin1(kFilterError));
        const QString protocol = toQ(f["protocols"].value("protocol", "any"));
        list.push_back(toStd(protocol + QLatin1Char(';') + serialiseValues(f["addresses"]) +
                             QLatin1Char(';') + serialiseValues(f["ports"])));
    }
    return SimReply::ok(Json{{"list", list}});
}

// Shared by three settings, each handing in its own stored object, so a change to one never
// reaches the others.
SimReply setRetry(Json& stored, const Json& d) {
    req::exactKeys(d, {"settingType", "autoRetryParams"}, "data");
    const QString type = req::text(d, "settingType");
    const Json& params = d["autoRetryParams"];
    req::retryParams(params, "autoRetryParams");
    // The two "Only" types leave the other flag alone. With autoRetry and killSwitch stored as
    // true and false, sending false and true under "autoRetryOnly" leaves both false.
    if (type == QLatin1String("autoRetryOnly")) {
        stored["autoRetry"] = params["autoRetry"];
    } else if (type == QLatin1String("killSwitchOnly")) {
        stored["killSwitch"] = params["killSwitch"];
    } else if (type == QLatin1String("setBoth")) {
        stored["autoRetry"] = params["autoRetry"];
        stored["killSwitch"] = params["killSwitch"];
    } else {
        throw BadRequest("unknown \"settingType\" \"" + toStd(type) + "\"");
    }
    return SimReply::ok();
}

} // namespace

void registerRuleHandlers(std::map<QString, SimEngine::Handler>& t) {
    t["get_access_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const auto& c = e.state().accessRouteConstraint;
        return SimReply::ok(Json{{"routeConstraint", c ? *c : Json()}});
    };
    t["do_set_access_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"routeConstraint", "command"}, "data");
        // Only one access constraint is held, so "delete" and "deleteAll" do the same.
        const QString c = command(d, {"add", "delete", "deleteAll"});
        if (c == QLatin1String("add")) {
            if (d["routeConstraint"].is_null())
                throw BadRequest("\"add\" needs a \"routeConstraint\"");
            req::routeConstraint(d["routeConstraint"], "routeConstraint", true);
            e.state().accessRouteConstraint = d["routeConstraint"];
        } else {
            // Removing needs no constraint, so null is fine, but one that is sent must still be
            // well formed.
            if (!d["routeConstraint"].is_null())
                req::routeConstraint(d["routeConstraint"], "routeConstraint", true);
            e.state().accessRouteConstraint.reset();
        }
        return SimReply::ok();
    };
    t["get_ap_service_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const Json& m = e.state().apServiceRouteConstraints;
        // An empty set is reported as null and not as {}; the platform rules below do likewise.
        if (m.empty())
            return SimReply::ok(Json{{"apServiceRouteConstraint", Json()}});
        return SimReply::okView("apServiceRouteConstraint", m);
    };
    t["do_set_ap_service_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"apServiceRouteConstraint", "key", "command"}, "data");
        const QString c = command(d, {"add", "delete", "deleteAll"});
        // May be null, since "deleteAll" has no use for a key. That command is therefore handled
        // before the key is required.
        const auto key = req::textOrNull(d, "key");
        Json& m = e.state().apServiceRouteConstraints;
        if (c == QLatin1String("deleteAll")) {
            m = Json::object();
            return SimReply::ok();
        }
        if (!key || key->isEmpty())
            throw BadRequest("\"" + toStd(c) + "\" needs a \"key\"");
        if (c == QLatin1String("delete")) {
            // Erasing a key that is not there changes nothing and still replies ok.
            m.erase(toStd(*key));
            return SimReply::ok();
        }
        if (d["apServiceRouteConstraint"].is_null())
            throw BadRequest("\"add\" needs an \"apServiceRouteConstraint\"");
        req::serviceRule(d["apServiceRouteConstraint"], "apServiceRouteConstraint");
        // Replaces a rule already stored under the key, so "add" also serves to change one.
        m[toStd(*key)] = d["apServiceRouteConstraint"];
        return SimReply::ok();
    };
    t["get_platform_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const Json& m = e.state().platformRouteConstraints;
        if (m.empty())
            return SimReply::ok(Json{{"platformRouteConstraint", Json()}});
        return SimReply::okView("platformRouteConstraint", m);
    };
    t["do_set_platform_route_constraint"] = [](SimEngine& e, const Json& d) {
        // Read first because the allowed keys depend on it: "delete" comes without a rule.
        const QString c = command(d, {"modify", "delete"});
        Json& m = e.state().platformRouteConstraints;
        if (c == QLatin1String("delete")) {
            req::exactKeys(d, {"key", "command"}, "data");
            m.erase(std::to_string(req::integer(d, "key")));
            return SimReply::ok();
        }
        req::exactKeys(d, {"key", "platformrouteConstraint", "command"}, "data");
        const std::int64_t key = req::integer(d, "key");
        req::platformRule(d["platformrouteConstraint"], "platformrouteConstraint");
        // Puts in the whole new rule, so a "Route" that routeFromConfig recorded in the old one is
        // lost unless the request carries it. The number becomes text, 7 as "7", to match the
        // lookup there.
        m[std::to_string(key)] = d["platformrouteConstraint"];
        return SimReply::ok();
    };
    t["get_lumivoss_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const auto& c = e.state().lumivossRouteConstraint;
        return SimReply::ok(Json{{"lumivossRouteConstraint", c ? *c : Json()}});
    };
    t["do_set_lumivoss_route_constraint"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"lumivossRouteConstraint", "command"}, "data");
        // Called only to refuse other commands. Clearing has no command of its own: it is an "add"
        // with a null rule.
        command(d, {"add"});
        if (d["lumivossRouteConstraint"].is_null()) {
            e.state().lumivossRouteConstraint.reset();
        } else {
            req::lumivossRule(d["lumivossRouteConstraint"], "lumivossRouteConstraint");
            e.state().lumivossRouteConstraint = d["lumivossRouteConstraint"];
        }
        return SimReply::ok();
    };
    t["save_application_mode"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"applicationMode"}, "data");
        const QString mode = req::text(d, "applicationMode");
        static const QStringList modes = {"pellatineAccess", "pellatineServices",
                                          "anonymisationPlatform", "anonymisationServices",
                                          "lumivoss"};
        // Compared with case, and a refused mode leaves the stored one as it was.
        if (!modes.contains(mode))
            throw BadRequest("unknown \"applicationMode\" \"" + toStd(mode) + "\"");
        e.state().applicationMode = mode;
        return SimReply::ok();
    };
    t["get_application_mode"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const auto& m = e.state().applicationMode;
        // Null until a mode has been set, so the interface can tell that from a chosen mode.
        return SimReply::ok(Json{{"applicationMode", m ? Json(toStd(*m)) : Json()}});
    };
    t["set_auto_retry_params"] = [](SimEngine& e, const Json& d) {
        // The platform, the service and the access flags are three separate objects; each setter
        // and its getter must name the same one.
        return setRetry(e.state().platformRetry, d);
    };
    t["get_auto_retry_params"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"autoRetryParams", e.state().platformRetry}});
    };
    t["set_ap_service_auto_retry_params"] = [](SimEngine& e, const Json& d) {
        return setRetry(e.state().apServiceRetry, d);
    };
    t["get_ap_service_auto_retry_params"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"autoRetryParams", e.state().apServiceRetry}});
    };
    t["set_pel_access_auto_retry"] = [](SimEngine& e, const Json& d) {
        return setRetry(e.state().pelAccessRetry, d);
    };
    t["get_pel_access_auto_retry"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"autoRetryParams", e.state().pelAccessRetry}});
    };
    t["get_parse_dest_filter"] = parseFilters;
    t["do_serialise_dest_filter"] = serialiseFilters;
}

} // namespace qv::sim
