#pragma once
// Named situations for trying the interface by hand and for end-to-end tests.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace qv::sim {

class SimEngine;
struct SimState;

// (name, one-line description), in the order --help lists them.
const std::vector<std::pair<QString, QString>>& scenarios();
// Applies a scenario to the engine; false for an unknown name. The scenario's own delays (a
// drop after so long, a refusal for so long) are multiplied by timeScale: a soak runs them fast.
bool applyScenario(SimEngine& engine, const QString& name, double timeScale = 1.0);
// The demo sign-in details, one per line.
QStringList demoSignInDetails(const SimEngine& engine);
// Replaces the organisation's services with count copies of the first, each with its own id and
// nickname: the lists that a long reply is made of.
void fillServices(SimState& state, int count);

} // namespace qv::sim
