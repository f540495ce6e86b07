// SIGTERM ends the program with status 0 within 3 s at whatever step it is: its first request, a
// boot waiting for an answer the service holds back, the sign-in card, a connected Access page,
// and a link whose opening waits on a service that took the connection and never answers.
// The real program as a process, over real sockets in a temporary folder.
#include <gtest/gtest.h>

#include <csignal>

#include <QLocalServer>

#include "tests/journeys/program_process.h"

namespace {

using qvtest::Gathered;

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

constexpr int kEndLimitMs = 3000;

void expectEndsWithStatusZeroWithinThreeSeconds(Gathered& program) {
    ASSERT_EQ(::kill(pid_t(program.process.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process.waitForFinished(kEndLimitMs)) << "still running 3 s after SIGTERM";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.saw("Shutting down"));
}

class Sigterm : public ::testing::TestWithParam<Step> {
protected:
    qvtest::TempDir dir;
    Gathered service;
    Gathered program;
};

TEST_P(Sigterm, EndsWithStatusZeroWithinThreeSeconds) {
    const Step& step = GetParam();
    ASSERT_TRUE(dir.ok());
    const QString base = dir.file(QStringLiteral("quorvaned"));
    ASSERT_TRUE(qvtest::startService(
        service, base, {QStringLiteral("--scenario"), QString::fromLatin1(step.scenario)}))
        << service.process.errorString().toStdString();
    if (step.command) {
        service.process.write(QByteArray(step.command) + '\n');
        ASSERT_TRUE(service.process.waitForBytesWritten(2000));
    }

    ASSERT_TRUE(qvtest::startProgram(program, qvtest::programEnvironment(dir, base)))
        << program.process.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.process.state() != QProcess::Running ||
                   (step.serviceSaw && service.saw(step.serviceSaw)) ||
                   (step.programSaid && program.saw(step.programSaid));
        },
        qvtest::kProcessStartLimitMs));
    ASSERT_EQ(program.process.state(), QProcess::Running) << "the program ended by itself";

    expectEndsWithStatusZeroWithinThreeSeconds(program);
}

INSTANTIATE_TEST_SUITE_P(Steps, Sigterm, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

// Both sockets take the connection (as a service busy with another link does), and nothing ever
// comes back.
TEST(SigtermWhileTheLinkOpens, EndsWithStatusZeroWithinThreeSeconds) {
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const QString base = dir.file(QStringLiteral("quorvaned"));
    QLocalServer tx, rx;
    ASSERT_TRUE(tx.listen(base + QStringLiteral("_tx"))) << tx.errorString().toStdString();
    ASSERT_TRUE(rx.listen(base + QStringLiteral("_rx"))) << rx.errorString().toStdString();

    Gathered program;
    ASSERT_TRUE(qvtest::startProgram(program, qvtest::programEnvironment(dir, base)));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return program.process.state() != QProcess::Running ||
                   (tx.hasPendingConnections() && rx.hasPendingConnections() &&
                    program.saw("get_sdk_config"));
        },
        qvtest::kProcessStartLimitMs));
    ASSERT_EQ(program.process.state(), QProcess::Running) << "the program ended by itself";

    expectEndsWithStatusZeroWithinThreeSeconds(program);
}

} // namespace
