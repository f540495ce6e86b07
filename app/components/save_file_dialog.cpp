/*
 * Gives a window a way to save exported documents: each document opens a save dialog, and a
 * coroutine waits on a completer that the dialog's signals complete. A chosen path is written to
 * and returned. A dialog that is cancelled or destroyed gives nullopt and nothing is written.
 */
#include "app/components/save_file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "app/utils/atomic_file.h"
#include "runtime/completer.h"

namespace {

// Both parameters are taken by value, so the coroutine's frame keeps the document while the dialog
// is open, long after the caller's copy has gone.
QCoro::Task<std::optional<QString>> askAndWrite(QPointer<QWidget> window,
                                                qv::shell_ports::ExportDocument doc) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // Not exec(): the dialog is window-modal and answers through its signals.
    auto* dialog = new QFileDialog(window, QString(), QDir(folder).filePath(doc.fileName),
                                   QStringLiteral("JSON (*.json)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("json"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    qv::Completer<std::optional<QString>> chosen;
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen](const QString& path) mutable { chosen.complete(path); });
    QObject::connect(dialog, &QDialog::rejected, dialog,
                     [chosen]() mutable { chosen.complete(std::nullopt); });
    // When the window is destroyed with the dialog still open, the dialog goes as its child
    // without rejected being emitted; without this the wait would never end.
    QObject::connect(dialog, &QObject::destroyed,
                     [chosen]() mutable { chosen.complete(std::nullopt); });
    dialog->open();
    std::optional<QString> path = co_await chosen.wait();
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // The dialog has asked before a file was replaced.
    writeFileAtomically(*path, doc.content);
    co_return path;
}

} // namespace

qv::shell_ports::Documents saveFileDialogSink(QWidget* window) {
    const QPointer<QWidget> owner(window);
    return {[owner](qv::shell_ports::ExportDocument doc) {
        return askAndWrite(owner, std::move(doc));
    }};
}
