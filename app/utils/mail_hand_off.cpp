/*
 * Hands an e-mail draft to the desktop's mail client. The draft becomes an argument list,
 * xdg-email runs with it under a time limit, and the way the run ended decides what is logged and
 * what the caller is told.
 */
#include "app/utils/mail_hand_off.h"

#include <chrono>

#include "app/utils/desktop_hand_off.h"
#include "runtime/logger.h"

namespace {

using namespace std::chrono_literals;

// Longer than any client takes to show its window; after that the draft counts as taken.
constexpr auto kFinishLimit = 30s;

} // namespace

QStringList xdgEmailArguments(const qv::shell_ports::MailDraft& draft) {
    QStringList args{QStringLiteral("--subject"), draft.subject, QStringLiteral("--body"),
                     draft.body};
    // Each file needs its own --attach, so two files add four arguments; with no files the
    // recipients follow the body directly.
    for (const QString& file : draft.attachments)
        args << QStringLiteral("--attach") << file;
    args << draft.recipients;
    return args;
}

// The draft comes by value, so the coroutine owns its copy and the caller need not keep one alive.
QCoro::Task<bool> xdgEmailHandOff(qv::shell_ports::MailDraft draft) {
    const DesktopToolRun run = co_await runDesktopTool(QStringLiteral("xdg-email"),
                                                       xdgEmailArguments(draft), kFinishLimit);
    // The switch only logs; the result comes from taken() after it.
    switch (run.end) {
    case DesktopToolRun::End::notFound:
        logger().warning(QStringLiteral("No mail client: xdg-email is not installed"));
        break;
    case DesktopToolRun::End::notStarted:
        logger().warning(QStringLiteral("The mail client could not be started: ") + run.error);
        break;
    case DesktopToolRun::End::exited:
        if (!run.taken())
            logger().warning(QStringLiteral("The mail client did not take the e-mail (xdg-email "
                                            "exit code %1)")
                                 .arg(run.exitCode));
        break;
    case DesktopToolRun::End::stillRunning:
        break;
    }
    co_return run.taken();
}
