/*
 * Holds the application's window and leads the ways of ending it into one shut-down. A close, the
 * quit shortcut and a termination signal all reach shutDown(), which starts runShutDown() once;
 * closeEvent() ignores the close itself, so a listener of shutDownFinished has to end the program.
 * The steps whose answers are awaited go through endsWithin(), where the answer races a timer. In
 * the other direction, installPorts() gives the application core callbacks into the window, and
 * the destructor takes them back before the child widgets go.
 */
#include "app/main_app_on_desktop.h"

#include <algorithm>
#include <coroutine>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QSocketNotifier>
#include <QWindowStateChangeEvent>

#include <qcoro/qcorosignal.h>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/save_file_dialog.h"
#include "app/components/window_alerts.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/main_app.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/registry.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/desktop_hand_off.h"
#include "app/utils/mail_hand_off.h"
#include "app/utils/shell_ports.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/link_lost_error.h"

namespace {

// --- a wait with a limit -------------------------------------------------------------------

struct Race {
    bool over = false;
    bool inTime = false;
    std::coroutine_handle<> waiter;

    // The first call decides and later ones change nothing. If the limit passes at 2000 ms,
    // finish(false) resumes the waiter; an answer at 2300 ms then returns at the first line, and
    // inTime stays false.
    void finish(bool intime) {
        if (std::exchange(over, true))
            return;
        inTime = intime;
        // Resumed from the event queue, never from inside the step's own completion.
        if (std::coroutine_handle<> h = std::exchange(waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

// Held in a local of the waiting coroutine (a temporary in a co_await is destroyed twice by
// g++ 12); the race outlives it through the coroutine's own reference.
struct RaceAwaiter {
    Race* race;
    // A step can end before its spawn returns, when finish() has no waiter to resume yet.
    // Suspending after that would last for ever, since the timer's later finish(false) returns
    // early.
    bool await_ready() const noexcept { return race->over; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<> runStep(QCoro::Task<> step, QString what, std::shared_ptr<Race> race) {
    try {
        co_await std::move(step);
    } catch (const LinkLostError&) {
        // No link: nothing more to wait for.
    } catch (...) {
        logger().warning(what + QStringLiteral(" failed: ") +
                         qv::describe(std::current_exception()));
    }
    // Reached after each catch as well, so a failed step releases the waiter at once instead of
    // using up the limit.
    race->finish(true);
}

// Waits for the step, but no longer than the limit; false when the limit came first. A step
// that fails counts as ended.
QCoro::Task<bool> endsWithin(QCoro::Task<> step, std::chrono::milliseconds limit, QString what) {
    // Shared by this coroutine, the step and the timer. The limit does not cancel the step, which
    // may finish long after this coroutine has ended and still needs the race.
    auto race = std::make_shared<Race>();
    qv::spawn(runStep(std::move(step), what, race), what);
    const qv::TimerId timer = qv::scheduler().singleShot(limit, [race] { race->finish(false); });
    RaceAwaiter ended{race.get()};
    co_await ended;
    qv::scheduler().cancel(timer);
    if (!race->inTime)
        logger().warning(what +
                         QStringLiteral(": no answer within %1 ms; going on").arg(limit.count()));
    co_return race->inTime;
}

// The import's file picker of the window, while it is there.
QCoro::Task<std::optional<QString>> pickFileIn(QPointer<MainAppOnDesktop> window) {
    if (!window)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> pick = window->pickJsonFile();
    std::optional<QString> picked = co_await std::move(pick);
    co_return picked;
}

// --- SIGTERM and SIGINT ----------------------------------------------------------------------

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop reads the byte.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &byte, 1);
}

void setTerminationAction(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

MainAppOnDesktop::MainAppOnDesktop(QWidget* parent)
    : QMainWindow(parent), shell_(new MainApp(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setMinimumSize(kMinimumSize);
    setCentralWidget(shell_);
    // Over the shell: made after it, so they stack above it.
    noticeBar_ = new QVNoticeBar(this);
    modalHost_ = new QVModalHost(this);
    // Ctrl+Q on Linux desktops: the same as closing the window.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    quit->setObjectName(QStringLiteral("quitShortcut"));
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    // Last, because the alerts are built from noticeBar_ and modalHost_.
    installPorts();
}

MainAppOnDesktop::~MainAppOnDesktop() {
    removePorts();
    // Without the window no notifier reads the socket, so the handler would swallow the signals;
    // the default action lets them end the process again.
    if (signals_)
        setTerminationAction(SIG_DFL);
}

void MainAppOnDesktop::installPorts() {
    alerts_ = std::make_unique<WindowAlerts>(noticeBar_, modalHost_);
    // A callback may be held longer than the window lives. The lambdas below therefore test this
    // QPointer, directly or in pickFileIn(), and without a window do nothing or give 0 or no file.
    const QPointer<MainAppOnDesktop> self(this);
    qv::shell_ports::Window window;
    window.width = [self] { return self ? self->width() : 0; };
    window.resize = [self](QSize size) {
        if (!self)
            return;
        // Out of a maximised or full-screen state first, or the size would not take.
        self->setWindowState(self->windowState() &
                             ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
        self->resize(size);
    };
    qv::shell_ports::Dialogs dialogs;
    dialogs.showSettings = [self] {
        if (self)
            self->shell_->openSettings();
    };
    dialogs.showChangeLanguage = [self] {
        if (self)
            self->shell_->openLanguagePicker();
    };
    dialogs.showLogs = [self] {
        if (self)
            self->shell_->openLogs();
    };
    qv::shell_ports::ImportFilePicker picker;
    picker.pickJsonFile = [self] { return pickFileIn(self); };
    qv::shell_ports::Links links;
    links.open = xdgOpenHandOff;
    ports_ = std::make_unique<Ports>(std::move(window), std::move(dialogs), std::move(picker),
                                     saveFileDialogSink(this), std::move(links),
                                     qv::shell_ports::Mail{xdgEmailHandOff});
}

void MainAppOnDesktop::removePorts() {
    // The opposite order: each puts back what it found.
    ports_.reset();
    alerts_.reset();
}

void MainAppOnDesktop::start() {
    shell_->start();
}

QCoro::Task<std::optional<QString>> MainAppOnDesktop::pickJsonFile() {
    // A window-modal dialog shown without a nested event loop; the choice arrives by signal.
    QPointer<QFileDialog> dialog(
        new QFileDialog(this, QString(), QString(), QStringLiteral("JSON (*.json)")));
    dialog->setObjectName(QStringLiteral("importFileDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Shared with the slot and kept apart from the dialog, so the choice can be read after the
    // dialog has gone. It stays empty when the user dismisses it.
    auto chosen = std::make_shared<std::optional<QString>>();
    connect(dialog, &QFileDialog::fileSelected, dialog,
            [chosen](const QString& file) { *chosen = file; });
    dialog->open();
    QCoro::Task<int> finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
    if (dialog)
        dialog->deleteLater();
    co_return *chosen;
}

void MainAppOnDesktop::closeEvent(QCloseEvent* event) {
    // The window stays until the sequence has ended.
    event->ignore();
    shutDown();
}

void MainAppOnDesktop::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool maximised = windowState() & Qt::WindowMaximized;
        const bool wasMaximised = change->oldState() & Qt::WindowMaximized;
        // Only a flip of the maximised bit counts. Minimising a maximised window leaves the bit
        // set in both states, so nothing is sent.
        if (maximised != wasMaximised)
            qv::guard(QStringLiteral("window state"), [maximised] {
                qv::get<PellatineAccessProvider>().setCanToggleMap(!maximised);
            });
    }
    QMainWindow::changeEvent(event);
}

void MainAppOnDesktop::shutDown() {
    if (std::exchange(shuttingDown_, true))
        return;
    logger().info(QStringLiteral("Shutting down"));
    qv::spawn(runShutDown(), QStringLiteral("shut-down"));
}

QCoro::Task<> MainAppOnDesktop::runShutDown() {
    // The window can be destroyed during a wait. After the first co_await the code uses self,
    // locals and static members, but not this.
    const QPointer<MainAppOnDesktop> self(this);
    const std::int64_t end = qv::scheduler().monotonicMs() + kShutDownLimit.count();
    // Gives each step what is left of the whole, up to the step's own limit. After the 200 ms
    // pause about 2500 ms remain, so IPv6 gets 2000; if it uses them all, 500 remain for the stop.
    // Past the deadline the result is 0, not a negative time.
    const auto limit = [end] {
        const std::int64_t left = std::max<std::int64_t>(end - qv::scheduler().monotonicMs(), 0);
        return std::min(kShutDownStepLimit, std::chrono::milliseconds(left));
    };
    // No reboot may start the link again behind the closing window.
    QuorvaneApplication::instance().cancelPendingReboot();
    hide();
    if (auto* services = qv::Registry::instance().peek<PlatformServicesProvider>())
        services->beginShutDown();
    RPCClient& client = RPCClient::instance();
    // Not awaited: the routes get the pause below as a head start before the link is stopped, and
    // a slow answer cannot hold up the rest.
    qv::spawn(client.stopAllRoutes(), QStringLiteral("stopping the routes at shut-down"));
    co_await qv::sleepFor(kShutDownPause);
    if (QuorvanePreferences::getIpv6ManualMode()) {
        QCoro::Task<bool> ipv6 =
            endsWithin(client.setIpv6(true), limit(), QStringLiteral("Switching IPv6 back on"));
        co_await std::move(ipv6);
    }
    QCoro::Task<bool> stop =
        endsWithin(client.stop(), limit(), QStringLiteral("Stopping the link"));
    co_await std::move(stop);
    if (self)
        emit self->shutDownFinished();
}

void MainAppOnDesktop::bringToFront() {
    if (shuttingDown_ || !isVisible())
        return;
    // Clears only the minimised bit, so a window minimised from the maximised state comes back
    // maximised. A minimised window still counts as visible in Qt and so passes the test above.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    logger().info(QStringLiteral("The window was brought to the front"));
}

void MainAppOnDesktop::handleTerminationSignals() {
    if (signals_)
        return;
    // The pair is made once per process and stays open after the window, so a later window uses it
    // again. If it cannot be made, the signals keep their present action.
    if (g_signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        logger().error(QStringLiteral("Cannot watch for SIGTERM and SIGINT"));
        return;
    }
    signals_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(signals_, &QSocketNotifier::activated, this, [this] {
        char byte;
        // Takes one byte for each activation. A second signal leaves another byte, the notifier
        // fires again, and shutDown() returns at its guard.
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &byte, 1);
        logger().info(QStringLiteral("Asked to end by a signal"));
        shutDown();
    });
    // Set last, when the socket and its reader exist; before that the handler could write to
    // descriptor -1.
    setTerminationAction(onTerminationSignal);
}
