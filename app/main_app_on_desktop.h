#pragma once
// The one desktop window: it holds the shell, the notice bar and the dialog host, installs what
// the application core needs of the window, and turns a close (or Ctrl+Q, SIGTERM, SIGINT) into
// the shut-down sequence: stop the routes, switch IPv6 back on, stop the link, then finish.

#include <chrono>
#include <memory>
#include <optional>

#include <QMainWindow>
#include <QSize>

#include <qcoro/qcorotask.h>

#include "app/utils/shell_ports.h"

class MainApp;
class QSocketNotifier;
class QVModalHost;
class QVNoticeBar;
class WindowAlerts;

class MainAppOnDesktop : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kStartSize{600, 720};
    // The least every screen needs to show its controls whole (a page with more scrolls).
    static constexpr QSize kMinimumSize{600, 560};
    // The longest the shut-down waits for each answer (IPv6, the link's stop), and for the whole
    // sequence: a signal ends the program in under three seconds whatever the service does.
    static constexpr std::chrono::milliseconds kShutDownStepLimit{2000};
    static constexpr std::chrono::milliseconds kShutDownLimit{2700};
    static constexpr std::chrono::milliseconds kShutDownPause{200};

    explicit MainAppOnDesktop(QWidget* parent = nullptr);
    // Removes what it installed into the application core.
    ~MainAppOnDesktop() override;

    // Starts the boot; the window is ready for it from construction.
    void start();
    // The shut-down sequence; a second request while it runs changes nothing.
    void shutDown();
    bool isShuttingDown() const { return shuttingDown_; }
    // SIGTERM and SIGINT run shutDown() from the event loop (the handler only writes a byte).
    void handleTerminationSignals();
    // For a later start of the program: out of the task bar, raised and given the focus. Nothing
    // before the first showing, which does all that itself, nor once the shut-down has begun.
    void bringToFront();

    MainApp* shell() const { return shell_; }
    QVNoticeBar* noticeBar() const { return noticeBar_; }
    QVModalHost* modalHost() const { return modalHost_; }

    // The file picker of the rule import: a JSON file, or none when the dialog is dismissed.
    QCoro::Task<std::optional<QString>> pickJsonFile();

signals:
    // The sequence has ended: the program ends with status 0.
    void shutDownFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What the window puts into the core while it lives (the alerts come with WindowAlerts).
    struct Ports {
        Ports(qv::shell_ports::Window w, qv::shell_ports::Dialogs d,
              qv::shell_ports::ImportFilePicker p, qv::shell_ports::Documents doc,
              qv::shell_ports::Links l, qv::shell_ports::Mail m)
            : window(std::move(w)), dialogs(std::move(d)), picker(std::move(p)),
              documents(std::move(doc)), links(std::move(l)), mail(std::move(m)) {}
        qv::shell_ports::ScopedPort<qv::shell_ports::Window> window;
        qv::shell_ports::ScopedPort<qv::shell_ports::Dialogs> dialogs;
        qv::shell_ports::ScopedPort<qv::shell_ports::ImportFilePicker> picker;
        qv::shell_ports::ScopedPort<qv::shell_ports::Documents> documents;
        qv::shell_ports::ScopedPort<qv::shell_ports::Links> links;
        qv::shell_ports::ScopedPort<qv::shell_ports::Mail> mail;
    };

    void installPorts();
    void removePorts();
    QCoro::Task<> runShutDown();

    MainApp* shell_;
    QVNoticeBar* noticeBar_;
    QVModalHost* modalHost_;
    std::unique_ptr<WindowAlerts> alerts_;
    std::unique_ptr<Ports> ports_;
    QSocketNotifier* signals_ = nullptr;
    bool shuttingDown_ = false;
};
