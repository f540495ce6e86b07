/*
 * Finds the log files of the current day by looking for the date in their names. A lookup first
 * settles the directory, either the configured one or the per-user default, and remembers it in
 * directoryPath. It then lists that directory and keeps the names that match.
 */
#include "app/desktop/log_rotation.h"

#include <stdexcept>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "runtime/logger.h"
#include "runtime/scheduler.h"

std::optional<QString> LogRotation::directoryPath;
QString LogRotation::configured_;

void LogRotation::setLogDirectory(const QString& path) {
    configured_ = path;
}

QString LogRotation::locate() {
    const QString dir = configured_.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                            : configured_;
    if (dir.isEmpty())
        throw std::runtime_error("no per-user application-data directory");
    return dir;
}

QCoro::Task<QString> LogRotation::getLogDirectoryLocation() {
    QString dir;
    // The first failure is logged and the lookup tried once more. A second failure leaves the
    // coroutine as an exception, and directoryPath keeps its former value.
    try {
        dir = locate();
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("Error fetching log directory: ") +
                       QString::fromUtf8(e.what()));
        dir = locate();
    }
    directoryPath = dir;
    co_return dir;
}

QCoro::Task<QStringList> LogRotation::fetchTodaysLogFilePath() {
    const QString dir = co_await getLogDirectoryLocation();
    co_return logFilesOfDay(dir, qv::scheduler().now().toLocalTime().date());
}

QStringList LogRotation::logFilesOfDay(const QString& directory, const QDate& day) {
    const QFileInfo info(directory);
    if (!info.exists())
        return {};
    // Listing an unreadable directory with QDir gives an empty list and no error, which would look
    // like a day without logs.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw std::runtime_error(
            QStringLiteral("Cannot list the log directory %1").arg(directory).toStdString());

    // 5 March 2024 becomes "05_03_2024", and a name such as "app_05_03_2024.log" matches because
    // the date may stand anywhere in it.
    const QString date = day.toString(QStringLiteral("dd_MM_yyyy"));
    QStringList paths;
    const QFileInfoList entries = QDir(directory).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        if (entry.fileName().contains(date))
            paths << entry.filePath();
    return paths;
}
