// The program itself, started as a user would start it (offscreen), against the simulated
// service over real sockets in a temporary folder: which screen it reaches, and that SIGTERM or
// SIGINT ends it with status 0 within 3 seconds, also while the service holds its replies.
#include <csignal>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "config/config.h"
#include "tests/support/app_fakes.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"

using namespace std::chrono_literals;

namespace {

// Runs the built program as a child process against a simulated service in the test process, and
// judges it by its log output, its exit status and the calls the engine received. A test prepares
// the engine or the preferences first, opens the socket if there is to be a service, starts the
// program, waits for a log line and ends it with a signal. The waits pump the event loop, because
// the program's output and its change of state arrive through it.
constexpr auto kReachLimit = 20s;
constexpr auto kExitLimit = 3s;

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        // The server listens at this path and start() hands the same path to the program in its
        // environment, so the two meet inside the temporary folder.
        base = dir.file(QStringLiteral("quorvaned"));
        engine = std::make_unique<qv::sim::SimEngine>();
        server = std::make_unique<qv::sim::SimSocketServer>(*engine, base);
        QDir(dir.path()).mkpath(QStringLiteral("config/quorvane-zebn"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        // A runtime directory has to be accessible to its owner alone, and Qt checks the
        // permissions of XDG_RUNTIME_DIR.
        QFile::setPermissions(dir.file(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        // Still true when a test failed before the program ended; it is killed so that it does not
        // outlive the test.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(2000);
        }
        // The server was built on a reference to the engine, so it has to go first.
        server.reset();
        engine.reset();
    }

    // Kept out of SetUp so that a test can set the engine's scenario or hold before the first
    // connection, or leave the service out altogether.
    void listen() { ASSERT_TRUE(server->listen()) << server->errorString().toStdString(); }
    // Has to run before start(), so that the program finds the file when it reads its preferences.
    // Opening for writing empties the file, so a second call replaces the first line rather than
    // adding to it.
    void storePreference(const char* line) {
        QFile ini(dir.file(QStringLiteral("config/quorvane-zebn/preferences.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QByteArray("[General]\n") + line + "\n");
    }

    void start() {
        // Begins with the tester's environment and then redirects the settings, data and runtime
        // folders into the temporary one, so a run neither reads nor changes the tester's own
        // preferences.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(Config::RPC_PATH_ENV), base);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.file(QStringLiteral("runtime")));
        // No desktop notifications reach the tester's own session.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + dir.file(QStringLiteral("no-bus")));
        // The expected log lines are in one language, so the tester's locale must not decide it.
        // LC_ALL would override LANG, and LANGUAGE can take precedence for translations, so both
        // are removed.
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LANGUAGE"));
        env.remove(QStringLiteral("LC_ALL"));
        program.setProcessEnvironment(env);
        // Qt writes its log messages to standard error by default; merging the channels brings
        // them into the one output that logged() searches.
        program.setProcessChannelMode(QProcess::MergedChannels);
        // Connected before the start so that the first lines are collected too. The text
        // accumulates, so logged() also finds a line that came before the wait began.
        QObject::connect(&program, &QProcess::readyRead,
                         [this] { output += QString::fromUtf8(program.readAll()); });
        program.start(QStringLiteral(QV_BINARY_DIR "/quorvane-zebn"), {});
        ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();
    }
    // Waits (bounded) until the program's log holds the text.
    bool logged(const QString& text, std::chrono::milliseconds limit = kReachLimit) {
        return qvtest::pumpUntil([&] { return output.contains(text); }, limit);
    }
    // Sends the signal and waits at most 3 s for the end; true when it ended with status 0.
    void endBy(int signal) {
        ASSERT_EQ(::kill(program.processId(), signal), 0);
        QElapsedTimer timer;
        timer.start();
        const bool ended =
            qvtest::pumpUntil([&] { return program.state() == QProcess::NotRunning; }, kExitLimit);
        EXPECT_TRUE(ended) << "still running " << timer.elapsed() << " ms after the signal\n"
                           << output.toStdString();
        // A program that is still running has no exit status to check; TearDown kills it.
        if (!ended)
            return;
        // Qt reports a process killed by an unhandled signal as CrashExit, so NormalExit shows
        // that the program caught the signal and left by itself. The exit code has a meaning just
        // in that case.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    }
    int count(const char* procedure) const {
        return qvtest::receivedCount(*engine, QString::fromLatin1(procedure));
    }

    // Declared first and so destroyed last, because the socket and the program's folders lie
    // inside it.
    qvtest::TempDir dir;
    QString base;
    std::unique_ptr<qv::sim::SimEngine> engine;
    std::unique_ptr<qv::sim::SimSocketServer> server;
    QProcess program;
    QString output;
};

struct ProgramRun {
    const char* name;
    const char* scenario; // nullptr: no service at all
    const char* screen;   // the log line of the screen reached
    bool holdAtTheEnd;    // the service stops answering before the signal
    int signal;
};

// GoogleTest finds this overload through the parameter's namespace; without it, a failure would
// print the struct as raw bytes.
void PrintTo(const ProgramRun& r, std::ostream* os) {
    *os << r.name;
}

// Adds a parameter to the same fixture, so the table's runs and the plain tests below share the
// set-up and the helpers.
class EachRun : public Program, public ::testing::WithParamInterface<ProgramRun> {};

// The "silent" rows repeat a run with the replies held before the signal. The names become part of
// the test names, so they must be unique and hold just letters, digits and underscores.
const ProgramRun kRuns[] = {
    {"sign_in_card", "no-token", "Screen: AppRoute.signin (authCard)", false, SIGTERM},
    {"sign_in_card_silent", "no-token", "Screen: AppRoute.signin (authCard)", true, SIGTERM},
    {"upgrade_notice", "must-upgrade", "Screen: AppRoute.signin (needToUpgradeCard)", false,
     SIGTERM},
    {"upgrade_notice_silent", "must-upgrade", "Screen: AppRoute.signin (needToUpgradeCard)", true,
     SIGTERM},
    {"no_service", nullptr,
     "Screen: AppRoute.loading (errorCard): Error: Cannot connect to quorvaned service", false,
     SIGTERM},
    {"access_page", "signed-in", "Screen: AppRoute.pellatineAccess (pellatineAccessPage)", false,
     SIGTERM},
    {"access_page_silent", "signed-in", "Screen: AppRoute.pellatineAccess (pellatineAccessPage)",
     true, SIGTERM},
    {"access_page_sigint", "signed-in", "Screen: AppRoute.pellatineAccess (pellatineAccessPage)",
     false, SIGINT},
};

} // namespace

TEST_P(EachRun, ReachesItsScreenAndEndsOnTheSignal) {
    const ProgramRun& run = GetParam();
    // Without a scenario the server never listens, so the program finds no socket and has to reach
    // the error card.
    if (run.scenario) {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QString::fromLatin1(run.scenario)));
        listen();
    }
    start();
    ASSERT_TRUE(logged(QString::fromLatin1(run.screen))) << output.toStdString();
    if (!run.scenario) {
        EXPECT_TRUE(output.contains("sudo systemctl restart quorvaned")) << output.toStdString();
    }
    // Held only once the screen is reached, because the program needs the replies to get there.
    if (run.holdAtTheEnd)
        engine->hold();
    endBy(run.signal);
    // Checked where a service is present and still answering. Earlier set_ipv6 calls may carry
    // another value; the last one received has to enable IPv6.
    if (run.scenario && !run.holdAtTheEnd) {
        const auto ipv6 = engine->receivedFor(QStringLiteral("set_ipv6"));
        ASSERT_FALSE(ipv6.empty());
        EXPECT_EQ(ipv6.back().data, (Json{{"ipv6Enabled", true}})); // switched back on
    }
}

// Names each case after its row, for example
// "Program/EachRun.ReachesItsScreenAndEndsOnTheSignal/sign_in_card", so that a single run can be
// selected by a filter.
INSTANTIATE_TEST_SUITE_P(Program, EachRun, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, EndsWhileTheServiceHoldsEveryReplyFromTheStart) {
    // Held before the socket opens, so that not even the first request gets a reply.
    engine->hold();
    listen();
    start();
    ASSERT_TRUE(logged(QStringLiteral("Screen: AppRoute.loading (loadingSpinner)")))
        << output.toStdString();
    // Once this request has arrived, the program is waiting for a reply that does not come, and
    // that is the state in which the signal has to work.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return count("get_sdk_config") == 1; }, kReachLimit));
    endBy(SIGTERM);
}

TEST_F(Program, StartsInTheStoredLanguage) {
    // No service listens in this test, so the connection error appears, and its German text shows
    // that the stored language was applied.
    storePreference("quorvane_language=de");
    start();
    EXPECT_TRUE(logged(QStringLiteral("Fehler: Keine Verbindung zum Quorvaned-Dienst möglich")))
        << output.toStdString();
    endBy(SIGTERM);
}
