#pragma once
// Compact JSON text written straight into a line, the same text as json::dump's: a scenario's
// long list is tens of megabytes, and the serialiser's UTF-8 text then converted costs more than
// the rest of the reply.

#include <QString>

#include "shared/json.h"

namespace qv::sim {

void appendJsonText(QString& line, const Json& value);
// True when both would be written as the same text: the same types, members in the same order,
// real numbers bit for bit (the library's == takes 45 for 45.0 and -0.0 for 0.0).
bool sameJson(const Json& a, const Json& b);

} // namespace qv::sim
