// quorvaned-sim: the simulated service on its two sockets, for trying the interface by hand and
// for end-to-end tests.
#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include "config/config.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // nothing else is safe in a signal handler; the main loop reads the byte and quits
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

QString scenarioHelp() {
    QString text = QStringLiteral("The simulated Quorvane service.\n\nScenarios:\n");
    for (const auto& [name, what] : qv::sim::scenarios())
        text += QStringLiteral("  %1  %2\n").arg(name, -16).arg(what);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvaned-sim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(scenarioHelp());
    parser.addHelpOption();
    const QCommandLineOption pathOption(
        QStringLiteral("rpc-path"),
        QStringLiteral("Base path of the two sockets (default: $%1 or %2).")
            .arg(QString::fromLatin1(Config::RPC_PATH_ENV), QString::fromLatin1(Config::RPC_PATH)),
        QStringLiteral("BASE"));
    const QCommandLineOption scenarioOption(QStringLiteral("scenario"),
                                            QStringLiteral("Apply a scenario (repeatable)."),
                                            QStringLiteral("NAME"));
    parser.addOption(pathOption);
    parser.addOption(scenarioOption);
    parser.process(app);

    qv::sim::SimEngine engine;
    for (const QString& name : parser.values(scenarioOption)) {
        if (!qv::sim::applyScenario(engine, name)) {
            err << "quorvaned-sim: unknown scenario " << name << " (see --help)\n";
            return 2;
        }
    }

    const QString base = parser.isSet(pathOption) ? parser.value(pathOption) : Config::rpcPath();
    qv::sim::SimSocketServer server(engine, base);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        err << "quorvaned-sim: cannot set up signal handling\n";
        return 1;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    if (!server.listen()) {
        err << "quorvaned-sim: " << server.errorString() << "\n";
        return 1;
    }
    out << "Demo sign-in:\n";
    for (const QString& line : qv::sim::demoSignInDetails(engine))
        out << "  " << line << "\n";
    out << "quorvaned-sim listening on " << base << "\n";
    out.flush();

    const int rc = app.exec();
    server.close();
    out << "quorvaned-sim stopped\n";
    return rc;
}
