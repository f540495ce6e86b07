// SIGTERM ends the program with status 0 within 3 s at whatever step it is: its first request, a
// boot waiting for an answer the service holds back, the sign-in card, a connected Access page.
// The real program as a process, against quorvaned-sim over real sockets in a temporary folder.
#include <gtest/gtest.h>

#include <csignal>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "tests/support/temp_dir.h"

namespace {

struct Step {
    const char* name;
    const char* scenario;
    const char* command; // to the service before the program starts, or nullptr
    // What has been seen when the signal goes: in the service's journal, or in the program's log.
    const char* serviceSaw;
    const char* programSaid;
};

void PrintTo(const Step& s, std::ostream* os) {
    *os << s.name;
}

const Step kSteps[] = {
    {"first_request", "no-token", nullptr, "request get_sdk_config ", nullptr},
    {"boot_waiting_for_the_service", "no-token", "hold", "request get_sdk_config ", nullptr},
    {"sign_in_card", "no-token", nullptr, nullptr, "Screen: AppRoute.signin "},
    {"connected_access_page", "route-active", nullptr, nullptr,
     "Screen: AppRoute.pellatineAccess "},
};

constexpr int kStartLimitMs = 20000;
constexpr int kEndLimitMs = 3000;

class Sigterm : public ::testing::TestWithParam<Step> {
protected:
    void SetUp() override {
        // What each process writes, as it comes.
        for (auto [p, text] : {std::pair{&service, &journal}, std::pair{&program, &log}})
            QObject::connect(p, &QProcess::readyReadStandardOutput, p,
                             [p, text] { *text += p->readAllStandardOutput(); });
    }
    void TearDown() override {
        for (QProcess* p : {&program, &service}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    qvtest::TempDir dir;
    // Before the processes: they may still write while they are destroyed.
    QByteArray journal, log;
    QProcess service;
    QProcess program;
};

TEST_P(Sigterm, EndsWithStatusZeroWithinThreeSeconds) {
    const Step& step = GetParam();
    ASSERT_TRUE(dir.ok());
    const QString base = dir.file(QStringLiteral("quorvaned"));

    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start(QStringLiteral(QV_BINARY_DIR "/quorvaned-sim"),
                  {QStringLiteral("--rpc-path"), base, QStringLiteral("--journal"),
                   QStringLiteral("--commands"), QStringLiteral("--scenario"),
                   QString::fromLatin1(step.scenario)});
    ASSERT_TRUE(service.waitForStarted(5000)) << service.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.contains("listening on "); }, kStartLimitMs));
    if (step.command) {
        service.write(QByteArray(step.command) + '\n');
        ASSERT_TRUE(service.waitForBytesWritten(2000));
    }

    // A home of its own; no session bus, so that nothing reaches the desktop of the machine.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + dir.file(QStringLiteral("no-bus")));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(QV_BINARY_DIR "/quorvane-zebn"), {});
    ASSERT_TRUE(program.waitForStarted(5000)) << program.errorString().toStdString();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.state() != QProcess::Running ||
                   (step.serviceSaw && journal.contains(step.serviceSaw)) ||
                   (step.programSaid && log.contains(step.programSaid));
        },
        kStartLimitMs));
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended by itself";

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(kEndLimitMs)) << "still running 3 s after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log.contains("Shutting down"));
}

INSTANTIATE_TEST_SUITE_P(Steps, Sigterm, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
