#pragma once
// The seams the UI layer installs into the core, in one place and of one shape: each port is a
// struct of functions, put in with qv::shell_ports::install. A member left empty keeps its default,
// which logs a warning the first time it is used, so a port the shell forgot shows in the log
// instead of failing quietly. Tests install their own for a scope with ScopedPort.

#include <functional>
#include <optional>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/link_opener.h"

namespace qv::shell_ports {

// The main window's notice bar and dialogs, for what the holders show.
struct Alerts {
    // Shows a notice bar, replacing the one shown now at once. An empty actionLabel means a bar
    // without action; otherwise the action runs onAction (if any) and hides the bar.
    std::function<void(const QString& message, const QString& actionLabel,
                       std::function<void()> onAction)>
        showNotice;
    // Closes every open dialog (the link to the service was lost).
    std::function<void()> closeAllDialogs;
};

// The main window, as far as the map toggle needs it.
struct Window {
    std::function<int()> width; // logical pixels; 0 by default
    std::function<void(QSize)> resize;
};

// The shell's dialogs that the user menu opens.
struct Dialogs {
    std::function<void()> showSettings;
    std::function<void()> showChangeLanguage;
    std::function<void()> showLogs;
};

// The rule import's file dialog: one ".json" file, or nullopt when cancelled (the default). It
// must not run a nested event loop.
struct ImportFilePicker {
    std::function<QCoro::Task<std::optional<QString>>()> pickJsonFile;
};

// How a web address reaches the desktop (the shell installs xdgOpenHandOff). The default opens
// nothing and answers false.
struct Links {
    LinkOpener open;
};

// A document to export: the name offered to the user and the bytes.
struct ExportDocument {
    QString fileName;
    QByteArray content;
};

// Where exported documents go (the shell installs a save dialog). Resolves with the path
// written, or nullopt when the user chose no file (the default); a failed write raises.
struct Documents {
    std::function<QCoro::Task<std::optional<QString>>(ExportDocument)> save;
};

// An e-mail for the user's mail client to open, ready to send: plain-text body, absolute paths
// of the files to attach.
struct MailDraft {
    QString subject;
    QString body;
    QStringList recipients;
    QStringList attachments;
};

// How an e-mail reaches the user's mail client (the shell installs xdgEmailHandOff). Resolves
// true when a client took it; the default takes nothing and answers false.
struct Mail {
    std::function<QCoro::Task<bool>(MailDraft)> compose;
};

void install(Alerts port);
void install(Window port);
void install(Dialogs port);
void install(ImportFilePicker port);
void install(Links port);
void install(Documents port);
void install(Mail port);

// The ports in use. Every member is callable: the default stands in for what was not installed.
const Alerts& alerts();
const Window& window();
const Dialogs& dialogs();
const ImportFilePicker& importFilePicker();
const Links& links();
const Documents& documents();
const Mail& mail();

// As installed, empty members included (what ScopedPort puts back).
template <class Port> const Port& installed();
// Whether any member of the port was installed.
template <class Port> bool isInstalled();

// Every port back to its defaults.
void restoreDefaults();

// Installs a port while it lives, then puts back the one it replaced.
template <class Port> class ScopedPort {
public:
    explicit ScopedPort(Port port) : before_(installed<Port>()) { install(std::move(port)); }
    ~ScopedPort() { install(std::move(before_)); }
    ScopedPort(const ScopedPort&) = delete;
    ScopedPort& operator=(const ScopedPort&) = delete;

private:
    Port before_;
};

} // namespace qv::shell_ports
