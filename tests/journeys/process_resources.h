#pragma once
// What a link leaves in the process: its threads and open descriptors.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace qvtest {

// The process's threads by name and its open descriptors by what they point at, sorted: what an
// old link would leave behind.
inline QStringList processResources() {
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(id + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        // Qt's thread pools keep an idle worker for a while and reuse it: it belongs to no link.
        if (name != QLatin1String("Thread (pooled)"))
            out << QStringLiteral("thread ") + name;
    }
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // The listing's own descriptor comes and goes with it.
        if (!target.startsWith(QStringLiteral("/proc/")))
            out << QStringLiteral("descriptor ") +
                       QString(target).replace(QRegularExpression(QStringLiteral("[0-9]+")),
                                               QStringLiteral("N"));
    }
    out.sort();
    return out;
}

} // namespace qvtest
