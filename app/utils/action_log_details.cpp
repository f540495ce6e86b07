/*
 * Turns one action log entry into titles, headings, rows and plain text, without keeping any state
 * between calls. The list of sections comes from which optional parts the entry carries, and the
 * row builders read that same entry, so their results belong together. Labels come from the
 * current translations, while time stamps, modes and actions get their words from the action_log
 * functions. Recorded JSON reaches the screen through one shared value form.
 */
#include "app/utils/action_log_details.h"

#include "app/utils/action_log_text.h"
#include "i18n/translations.h"

namespace log_details {

std::vector<Section> sections(const ActionLog& log) {
    // General and route parameters are there for any entry. The others follow in display order, so
    // a new section must be pushed at the place where it should appear.
    std::vector<Section> out{Section::general, Section::routeParams};
    if (log.route.routeConstraint)
        out.push_back(Section::routeConstraint);
    if (log.route.route)
        out.push_back(Section::connectedRoute);
    // A missing change map and an empty one are treated alike, so no heading stands over an empty
    // section.
    if (log.changes && !log.changes->empty())
        out.push_back(Section::changes);
    if (log.error)
        out.push_back(Section::errors);
    return out;
}

QString sectionHeading(Section section) {
    const auto& a = t().audit_log;
    switch (section) {
    case Section::general:
        return a.general();
    case Section::routeParams:
        return a.route_params();
    case Section::routeConstraint:
        return a.route_constraint();
    case Section::connectedRoute:
        return a.connected_route_details();
    case Section::changes:
        return a.changes();
    case Section::errors:
        return a.errors();
    }
    // Reached only by a value outside the enum. Without a default case, compilers that check
    // switches can point out a section added without a heading.
    return QString();
}

QString routeTitle(const ActionLog& log) {
    return log.route.name.isEmpty() ? QStringLiteral("Route #") + log.route.id : log.route.name;
}

QString dialogTitle(const ActionLog& log) {
    return t().audit_log.log_details() + QStringLiteral(" - ") + routeTitle(log);
}

std::vector<Row> generalRows(const ActionLog& log) {
    const auto& a = t().audit_log;
    return {
        {a.timestamp(), action_log::formatTimestamp(log.timestamp)},
        {a.mode(), action_log::modeLabel(log.connectionMode)},
        // The action's words are its chip label: the value's name without "route".
        {a.action(), action_log::actionLabel(log.action)},
        {a.status(), enumQName(log.status).toUpper()},
        {a.user(), log.user},
    };
}

std::vector<Row> routeParamRows(const ActionLog& log) {
    const auto& a = t().audit_log;
    const RouteSnapshot& r = log.route;
    std::vector<Row> rows{
        {QStringLiteral("ID"), r.id},
        {a.name(), r.name},
        {a.data_source(), r.dataSource},
        {a.source_filter(), r.dataSourceFilter},
    };
    // Pushed between the source filter and the refresh period because the order of the pushes is
    // the order of the rows. The list is written to JSON first so that valueText can give it the
    // same form as other recorded values.
    if (log.connectionMode == ConnectionMode::access)
        rows.push_back({a.destination_filter(), valueText(json::writeAll(r.destinationFilters))});
    rows.push_back({a.refresh_period(), r.refreshPeriod});
    rows.push_back(
        {a.start_on_boot(), r.startOnBoot ? QStringLiteral("true") : QStringLiteral("false")});
    return rows;
}

std::vector<Hop> constraintHops(const ActionLog& log) {
    if (!log.route.routeConstraint)
        return {};
    const QuorvaneRouteConstraint& c = *log.route.routeConstraint;
    auto hop = [](const char* name, const QuorvaneNodeConstraint& n) {
        // A hop counts as automatic when country, IP and continent are all unset; any one of them
        // makes it a chosen node.
        return Hop{QString::fromLatin1(name), n.toDisplayString(),
                   !n.country && !n.ip && !n.continent};
    };
    std::vector<Hop> hops{hop("PU1", c.pu1), hop("PU2", c.pu2), hop("PS1", c.ps1),
                          hop("PS2", c.ps2)};
    if (log.connectionMode == ConnectionMode::access)
        hops.push_back(hop("PR", c.pr));
    return hops;
}

QString valueText(const Json& value) {
    return json::kvText(value);
}

QString prettyPrintJson(const Json& map) {
    QString out;
    // A value that is not a map has no keys to walk, so it becomes a single line in its value
    // form.
    if (!map.is_object())
        return valueText(map) + QLatin1Char('\n');
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = toQ(it.key());
        const Json& v = it.value();
        if (v.is_object()) {
            out += key + QStringLiteral(":\n");
            // Only this one level is indented: a map or list inside the inner map stays on its
            // key's line in the value form. An empty inner map leaves just the key and its colon.
            for (auto inner = v.begin(); inner != v.end(); ++inner)
                out += QStringLiteral("  ") + toQ(inner.key()) + QStringLiteral(": ") +
                       valueText(inner.value()) + QLatin1Char('\n');
        } else if (v.is_array()) {
            out += key + QStringLiteral(": [") + QString::number(v.size()) +
                   QStringLiteral(" items]\n");
        } else {
            out += key + QStringLiteral(": ") + valueText(v) + QLatin1Char('\n');
        }
    }
    return out;
}

QString changeHeading(const QString& name) {
    // QString::replace changes the string it is called on, so it works on a copy of the constant
    // argument.
    QString out = name;
    return out.replace(QLatin1Char('_'), QLatin1Char(' ')).toUpper();
}

} // namespace log_details
