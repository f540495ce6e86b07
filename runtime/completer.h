#pragma once
// A one-shot result that one coroutine awaits: completed or failed once, later attempts ignored.
// The waiting coroutine is always resumed through the event queue, never inside complete() or
// fail(), so that whoever completes it (a line dispatch, a worker report) is not re-entered.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

namespace qv {

template <class T> class Completer {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
        bool done = false;
    };

public:
    Completer() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done; }

    // False when it was already done.
    bool complete(T value) {
        if (state_->done)
            return false;
        state_->value.emplace(std::move(value));
        finish();
        return true;
    }

    bool fail(std::exception_ptr error) {
        if (state_->done)
            return false;
        state_->error = std::move(error);
        finish();
        return true;
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<State> s) : state_(std::move(s)) {}
        bool await_ready() const noexcept { return state_->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state_->waiter = h; }
        T await_resume() {
            if (state_->error)
                std::rethrow_exception(state_->error);
            return std::move(*state_->value);
        }

    private:
        std::shared_ptr<State> state_;
    };

    // One awaiter per completer: a second waiter would replace the first.
    Awaiter wait() const { return Awaiter(state_); }

private:
    void finish() {
        state_->done = true;
        if (auto h = std::exchange(state_->waiter, {})) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> state_;
};

} // namespace qv
