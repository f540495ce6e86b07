#pragma once
// Compact JSON text written straight into a line, the same text as json::dump's: a scenario's
// long list is tens of megabytes, and the serialiser's UTF-8 text then converted costs more than
// the rest of the reply.

#include <QString>

#include "shared/json.h"

namespace qv::sim {

void appendJsonText(QString& line, const Json& value);

} // namespace qv::sim
