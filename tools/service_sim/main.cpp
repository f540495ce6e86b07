// quorvaned-sim: the simulated service on its two sockets, for trying the interface by hand and
// for end-to-end tests.
#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTextStream>

#include "config/config.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_hooks.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"

namespace {

// Runs the simulator as a command-line program: it parses the options, applies the scenarios to
// one engine, puts a socket server on it and enters Qt's event loop. Signals and tester commands
// reach that loop through socket notifiers, so they are handled in turn with its other events. The
// signal handler writes to this pair of descriptors, which must be open before the handler is
// installed. The program returns 2 for a bad option value, 1 when setup fails, and otherwise the
// event loop's own code.
int g_signalPipe[2] = {-1, -1};

// The byte's value means nothing; its arrival wakes the notifier in main. The result of the write
// goes unused because there is nothing a handler could do about a failure.
void onSignal(int) {
    const char c = 1;
    // nothing else is safe in a signal handler; the main loop reads the byte and quits
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

QString scenarioHelp() {
    QString text = QStringLiteral("The simulated Quorvane service.\n\nScenarios:\n");
    // The width of -16 pads names on the right, so the descriptions line up in a column for names
    // of up to 16 characters.
    for (const auto& [name, what] : qv::sim::scenarios())
        text += QStringLiteral("  %1  %2\n").arg(name, -16).arg(what);
    return text;
}

// One line of the tester's commands; false when it is not one.
bool runCommand(qv::sim::SimEngine& engine, const QString& line) {
    // Repeated spaces count as one. Each branch also tests the number of words, so a command with
    // a word too many falls through to the end and is reported as unknown.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 1 && words[0] == QLatin1String("close-link")) {
        engine.closeLink();
    } else if (words.size() == 1 && words[0] == QLatin1String("token-invalid")) {
        // The state changes before the push, so a client that reacts to the message at once
        // already finds the token invalid.
        engine.state().tokenValid = false;
        engine.pushTokenStatus(false);
    } else if ((words.size() == 1 || words.size() == 2) &&
               (words[0] == QLatin1String("hold") || words[0] == QLatin1String("release"))) {
        // Without a second word this is an empty string, which stands for every procedure.
        const QString procedure = words.value(1);
        if (words[0] == QLatin1String("hold"))
            engine.hold(procedure);
        else
            engine.release(procedure);
    } else if (words.size() == 2 && words[0] == QLatin1String("close-link-after")) {
        bool ok = false;
        const int n = words[1].toInt(&ok);
        if (!ok || n < 1)
            return false;
        qv::sim::closeLinkAfterRequest(engine, std::size_t(n));
    } else if (words.size() >= 3 && words[0] == QLatin1String("fail")) {
        // The rest of the line after the class is the error's data.
        const QString data = line.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
        // The false argument turns off exceptions: broken JSON comes back as a discarded value,
        // tested below, and cannot end the program. Without data the error carries an empty
        // object.
        const Json parsed =
            data.isEmpty() ? Json::object() : Json::parse(data.toStdString(), nullptr, false);
        if (parsed.is_discarded())
            return false;
        engine.failWith(words[1], words[2], parsed, 1);
    } else if (words.size() == 3 && words[0] == QLatin1String("route-status")) {
        bool ok = false;
        const std::int64_t id = words[1].toLongLong(&ok);
        if (!ok)
            return false;
        engine.setRouteStatus(id, words[2]);
    } else if (words.size() == 2 && words[0] == QLatin1String("route-steps") &&
               (words[1] == QLatin1String("manual") || words[1] == QLatin1String("auto"))) {
        engine.setManualRouteSteps(words[1] == QLatin1String("manual"));
    } else if ((words.size() == 3 || words.size() == 4) &&
               words[0] == QLatin1String("reconnecting")) {
        bool idOk = false;
        bool delayOk = false;
        const std::int64_t id = words[1].toLongLong(&idOk);
        const qint64 delay = words[2].toLongLong(&delayOk);
        // Text that cannot be read as a time gives an invalid QDateTime, which the check below
        // rejects together with bad numbers.
        const QDateTime last = words.size() == 4
                                   ? QDateTime::fromString(words[3], Qt::ISODateWithMs)
                                   : QDateTime::currentDateTimeUtc();
        if (!idOk || !delayOk || delay < 0 || !last.isValid())
            return false;
        // The time is passed on in UTC with milliseconds: 10:00:00+02:00 becomes 08:00:00.000Z.
        engine.holdReconnection(id, qv::Millis(delay), last.toUTC().toString(Qt::ISODateWithMs));
    } else {
        // An empty line is accepted and does nothing; whatever else arrives here is no known
        // command.
        return line.isEmpty();
    }
    return true;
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
    const QCommandLineOption journalOption(
        QStringLiteral("journal"),
        QStringLiteral("Print every request received as a line \"request <procedure> <data>\", "
                       "and \"done <command>\" after each command read."));
    const QCommandLineOption commandsOption(
        QStringLiteral("commands"),
        QStringLiteral(
            "Read commands from standard input, one a line: close-link, "
            "close-link-after <n> (right after the n-th request from now), hold [<procedure>] "
            "(keep its replies, or every reply, back), release [<procedure>], token-invalid, "
            "route-status <id> <STATUS>, route-steps manual|auto (routes started or stopped "
            "from now on wait for route-status), reconnecting <id> <delay-ms> [<time of the "
            "last attempt, ISO 8601>] (reconnecting until route-status moves it on), fail "
            "<procedure> <class> [<data as JSON>] (the next request of the procedure gets that "
            "error)."));
    const QCommandLineOption timeScaleOption(
        QStringLiteral("time-scale"),
        QStringLiteral("Multiply the scenarios' delays by this factor (e.g. 0.1: the flaky link "
                       "drops 1.5 s after each connection)."),
        QStringLiteral("FACTOR"), QStringLiteral("1"));
    parser.addOption(pathOption);
    parser.addOption(scenarioOption);
    parser.addOption(timeScaleOption);
    parser.addOption(journalOption);
    parser.addOption(commandsOption);
    // Handles --help and unknown options itself, by printing and ending the process, so the code
    // below sees only a valid command line.
    parser.process(app);

    bool scaleOk = false;
    const double timeScale = parser.value(timeScaleOption).toDouble(&scaleOk);
    // Written as !(timeScale > 0) so that NaN is refused as well, as each comparison with it is
    // false. The upper limit also stops infinity.
    if (!scaleOk || !(timeScale > 0) || timeScale > 1000) {
        err << "quorvaned-sim: --time-scale takes a factor above 0, at most 1000\n";
        return 2;
    }
    // Declared before the server and the notifiers, and so destroyed after them; they and their
    // callbacks refer to it. The text streams come earlier still, because the journal callback
    // keeps a reference to one.
    qv::sim::SimEngine engine;
    // Scenarios are applied in the order given, all to the same engine, so a later one acts on the
    // state an earlier one left.
    for (const QString& name : parser.values(scenarioOption)) {
        if (!qv::sim::applyScenario(engine, name, timeScale)) {
            err << "quorvaned-sim: unknown scenario " << name << " (see --help)\n";
            return 2;
        }
    }

    engine.prepareListTexts();

    const QString base = parser.isSet(pathOption) ? parser.value(pathOption) : Config::rpcPath();
    qv::sim::SimSocketServer server(engine, base);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        err << "quorvaned-sim: cannot set up signal handling\n";
        return 1;
    }
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // Taking the byte out matters: while it is unread the descriptor stays readable and the
        // notifier would fire again.
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // Installed only now that the pair exists. SIGPIPE is ignored below, so that writing to a
    // client that has gone returns an error instead of killing the process.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    if (parser.isSet(journalOption)) {
        engine.onRequest([&out](const qv::sim::SimRequest& r) {
            out << "request " << r.procedure << " " << QString::fromStdString(r.data.dump())
                << "\n";
            // Flushed line by line, since a test reading through a pipe would otherwise wait until
            // the buffer filled.
            out.flush();
        });
    }
    // Lives outside the if so that it lasts through the event loop. Without --commands it stays
    // null and standard input is never read.
    std::unique_ptr<QSocketNotifier> commandNotifier;
    if (parser.isSet(commandsOption)) {
        commandNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        const bool journal = parser.isSet(journalOption);
        QObject::connect(
            commandNotifier.get(), &QSocketNotifier::activated, &app,
            [&engine, &err, &out, &commandNotifier, journal, pending = QByteArray()]() mutable {
                char buffer[4096];
                const auto n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) { // the tester has gone: stop listening to it
                    // At end of input the descriptor stays readable, so an enabled notifier would
                    // fire without pause. The simulator runs on, and a last line without a newline
                    // is not executed.
                    commandNotifier->setEnabled(false);
                    return;
                }
                // A read can end in the middle of a line, so the remainder waits in pending for
                // the next one. Decoding whole lines only also keeps a UTF-8 character split
                // between two reads intact.
                pending.append(buffer, n);
                qsizetype end;
                while ((end = pending.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(pending.left(end)).trimmed();
                    pending.remove(0, end + 1);
                    if (!runCommand(engine, line))
                        err << "quorvaned-sim: unknown command " << line << "\n";
                    // The tester may wait for this before its next step.
                    if (journal && !line.isEmpty()) {
                        // Printed after the command has run, and for unknown commands too, so a
                        // waiting tester is not left hanging.
                        out << "done " << line << "\n";
                        out.flush();
                    }
                }
            });
    }

    // Comes after the journal and command hooks are in place, so the first client's requests are
    // already recorded.
    if (!server.listen()) {
        err << "quorvaned-sim: " << server.errorString() << "\n";
        return 1;
    }
    out << "Demo sign-in:\n";
    for (const QString& line : qv::sim::demoSignInDetails(engine))
        out << "  " << line << "\n";
    // Appears only once listening has succeeded, so a script can wait for this line before it
    // connects.
    out << "quorvaned-sim listening on " << base << "\n";
    out.flush();

    const int rc = app.exec();
    server.close();
    out << "quorvaned-sim stopped\n";
    return rc;
}
