#include "runtime/work_queue.h"

#include <atomic>
#include <coroutine>
#include <memory>

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace qv {
namespace {

// Resumes the coroutine from the event queue.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

std::atomic<int> outstanding{0};

// Counts an awaited job from its posting until the pool lets go of it, run or dropped.
struct Outstanding {
    Outstanding() { ++outstanding; }
    ~Outstanding() { --outstanding; }
    Outstanding(const Outstanding&) = delete;
    Outstanding& operator=(const Outstanding&) = delete;
};

// A job dropped before it starts takes its promise with it, which ends the future as canceled.
QFuture<void> start(QThreadPool& pool, std::function<void()> job, bool counted) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    std::shared_ptr<Outstanding> count = counted ? std::make_shared<Outstanding>() : nullptr;
    pool.start([promise, job = std::move(job), count = std::move(count)] {
        try {
            job();
        } catch (...) {
        }
        promise->finish();
    });
    return done;
}

} // namespace

WorkQueue::WorkQueue() {
    pool_.setMaxThreadCount(1);
}

WorkQueue::~WorkQueue() {
    finish();
}

QCoro::Task<> WorkQueue::run(std::function<void()> job) {
    QFuture<void> done = start(pool_, std::move(job), true);
    // A job can end before it is awaited; its awaiter then goes on at once, which must not be
    // inside the turn that posted it.
    co_await NextTurn{};
    co_await done;
}

void WorkQueue::post(std::function<void()> job) {
    start(pool_, std::move(job), false);
}

void WorkQueue::clear() {
    pool_.clear();
}

void WorkQueue::finish() {
    pool_.clear();
    pool_.waitForDone();
}

int WorkQueue::jobsOutstanding() {
    return outstanding.load();
}

} // namespace qv
