// Exported documents are written whole or not at all.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "app/utils/atomic_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes files through writeFileAtomically into a temporary folder and reads them back, checking
// both the content and what else is left in the folder. An unreadable file reads as "<missing>",
// so it cannot pass for an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(AuditDocumentSink, WritesTheWholeFileAndLeavesNoTemporary) {
    qvtest::TempDir dir;
    const QString path = dir.file("action_logs_2026-03-14.json");
    writeFileAtomically(path, "[\n  1\n]");
    EXPECT_EQ(readAll(path), "[\n  1\n]");
    // an overwrite the user confirmed replaces the content, it does not append
    writeFileAtomically(path, "[]");
    EXPECT_EQ(readAll(path), "[]");
    // Hidden files are listed too, since a leftover temporary may have a name starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"action_logs_2026-03-14.json"});
}

TEST(AuditDocumentSink, AFailedWriteRaisesWithTheReason) {
    qvtest::TempDir dir;
    // The parent folders do not exist, so the write cannot succeed.
    const QString path = dir.file("missing/folder/out.json");
    try {
        writeFileAtomically(path, "[]");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
