#pragma once
// Work started on the way to the first frame, on a thread of its own that may run on every core
// the process may use except the one its maker is on. A new thread is otherwise often queued on
// its maker's core, and waits there until the maker blocks, which the window's thread on its way
// to the first frame does not.

#include <functional>
#include <future>
#include <memory>

#include <sched.h>

namespace qv {

namespace detail {
// The cores of allowed other than here; all of allowed when that leaves none.
cpu_set_t coresBeside(const cpu_set_t& allowed, int here);
// Runs job on a new detached thread kept off the calling thread's present core; here when no
// thread can be made.
void runOffThisCore(std::function<void()> job);
} // namespace detail

// The result of job, computed on a thread kept off this core; what it throws reaches the future.
template <class T> std::shared_future<T> startOffThisCore(std::function<T()> job) {
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(job));
    std::shared_future<T> result = task->get_future().share();
    detail::runOffThisCore([task] { (*task)(); });
    return result;
}

} // namespace qv
