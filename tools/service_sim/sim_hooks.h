#pragma once
// Scripting hooks of the simulated service that tests and the command line arm on a running
// engine.

#include <cstddef>

namespace qv::sim {

class SimEngine;

// Closes the link right after the n-th request from now has arrived, leaving it unanswered;
// once. n = 0 arms nothing.
void closeLinkAfterRequest(SimEngine& engine, std::size_t n);

} // namespace qv::sim
