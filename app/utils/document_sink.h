#pragma once
// Where exported documents go: the UI installs a sink that asks the user for a file (a save
// dialog); tests install a recording one. Also the atomic write every sink uses.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

struct ExportDocument {
    QString fileName; // the name offered to the user
    QByteArray content;
};

// Resolves with the path written, or none when the user chose no file; a failed write raises.
using DocumentSink = std::function<QCoro::Task<std::optional<QString>>(ExportDocument)>;

// The installed sink (empty when none is).
const DocumentSink& documentSink();
void setDocumentSink(DocumentSink sink);

// Writes content to path through a temporary file in the same folder and a rename, so the file
// is either the old one or the whole new one. Raises std::runtime_error with the reason.
void writeFileAtomically(const QString& path, const QByteArray& content);
