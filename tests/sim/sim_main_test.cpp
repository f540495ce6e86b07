// quorvaned-sim as a program: started, used over its sockets, and stopped by a signal.
#include <csignal>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>

#include "tests/sim/socket_client.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

// The path is joined from literals at compile time; the build has to define the folder.
const QString kProgram = QStringLiteral(QV_BINARY_DIR "/quorvaned-sim");

// Waits (bounded) for a line of the program's output that contains the text.
bool waitForOutput(QProcess& p, QString& seen, const QString& text) {
    return qvtest::pumpUntil(
               [&] {
                   // Waits at most 20 ms for output, so the condition is tried again soon and the
                   // overall bound holds.
                   p.waitForReadyRead(20);
                   // Output is gathered in the caller's string, since the text may arrive in
                   // pieces over several reads.
                   seen += QString::fromUtf8(p.readAllStandardOutput());
                   // A program that has exited ends the wait at once. That is why the text is
                   // looked for once more after the wait: an exit without it counts as failure.
                   return seen.contains(text) || p.state() == QProcess::NotRunning;
               },
               10000ms) &&
           seen.contains(text);
}

TEST(QuorvanedSim, ServesItsSocketsAndStopsCleanlyOnSigterm) {
    ASSERT_TRUE(QFileInfo::exists(kProgram));
    qvtest::TempDir dir;
    // The folders don't exist yet, so the program has to make them before its sockets can be
    // opened.
    const QString base = dir.file(QStringLiteral("missing/folder/quorvaned"));
    QProcess sim;
    sim.start(kProgram,
              {"--rpc-path", base, "--scenario", "signed-in", "--scenario", "may-upgrade"});
    QString out;
    ASSERT_TRUE(waitForOutput(sim, out, QStringLiteral("quorvaned-sim listening on ") + base))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("demo@quorvane.example")));
    EXPECT_TRUE(out.contains(QStringLiteral("123456")));

    qvtest::SocketClient client;
    ASSERT_TRUE(client.open(base));
    EXPECT_TRUE(client.call("get_token")["data"]["token"].is_string());
    EXPECT_EQ(client.call("get_release_version_info")["data"]["current"].size(), 2u);

    // The exit must be a normal one with code 0, which shows that the program handled the signal
    // instead of being killed by it.
    sim.terminate(); // SIGTERM
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // Both socket files have to be gone after the stop.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("_tx")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("_rx")));
}

TEST(QuorvanedSim, TakesItsPathFromTheEnvironmentAndListsScenarios) {
    qvtest::TempDir dir;
    const QString base = dir.file(QStringLiteral("envsim"));
    QProcess sim;
    // The test's own environment is kept and one variable added; a bare one could lack what the
    // program needs to start.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
    sim.setProcessEnvironment(env);
    // No arguments, so the path can come only from the environment.
    sim.start(kProgram, {});
    QString out;
    ASSERT_TRUE(waitForOutput(sim, out, QStringLiteral("listening on ") + base));
    ::kill(static_cast<pid_t>(sim.processId()), SIGINT);
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);

    QProcess help;
    help.start(kProgram, {"--help"});
    ASSERT_TRUE(help.waitForFinished(5000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* name :
         {"must-upgrade", "may-upgrade", "build-mismatch", "no-token", "signed-in", "route-active",
          "token-expires", "reconnecting", "flaky-link"})
        EXPECT_TRUE(text.contains(QLatin1String(name))) << name;

    // An unknown scenario must end the program with code 2 rather than leave it serving without
    // the scenario.
    QProcess wrong;
    wrong.start(kProgram, {"--rpc-path", dir.file("x"), "--scenario", "no-such"});
    ASSERT_TRUE(wrong.waitForFinished(5000));
    EXPECT_EQ(wrong.exitCode(), 2);
}

} // namespace
