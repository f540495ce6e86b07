// The program's command line, as a user types it: --help and --version answer and end without a
// display, a session bus or the service; an unknown option or argument ends with status 2 and
// the usage on standard error; Qt's own options still reach Qt.
#include <gtest/gtest.h>

#include <csignal>

#include <QRegularExpression>

#include "tests/journeys/program_process.h"

namespace {

struct Line {
    const char* name;
    QStringList arguments;
    int status;
    const char* out; // a pattern standard output matches
    const char* err; // and standard error
};

void PrintTo(const Line& l, std::ostream* os) {
    *os << l.name;
}

const char* const kUsage = "^Usage: quorvane-zebn \\[options\\]\\n(.|\\n)*-h, --help(.|\\n)*"
                           "-v, --version(.|\\n)*-platform";
const char* const kVersion = "^quorvane-zebn [0-9]+\\.[0-9]+\\.[0-9]+ \\(build [0-9a-f]{40}\\)\\n$";

const Line kLines[] = {
    {"help", {"--help"}, 0, kUsage, "^$"},
    {"h", {"-h"}, 0, kUsage, "^$"},
    {"version", {"--version"}, 0, kVersion, "^$"},
    {"v", {"-v"}, 0, kVersion, "^$"},
    {"help_after_a_qt_option", {"-platform", "xcb", "--help"}, 0, kUsage, "^$"},
    {"unknown_option", {"--bogus"}, 2, "^$", "^quorvane-zebn: Unknown option 'bogus'\\.\\nUsage: "},
    {"unknown_short_option", {"-x"}, 2, "^$", "^quorvane-zebn: Unknown option 'x'\\.\\nUsage: "},
    {"argument",
     {"https://example.org"},
     2,
     "^$",
     "^quorvane-zebn: unexpected argument 'https://example.org'\\nUsage: "},
};

// No display, no bus, no service: what needs one of them would hang or fail.
QProcessEnvironment bareEnvironment(const qvtest::TempDir& dir) {
    QProcessEnvironment environment =
        qvtest::programEnvironment(dir, dir.file(QStringLiteral("no-service")));
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(variable));
    return environment;
}

class CommandLine : public ::testing::TestWithParam<Line> {};

TEST_P(CommandLine, AnswersAndEnds) {
    const Line& line = GetParam();
    qvtest::TempDir dir;
    QProcess program;
    program.setProcessEnvironment(bareEnvironment(dir));
    program.start(QStringLiteral(QV_BINARY_DIR "/quorvane-zebn"), line.arguments);
    ASSERT_TRUE(program.waitForFinished(5000)) << "still running";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), line.status);
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(line.out)).match(out).hasMatch())
        << out.toStdString();
    EXPECT_TRUE(QRegularExpression(QString::fromLatin1(line.err)).match(err).hasMatch())
        << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a display Qt would end at once; -platform offscreen reaches it.
TEST(CommandLineQtOptions, PlatformReachesQt) {
    qvtest::TempDir dir;
    qvtest::Gathered program;
    ASSERT_TRUE(qvtest::startProgram(program, bareEnvironment(dir),
                                     {QStringLiteral("-platform"), QStringLiteral("offscreen")}));
    ASSERT_TRUE(program.waitFor("Screen: AppRoute.loading")) << program.output.toStdString();
    ASSERT_EQ(::kill(pid_t(program.process.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.process.waitForFinished(5000));
    EXPECT_EQ(program.process.exitCode(), 0);
}

} // namespace
