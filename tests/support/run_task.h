#pragma once
// Runs a task to completion on a nested event loop (tests only). Never hangs: a task that does not
// finish within the real-time limit fails the test. QCoro::waitFor is not used because it hangs
// when the task throws.

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include <QString>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace qvtest {

using namespace std::chrono_literals;

template <class T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;

    bool ok() const { return done && !error; }
    // The exception's message ("" when there was none).
    std::string errorText() const;
    template <class E> bool threw() const {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

template <> struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
    bool ok() const { return done && !error; }
    std::string errorText() const;
    template <class E> bool threw() const {
        if (!error)
            return false;
        try {
            std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
            return false;
        }
    }
};

std::string describeError(std::exception_ptr error);

template <class T> std::string Outcome<T>::errorText() const {
    return describeError(error);
}
inline std::string Outcome<void>::errorText() const {
    return describeError(error);
}

// Pumps the event loop until done() or the real-time limit; false on time-out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms);
// Processes what is queued now (posted events, queued invocations) without waiting.
void pumpEvents();
// Processes events until a round delivers none (queued calls that queue more included), without
// waiting for timers; false when still busy at the real-time limit.
bool pumpUntilIdle(std::chrono::milliseconds limit = 5000ms);

namespace detail {
template <class T> QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>* out) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            out->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}
} // namespace detail

// Starts the task and waits for it; a time-out adds a test failure and returns done == false.
// The outcome must outlive the task, so a timed-out task is leaked deliberately.
template <class T>
Outcome<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = 5000ms) {
    auto* out = new Outcome<T>();
    detail::capture(std::move(task), out);
    if (!pumpUntil([out] { return out->done; }, limit)) {
        ADD_FAILURE() << "task did not finish within " << limit.count() << " ms";
        return Outcome<T>{};
    }
    Outcome<T> result = std::move(*out);
    delete out;
    return result;
}

// Starts the task and returns at once; the outcome fills in when the task ends.
template <class T> std::shared_ptr<Outcome<T>> startTask(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Outcome<T>> o) -> QCoro::Task<> {
        co_await detail::capture(std::move(t), o.get());
    }(std::move(task), out);
    return out;
}

} // namespace qvtest
