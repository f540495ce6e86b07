#pragma once
// What the detail dialog of one action log entry shows: which sections, their rows, the value
// text forms and the recorded route as text. No widgets: the dialog lays these out.

#include <vector>

#include <QString>

#include "models/action_log.h"
#include "shared/json.h"

namespace log_details {

enum class Section { general, routeParams, routeConstraint, connectedRoute, changes, errors };

// The sections the entry has, in the order shown.
std::vector<Section> sections(const ActionLog& log);
QString sectionHeading(Section section);

// The route's name, or "Route #" and its id when the name is empty.
QString routeTitle(const ActionLog& log);
// "Log Details - " and the route title.
QString dialogTitle(const ActionLog& log);

struct Row {
    QString label;
    QString value;
};
std::vector<Row> generalRows(const ActionLog& log);
// The destination filters only for access entries.
std::vector<Row> routeParamRows(const ActionLog& log);

struct Hop {
    QString name; // "PU1" ... "PR"
    QString text; // the node constraint's display text
    bool automatic = false;
};
// PU1, PU2, PS1, PS2 and, for access entries, PR; empty without a route constraint.
std::vector<Hop> constraintHops(const ActionLog& log);

// The text form of a value: texts as they are, 2 as "2", 2.0 as "2.0", lists as "[a, b]", maps
// as "{k: v}", null as "null".
QString valueText(const Json& value);
// One line per key (maps indented one level, lists as "[n items]"), each ended by a line feed.
QString prettyPrintJson(const Json& map);
// "data_source" -> "DATA SOURCE".
QString changeHeading(const QString& name);

} // namespace log_details
