/*
 * Turns errors left uncaught into log lines. spawn() wraps a task in runSpawned(), whose catch
 * hands them to reportUnhandled(), which logs the text from describe() and then calls the
 * observer, if one is set.
 */
#include "runtime/async.h"

#include "runtime/logger.h"
#include "shared/link_lost_error.h"

namespace qv {
namespace {
std::function<void(const QString&, const QString&)>& observer() {
    static std::function<void(const QString&, const QString&)> o;
    return o;
}

QCoro::Task<> runSpawned(QCoro::Task<> task, QString what) {
    try {
        co_await std::move(task);
    } catch (const LinkLostError&) {
        // The link loss reboots on its own.
    } catch (...) {
        reportUnhandled(what, std::current_exception());
    }
}
} // namespace

QString describe(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("no error");
    // An exception_ptr gives no direct access to its object, so it is rethrown here to read
    // what().
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

void reportUnhandled(const QString& where, std::exception_ptr error) {
    const QString text = describe(error);
    logger().error(QStringLiteral("Unhandled error in ") + where + QStringLiteral(": ") + text);
    if (auto& o = observer())
        o(where, text);
}

void spawn(QCoro::Task<> task, QString what) {
    // The returned task is dropped; QCoro lets the suspended coroutine run on, with task and what
    // held by value in its frame.
    runSpawned(std::move(task), std::move(what));
}

void setUnhandledObserver(std::function<void(const QString&, const QString&)> o) {
    observer() = std::move(o);
}

} // namespace qv
