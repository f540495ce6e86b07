#pragma once
// Writing a file whole or not at all (exported documents).

#include <QByteArray>
#include <QString>

// Writes content to path through a temporary file in the same folder and a rename, so the file
// is either the old one or the whole new one. Raises std::runtime_error with the reason.
void writeFileAtomically(const QString& path, const QByteArray& content);
