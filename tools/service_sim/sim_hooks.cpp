#include "tools/service_sim/sim_hooks.h"

#include <memory>

#include "tools/service_sim/sim_engine.h"

namespace qv::sim {

void closeLinkAfterRequest(SimEngine& engine, std::size_t n) {
    if (n == 0)
        return;
    auto left = std::make_shared<std::size_t>(n);
    // The engine answers after its observers, and not on a link it has closed.
    engine.onRequest([&engine, left](const SimRequest&) {
        if (*left == 0)
            return;
        if (--*left == 0)
            engine.closeLink();
    });
}

} // namespace qv::sim
