// Ctrl+Q quits as closing the window does: the routes are stopped, IPv6 is switched back on, and
// the program ends with status 0. The real program on an X display (where the desktop's key for
// quitting is Ctrl+Q), pressed by xdotool, against quorvaned-sim over real sockets.
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "tests/journeys/program_process.h"

namespace {

using qvtest::Gathered;

// Starts the display, the service and the program in that order, each awaited through its output,
// then sends the key and judges the result from two sides: how the program ended and what the
// service's journal gained. Skipped where Xvfb or xdotool is missing.
TEST(QuitKey, CtrlQRunsTheShutDownOfClosingTheWindow) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    qvtest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Destroyed in reverse: the program ends first, then the service and the display, and the
    // folder with the socket goes last.
    Gathered x, service, program;
    const QString display = qvtest::startXvfb(x);
    ASSERT_FALSE(display.isEmpty()) << "Xvfb gave no display";
    const QString base = dir.file(QStringLiteral("quorvaned"));
    ASSERT_TRUE(qvtest::startService(
        service, base, {QStringLiteral("--scenario"), QStringLiteral("route-active")}));
    QProcessEnvironment environment = qvtest::programEnvironment(dir, base);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    ASSERT_TRUE(qvtest::startProgram(program, environment));
    ASSERT_TRUE(program.waitFor("Screen: AppRoute.pellatineAccess "))
        << program.output.toStdString();
    // Only what the journal gains from here on counts, so a request made during launch cannot pass
    // for one of the shutdown.
    const qsizetype mark = service.output.size();

    QProcess key;
    key.setProcessEnvironment(environment);
    // One chain of commands: wait for the window, wait until it has the focus, then press.
    key.start(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
               QStringLiteral("--pid"), QString::number(program.process.processId()),
               QStringLiteral("--name"), QStringLiteral("^Quorvane ZEBN$"),
               QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"),
               QStringLiteral("ctrl+q")});
    ASSERT_TRUE(key.waitForFinished(10000));
    ASSERT_EQ(key.exitCode(), 0) << key.readAllStandardError().toStdString();

    // waitForFinished() returns false for a process already seen to have ended, so no event loop
    // may run between the key and this line.
    ASSERT_TRUE(program.process.waitForFinished(3000)) << "still running 3 s after Ctrl+Q";
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0);
    EXPECT_TRUE(program.saw("Shutting down"));
    // Looked for in any order, each for up to 5 s, since the journal comes through a pipe and may
    // lag behind the program's end.
    for (const char* request : {"request get_all_routes ", "request do_route_stop ",
                                "request set_ipv6 {\"ipv6Enabled\":true}"})
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return service.output.mid(mark).contains(request); }, 5000))
            << request << " not among\n"
            << service.output.mid(mark).toStdString();
}

} // namespace
