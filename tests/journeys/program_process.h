#pragma once
// The real program and quorvaned-sim as processes, over real sockets in a temporary folder.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include "tests/support/temp_dir.h"

namespace qvtest {

inline constexpr int kProcessStartLimitMs = 20000;

// A process whose standard output is gathered as it comes; killed with the object if still
// running.
class Gathered {
public:
    Gathered() {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { output += process.readAllStandardOutput(); });
    }
    ~Gathered() {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(5000);
    }
    bool saw(const char* text) const { return output.contains(text); }
    // Until the text has come, at most the start limit.
    bool waitFor(const char* text) {
        return QTest::qWaitFor([&] { return saw(text); }, kProcessStartLimitMs);
    }

    // Before the process: it may still write while it is destroyed.
    QByteArray output;
    QProcess process;
};

// quorvaned-sim at base, printing its journal and reading commands; false when it did not come
// up.
inline bool startService(Gathered& service, const QString& base, const QStringList& arguments) {
    service.process.start(QStringLiteral(QV_BINARY_DIR "/quorvaned-sim"),
                          QStringList{QStringLiteral("--rpc-path"), base,
                                      QStringLiteral("--journal"), QStringLiteral("--commands")} +
                              arguments);
    return service.process.waitForStarted(5000) && service.waitFor("listening on ");
}

// A home and a runtime folder of its own in dir, offscreen, the service at base; the session bus
// at busAddress, or none at all, so that nothing reaches the desktop of the machine.
inline QProcessEnvironment programEnvironment(const TempDir& dir, const QString& base,
                                              const QString& busAddress = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.file(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    environment.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       busAddress.isEmpty()
                           ? QStringLiteral("unix:path=") + dir.file(QStringLiteral("no-bus"))
                           : busAddress);
    return environment;
}

// Xvfb on a display of its own; the display's name (":N"), or empty when it did not come up.
// Without -noreset it resets whenever its last client leaves, turning away one that connects then.
inline QString startXvfb(Gathered& x) {
    x.process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                     QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!x.process.waitForStarted(5000) || !x.waitFor("\n"))
        return {};
    return QStringLiteral(":") + QString::fromLatin1(x.output.trimmed());
}

inline bool startProgram(Gathered& program, const QProcessEnvironment& environment,
                         const QStringList& arguments = {}) {
    program.process.setProcessEnvironment(environment);
    program.process.start(QStringLiteral(QV_BINARY_DIR "/quorvane-zebn"), arguments);
    return program.process.waitForStarted(5000);
}

} // namespace qvtest
