#pragma once
// Finds today's log files for the bug report.

#include <optional>

#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class LogRotation {
public:
    // The directory found by the last lookup.
    static std::optional<QString> directoryPath;

    // Where the log files are looked for: the per-user application-data directory unless set
    // (the service's log folder, for example); an empty path restores the default.
    static void setLogDirectory(const QString& path);

    // The files directly in the directory (regular files, no links or folders) whose name holds
    // today's date as dd_MM_yyyy, in name order. A directory that does not exist holds none.
    static QCoro::Task<QStringList> fetchTodaysLogFilePath();
    static QCoro::Task<QString> getLogDirectoryLocation();

    // The same selection for a given directory and date (what the lookup does after finding both).
    static QStringList logFilesOfDay(const QString& directory, const QDate& day);

private:
    static QString locate();
    static QString configured_;
};
