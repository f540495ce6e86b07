/*
 * Converts routes, hop constraints and stored rules to and from JSON, and gives their text forms.
 * A route constraint is built from five node constraints, and its JSON form also serves clone()
 * and toString(). Rules embed that form together with the running route. The start-on-boot flag
 * belongs to the outer object in most of these forms, so the constraint writes it only on request.
 */
#include "models/route.h"

#include <QStringList>

namespace {
Json optionalText(const std::optional<QString>& text) {
    return json::fromQ(text);
}
} // namespace

QuorvaneRoute QuorvaneRoute::fromJson(const Json& json) {
    json::asObject(json, "route");
    QuorvaneRoute r;
    r.id = json::reqInt(json, "id");
    r.pu1 = json::optText(json, "pu1");
    r.pu2 = json::optText(json, "pu2");
    r.ps1 = json::optText(json, "ps1");
    r.ps2 = json::optText(json, "ps2");
    r.pr = json::optText(json, "pr");
    r.status = reqEnum<UserRouteStatus>(json, "status");
    if (const Json* service = json::optObject(json, "service"))
        r.service = QuorvaneTenantAccess::fromJson(*service);
    // The service is loose about the case of the mode; an unknown text means privacy.
    if (const auto mode = json::optText(json, "mode"))
        r.mode = enumFromNameCi<QuorvaneMode>(toStd(*mode)).value_or(QuorvaneMode::privacy);
    return r;
}

Json QuorvaneRoute::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["pu1"] = optionalText(pu1);
    j["pu2"] = optionalText(pu2);
    j["ps1"] = optionalText(ps1);
    j["ps2"] = optionalText(ps2);
    j["pr"] = optionalText(pr);
    j["status"] = std::string(enumName(status));
    // The key is always present, with null for a route that reaches no service.
    j["service"] = service ? service->rawData.get() : Json(nullptr);
    j["mode"] = std::string(enumName(mode));
    return j;
}

QString QuorvaneRoute::toString() const {
    return json::kvText(toJson());
}

QuorvaneNodeConstraint QuorvaneNodeConstraint::fromJson(const Json& json) {
    json::asObject(json, "node constraint");
    QuorvaneNodeConstraint c;
    c.country = json::optText(json, "country");
    c.ip = json::optText(json, "ip");
    c.continent = json::optText(json, "continent");
    return c;
}

Json QuorvaneNodeConstraint::toJson() const {
    Json j = Json::object();
    j["country"] = optionalText(country);
    j["ip"] = optionalText(ip);
    j["continent"] = optionalText(continent);
    return j;
}

QString QuorvaneNodeConstraint::toDisplayString() const {
    // Tests for absence, not for empty text: only a constraint with none of the three set is an
    // automatic choice.
    if (!country && !ip && !continent)
        return QStringLiteral("Automatic");
    // The parts follow a fixed order, address before country before continent: country "DE" with
    // continent "EU" gives "Country: DE, Continent: EU".
    QStringList parts;
    if (ip && !ip->isEmpty())
        parts << QStringLiteral("IP: ") + *ip;
    if (country && !country->isEmpty())
        parts << QStringLiteral("Country: ") + *country;
    if (continent && !continent->isEmpty())
        parts << QStringLiteral("Continent: ") + *continent;
    return parts.join(QStringLiteral(", "));
}

QuorvaneRouteConstraint QuorvaneRouteConstraint::fromJson(const Json& json) {
    json::asObject(json, "route constraint");
    QuorvaneRouteConstraint c;
    // Each of the five hops must be an object, even one left to automatic choice; it is the fields
    // inside that may be absent.
    c.pu1 = QuorvaneNodeConstraint::fromJson(json::reqObject(json, "pu1"));
    c.pu2 = QuorvaneNodeConstraint::fromJson(json::reqObject(json, "pu2"));
    c.ps1 = QuorvaneNodeConstraint::fromJson(json::reqObject(json, "ps1"));
    c.ps2 = QuorvaneNodeConstraint::fromJson(json::reqObject(json, "ps2"));
    c.pr = QuorvaneNodeConstraint::fromJson(json::reqObject(json, "pr"));
    // Optional because toJson(false) leaves the key out, and clone() reads exactly that form back.
    c.startOnBoot = json::boolOr(json, "start_on_boot", false);
    return c;
}

Json QuorvaneRouteConstraint::toJson(bool encodeStartOnBoot) const {
    Json j = Json::object();
    j["pu1"] = pu1.toJson();
    j["pu2"] = pu2.toJson();
    j["ps1"] = ps1.toJson();
    j["ps2"] = ps2.toJson();
    j["pr"] = pr.toJson();
    if (encodeStartOnBoot)
        j["start_on_boot"] = startOnBoot;
    return j;
}

bool QuorvaneRouteConstraint::hasDuplicatedNodes() const {
    QStringList seen;
    // Pointers avoid copying the constraints. If pu1 and pr ask for the same address, seen already
    // holds it when the loop reaches pr, and the result is true.
    for (const auto* hop : {&pu1, &pu2, &ps1, &ps2, &pr}) {
        // Hops without an address are skipped, so several automatic hops do not count as
        // duplicates of each other.
        if (!hop->ip)
            continue;
        if (seen.contains(*hop->ip))
            return true;
        seen << *hop->ip;
    }
    return false;
}

QuorvaneRouteConstraint QuorvaneRouteConstraint::clone() const {
    // With the key left out, fromJson falls back to false, so the copy of a constraint whose
    // startOnBoot is true does not compare equal to it.
    return fromJson(toJson(false));
}

QString QuorvaneRouteConstraint::toString() const {
    return json::kvText(toJson(false));
}

Json QuorvaneConstraintBase::toJsonBase(bool encodeRoute) const {
    Json j = Json::object();
    // The nested constraint's own startOnBoot is not written; the rule's flag below is the one
    // that goes out.
    j["quorvaneRouteConstraint"] =
        quorvaneRouteConstraint ? quorvaneRouteConstraint->toJson(false) : Json(nullptr);
    j["dataSource"] = json::fromQ(dataSource);
    j["dataSourceFilter"] = json::fromQ(dataSourceFilter);
    if (encodeRoute) {
        // A rule without a running route writes null here, unlike the empty object of the other
        // branch.
        j["Route"] = route ? route->toJson() : Json(nullptr);
        j["refreshPeriod"] = json::fromQ(refreshPeriod);
        j["startOnBoot"] = startOnBoot;
    } else {
        // The same keys are written with fixed values, so both branches give an object of the same
        // shape; the constraint and data source above are real in either case.
        j["Route"] = Json::object();
        j["refreshPeriod"] = "Off";
        j["startOnBoot"] = false;
    }
    return j;
}
