#pragma once
// Shared pieces of the procedure handlers.

#include <optional>

#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_request.h"

namespace qv::sim {

// A route object with every key in the order the service writes them.
Json routeSkeleton(const char* mode);

// The platform refuses what needs a signed-in user or device.
std::optional<SimReply> requireSignedIn(const SimState& state);

} // namespace qv::sim
