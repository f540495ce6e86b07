#pragma once
// No exception crosses the Qt event loop: every entry point runs under guard(), and every task
// started without waiting goes through spawn(), which logs what escapes.

#include <exception>
#include <functional>
#include <utility>

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

// The last-resort report of an error nobody handled: one error line, then the loop goes on.
void reportUnhandled(const QString& where, std::exception_ptr error);

// The text of an exception for log lines.
QString describe(std::exception_ptr error);

// Runs fn; any exception is reported and swallowed.
template <class Fn> void guard(const QString& where, Fn&& fn) noexcept {
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        reportUnhandled(where, std::current_exception());
    }
}

// Starts a task without waiting for it. A LinkLostError is dropped silently (the link loss is
// handled elsewhere); anything else is reported.
void spawn(QCoro::Task<> task, QString what);

// Test hook: observe every report (nullptr to remove).
void setUnhandledObserver(std::function<void(const QString& where, const QString& text)> observer);

} // namespace qv
