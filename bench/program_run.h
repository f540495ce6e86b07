#pragma once
// What the benches that run the program as a process share: the simulated service in a temporary
// folder, the program's environment there, and the resident size of a process.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

namespace qvbench {

// The middle value; with an even count, the mean of the middle two.
template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// quorvaned-sim on the sockets of base with these arguments, its errors shown unless quiet; false
// (and said) when its sockets did not appear within 5 s.
inline bool startService(QProcess& service, const QString& base, const QStringList& arguments,
                         bool quiet = false) {
    service.setProgram(QStringLiteral(QV_SIM_PROGRAM));
    service.setArguments(QStringList{QStringLiteral("--rpc-path"), base} + arguments);
    service.setStandardOutputFile(QProcess::nullDevice());
    if (quiet)
        service.setStandardErrorFile(QProcess::nullDevice());
    else
        service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    for (int i = 0; i < 200 && !QFileInfo::exists(base + QStringLiteral("_rx")); ++i)
        QThread::msleep(25);
    if (QFileInfo::exists(base + QStringLiteral("_rx")))
        return true;
    std::fprintf(stderr, "the simulated service did not start\n");
    return false;
}

// A home of its own in the folder (the preferences and the run-at-log-in entry stay out of the
// user's), the service's sockets, and no window on a screen when there is none.
inline QProcessEnvironment programEnvironment(const QTemporaryDir& dir, const QString& base) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// The resident size of a process in KiB, or -1.
inline long residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace qvbench
