#pragma once
// Checks a log folder typed by the user before it goes to the service, which writes its logs
// there as a privileged process.

#include <optional>

#include <QString>

// The longest folder text sent, in UTF-8 bytes (the platform's path limit).
inline constexpr int kMaxLogFolderBytes = 4096;

// Why the (already trimmed) folder must not be sent, or none when it may: it must be absolute,
// at most kMaxLogFolderBytes long, free of control characters and of ".." segments.
std::optional<QString> logFolderProblem(const QString& folder);
