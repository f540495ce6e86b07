#pragma once
// A private temporary directory for a test.

#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// A private temporary directory, removed with the object. Short paths: socket paths are limited.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool ok() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

} // namespace qvtest
