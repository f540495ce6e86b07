// The simulated service keeps its own list of the procedures it answers, written apart from the
// client's so that a misspelt name on one side cannot hide behind a shared header; this test is
// the one place that reads both and holds them to the same list.
#include <gtest/gtest.h>

#include <QStringList>

#include "shared/rpc_procedure_name.h"
#include "tools/service_sim/sim_engine.h"

namespace {

QStringList clientProcedureNames() {
    QStringList names;
    for (std::string_view name : EnumNames<RPCProcedureName>::names)
        names << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return names;
}

} // namespace

TEST(ProcedureLists, TheSimulatorAndTheClientNameTheSameProceduresInTheSameOrder) {
    const QStringList client = clientProcedureNames();
    const QStringList& sim = qv::sim::SimEngine::procedureNames();
    for (const QString& name : client)
        EXPECT_TRUE(sim.contains(name)) << "the simulator does not answer " << name.toStdString();
    for (const QString& name : sim)
        EXPECT_TRUE(client.contains(name)) << "the client has no procedure " << name.toStdString();
    EXPECT_EQ(sim, client);
}
