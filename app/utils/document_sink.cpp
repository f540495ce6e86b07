/*
 * Holds one process-wide sink for exported documents and provides the atomic write, which reports
 * a failed open, write or commit by throwing.
 */
#include "app/utils/document_sink.h"

#include <stdexcept>

#include <QSaveFile>

namespace {
// Created empty on first use. documentSink returns a reference to this same object, so a later
// setDocumentSink changes what earlier callers see.
DocumentSink& installed() {
    static DocumentSink sink;
    return sink;
}
} // namespace

const DocumentSink& documentSink() {
    return installed();
}

void setDocumentSink(DocumentSink sink) {
    installed() = std::move(sink);
}

void writeFileAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // A folder that refuses a temporary file must not make QSaveFile write in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(content) != content.size()) {
        // Copied before cancelWriting can alter the file's state.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(reason.toStdString());
    }
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}
