// One program per session: a second start hands over to the first and ends with status 0 before
// it opens a link to the service, over the session bus (the first window comes to the front) or,
// without one, by the lock in the runtime folder; a lock whose process is gone blocks nothing.
// The real program as processes against quorvaned-sim over real sockets.
#include <gtest/gtest.h>

#include <csignal>

#include <QFile>

#include "config/config.h"
#include "tests/journeys/program_process.h"
#include "tests/support/private_bus.h"

namespace {

using qvtest::Gathered;

constexpr int kHandOverLimitMs = 10000;

struct Session {
    const char* name;
    bool bus;
    const char* secondSays;
    const char* firstSays; // nullptr: nothing
};

void PrintTo(const Session& s, std::ostream* os) {
    *os << s.name;
}

const Session kSessions[] = {
    {"session_bus", true, "its window was asked to come to the front",
     "The window was brought to the front"},
    {"lock_file", false, "Quorvane ZEBN is already running", nullptr},
};

class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(qvtest::startService(
            service, base(), {QStringLiteral("--scenario"), QStringLiteral("no-token")}));
    }
    QString base() const { return dir.file(QStringLiteral("quorvaned")); }
    QString lockFile() const {
        return dir.file(QString::fromLatin1(Config::APP_ID) + QStringLiteral(".lock"));
    }
    void endWithSigterm(Gathered& program) {
        ASSERT_EQ(::kill(pid_t(program.process.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.process.waitForFinished(5000));
        EXPECT_EQ(program.process.exitCode(), 0);
    }

    qvtest::TempDir dir;
    qvtest::PrivateBus bus;
    Gathered service;
    Gathered first;
    Gathered second;
    Gathered third;
};

class SecondStart : public Instances, public ::testing::WithParamInterface<Session> {};

TEST_P(SecondStart, HandsOverToTheFirstAndEndsWithoutALink) {
    const Session& session = GetParam();
    QString address;
    if (session.bus) {
        ASSERT_TRUE(bus.start()) << bus.error().toStdString();
        address = bus.address();
    }
    const QProcessEnvironment environment = qvtest::programEnvironment(dir, base(), address);
    ASSERT_TRUE(qvtest::startProgram(first, environment));
    ASSERT_TRUE(first.waitFor("Screen: AppRoute.signin "));

    ASSERT_TRUE(qvtest::startProgram(second, environment));
    ASSERT_TRUE(second.process.waitForFinished(kHandOverLimitMs));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(second.saw(session.secondSays)) << second.output.toStdString();
    EXPECT_FALSE(second.saw("RPCTransportWindows")) << "the second start opened a link";
    if (session.firstSays) {
        EXPECT_TRUE(first.waitFor(session.firstSays)) << first.output.toStdString();
    }
    EXPECT_EQ(first.process.state(), QProcess::Running);

    // The service takes one link at a time, in the order they came: a connection the second had
    // made would be the next link after the first's, before that of a start after it.
    endWithSigterm(first);
    ASSERT_TRUE(qvtest::startProgram(third, environment));
    ASSERT_TRUE(third.waitFor("Screen: AppRoute.signin ")) << third.output.toStdString();
    EXPECT_TRUE(service.saw("interface connected (link 2)")) << service.output.toStdString();
    EXPECT_FALSE(service.saw("interface connected (link 3)"));
    endWithSigterm(third);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SecondStart, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Instances, ALockLeftByAProcessThatIsGoneBlocksNothing) {
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted(5000));
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(5000));
    {
        QFile lock(lockFile());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(pid) + '\n');
    }

    ASSERT_TRUE(qvtest::startProgram(first, qvtest::programEnvironment(dir, base())));
    ASSERT_TRUE(first.waitFor("Screen: AppRoute.signin ")) << first.output.toStdString();
    QFile lock(lockFile());
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readAll().trimmed().toLongLong(), first.process.processId());
    endWithSigterm(first);
}

} // namespace
