/*
 * Runs a desktop tool without blocking and reports how it ended; xdgOpenHandOff turns that report
 * into a yes or no and logs the failures. The process is held through a QPointer because it can be
 * destroyed while the coroutine is suspended, so the pointer is tested again after each wait.
 */
#include "app/utils/desktop_hand_off.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include "runtime/completer.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"

namespace {

using namespace std::chrono_literals;

// Bounds the start alone; the caller's limit begins to count once the tool has started.
constexpr auto kStartLimit = 10s;

} // namespace

QCoro::Task<DesktopToolRun> runDesktopTool(QString tool, QStringList arguments,
                                           std::chrono::milliseconds limit) {
    DesktopToolRun run;
    // An empty result returns the report as constructed, whose end is notFound.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        co_return run;
    QPointer<QProcess> process(new QProcess);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    bool started = false;
    try {
        // The wrapper lives in this frame while its task runs.
        auto wrapper = qCoro(process.data());
        auto starting = wrapper.start(program, arguments, QIODevice::ReadOnly, kStartLimit);
        started = co_await std::move(starting);
    } catch (const std::exception& e) {
        // started stays false here, so the exception ends in the notStarted branch below with its
        // text kept.
        run.error = QString::fromUtf8(e.what());
    }
    if (!process) {
        run.end = DesktopToolRun::End::notStarted;
        co_return run;
    }
    if (!started) {
        run.end = DesktopToolRun::End::notStarted;
        // A text taken from an exception has precedence over the process's own error.
        if (run.error.isEmpty())
            run.error = process->errorString();
        process->deleteLater();
        co_return run;
    }
    // A short-lived tool may have ended during the start wait. Its finished signal has then
    // already gone, and waiting for it would last the whole limit.
    if (process->state() != QProcess::NotRunning) {
        // The first of the end and the limit.
        qv::Completer<bool> ended;
        QObject::connect(process.data(), &QProcess::finished, process.data(),
                         [ended]() mutable { ended.complete(true); });
        const qv::TimerId timer =
            qv::scheduler().singleShot(limit, [ended]() mutable { ended.complete(false); });
        auto waiting = ended.wait();
        // The delivered value is not used: the process state read below decides between exited and
        // stillRunning.
        co_await waiting;
        // When the tool ends first, the timer is still pending and has to be withdrawn.
        qv::scheduler().cancel(timer);
    }
    if (!process) {
        run.end = DesktopToolRun::End::notStarted;
        co_return run;
    }
    if (process->state() != QProcess::NotRunning) {
        run.end = DesktopToolRun::End::stillRunning;
        // Destroying a QProcess kills its program, so the object is kept and deletes itself once
        // the tool finishes.
        QObject::connect(process.data(), &QProcess::finished, process.data(),
                         &QObject::deleteLater);
        co_return run;
    }
    run.end = DesktopToolRun::End::exited;
    // The exit code means something only after a normal exit, which is why taken() asks for both.
    run.normalExit = process->exitStatus() == QProcess::NormalExit;
    run.exitCode = process->exitCode();
    process->deleteLater();
    co_return run;
}

QCoro::Task<bool> xdgOpenHandOff(QUrl url) {
    const QString scheme = url.scheme();
    // Encoded, so that the address stays one argument that xdg-open reads as it was given.
    const QStringList arguments(QString::fromUtf8(url.toEncoded()));
    const DesktopToolRun run =
        co_await runDesktopTool(QStringLiteral("xdg-open"), arguments, kXdgOpenLimit);
    // The address may carry credentials: only its scheme goes into the log.
    switch (run.end) {
    case DesktopToolRun::End::notFound:
        logger().warning(QStringLiteral("No link opened: xdg-open is not installed"));
        break;
    case DesktopToolRun::End::notStarted:
        logger().warning(QStringLiteral("No link opened: xdg-open could not be started: ") +
                         run.error);
        break;
    case DesktopToolRun::End::exited:
        // A crash also lands here, since taken() needs a normal exit as well as status 0.
        if (!run.taken())
            logger().warning(QStringLiteral("No application opened a \"%1\" link (xdg-open "
                                            "exit status %2)")
                                 .arg(scheme)
                                 .arg(run.exitCode));
        break;
    // Counts as taken, so there is nothing to log.
    case DesktopToolRun::End::stillRunning:
        break;
    }
    co_return run.taken();
}
