#include "app/utils/mail_hand_off.h"

#include <chrono>

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <qcoro/qcoroprocess.h>

#include "runtime/logger.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 10s;
// Longer than any client takes to show its window; after that the draft counts as taken.
constexpr auto kFinishLimit = 30s;

} // namespace

QStringList xdgEmailArguments(const qv::shell_ports::MailDraft& draft) {
    QStringList args{QStringLiteral("--subject"), draft.subject, QStringLiteral("--body"),
                     draft.body};
    for (const QString& file : draft.attachments)
        args << QStringLiteral("--attach") << file;
    args << draft.recipients;
    return args;
}

QCoro::Task<bool> xdgEmailHandOff(qv::shell_ports::MailDraft draft) {
    const QStringList args = xdgEmailArguments(draft);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty()) {
        logger().warning(QStringLiteral("No mail client: xdg-email is not installed"));
        co_return false;
    }
    QPointer<QProcess> process(new QProcess);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    bool started = false;
    try {
        // The wrapper lives in this frame while its task runs.
        auto wrapper = qCoro(process.data());
        auto starting = wrapper.start(program, args, QIODevice::ReadOnly, kStartLimit);
        started = co_await std::move(starting);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("xdg-email: ") + QString::fromUtf8(e.what()));
    }
    if (!process)
        co_return false;
    if (!started) {
        logger().warning(QStringLiteral("The mail client could not be started: ") +
                         process->errorString());
        process->deleteLater();
        co_return false;
    }
    bool finished = process->state() == QProcess::NotRunning;
    if (!finished) {
        auto wrapper = qCoro(process.data());
        auto waiting = wrapper.waitForFinished(kFinishLimit);
        finished = co_await std::move(waiting);
    }
    if (!process)
        co_return false;
    if (!finished) {
        // Still with the client: it is left to end by itself.
        QObject::connect(process.data(), &QProcess::finished, process.data(),
                         &QObject::deleteLater);
        co_return true;
    }
    const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!ok)
        logger().warning(QStringLiteral("The mail client did not take the e-mail (xdg-email "
                                        "exit code %1)")
                             .arg(process->exitCode()));
    process->deleteLater();
    co_return ok;
}
