#pragma once
// Pieces shared by the tests that run the state holders against the simulated service, in
// process or over its sockets: recorded notices, a running route and the service's bookkeeping.

#include <cstddef>
#include <functional>

#include <QStringList>

#include "app/utils/shell_ports.h"
#include "shared/json.h"
#include "tools/service_sim/sim_engine.h"

namespace qvtest {

// What the interface shows when it cannot reach the service.
inline constexpr const char* kCannotConnect =
    "Cannot connect to quorvaned service\n\nPlease run this command in a terminal:\nsudo "
    "systemctl restart quorvaned\n\nThen, re-open this application";

class RecordingAlerts {
public:
    // What to install as the alert port; it must go before this object does.
    qv::shell_ports::Alerts port() {
        qv::shell_ports::Alerts alerts;
        alerts.showNotice = [this](const QString& message, const QString&, std::function<void()>) {
            notices.append(message);
        };
        alerts.closeAllDialogs = [this] { ++dialogCloses; };
        return alerts;
    }
    QStringList notices;
    int dialogCloses = 0;
};

// A route's wire object for the simulated service.
inline Json privacyRouteJson() {
    return Json{{"pu1", "10.1.0.1"}, {"pu2", "10.1.0.2"}, {"ps1", "10.1.0.3"},
                {"ps2", "10.1.0.4"}, {"pr", "10.1.0.5"},  {"mode", "privacy"}};
}

// How many calls of a procedure the service received (since a mark).
inline int receivedCount(const qv::sim::SimEngine& engine, const QString& procedure,
                         std::size_t from = 0) {
    int n = 0;
    const auto& received = engine.received();
    for (std::size_t i = from; i < received.size(); ++i)
        n += received[i].procedure == procedure;
    return n;
}

} // namespace qvtest
