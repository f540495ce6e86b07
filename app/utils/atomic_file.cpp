#include "app/utils/atomic_file.h"

#include <stdexcept>

#include <QSaveFile>

void writeFileAtomically(const QString& path, const QByteArray& content) {
    QSaveFile file(path);
    // A folder that refuses a temporary file must not make QSaveFile write in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(file.errorString().toStdString());
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw std::runtime_error(reason.toStdString());
    }
    if (!file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}
