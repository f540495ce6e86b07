/*
 * Returns the text of the first check that fails, or nullopt when the folder passes them all.
 */
#include "app/utils/log_folder.h"

#include <QStringList>

std::optional<QString> logFolderProblem(const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/')))
        return QStringLiteral("The folder must be an absolute path.");
    // Counts UTF-8 bytes, not characters: "é" counts as two.
    if (folder.toUtf8().size() > kMaxLogFolderBytes)
        return QStringLiteral("The folder path is longer than %1 bytes.").arg(kMaxLogFolderBytes);
    for (const QChar c : folder) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return QStringLiteral("The folder path contains a control character.");
    }
    // Compares whole segments: "/var/../log" is refused, "/var/..log" passes.
    for (const QString& segment : folder.split(QLatin1Char('/')))
        if (segment == QLatin1String(".."))
            return QStringLiteral("The folder path must not contain \"..\".");
    return std::nullopt;
}
