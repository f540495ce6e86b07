/*
 * Runs one fetch at a time, repeating it after API errors until it succeeds, fails otherwise or is
 * cancelled. Callers arriving during a run wait for its outcome instead of starting another.
 */
#include "app/providers/support/fetch_loop.h"

#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/errors.h"

FetchLoop::FetchLoop() : slot_(std::make_shared<std::shared_ptr<Run>>()) {}

FetchLoop::~FetchLoop() {
    cancel();
}

void FetchLoop::cancel() {
    // Emptying the slot first lets a new run start at once, even while the cancelled one is still
    // sleeping or inside its body.
    std::shared_ptr<Run> run = std::exchange(*slot_, nullptr);
    if (!run)
        return;
    run->cancelled = true;
    // Joiners of a cancelled run complete normally, without an error.
    finish(run, nullptr);
}

void FetchLoop::finish(const std::shared_ptr<Run>& run, std::exception_ptr failure) {
    std::vector<qv::Completer<bool>> joiners = std::exchange(run->joiners, {});
    for (qv::Completer<bool>& joiner : joiners) {
        if (failure)
            joiner.fail(failure);
        else
            joiner.complete(true);
    }
}

QCoro::Task<> FetchLoop::run(Body body) {
    // The coroutine's own reference keeps the slot alive if the FetchLoop is destroyed while this
    // is suspended.
    std::shared_ptr<std::shared_ptr<Run>> slot = slot_;
    if (std::shared_ptr<Run> running = *slot) {
        qv::Completer<bool> joined;
        running->joiners.push_back(joined);
        co_await joined.wait();
        co_return;
    }
    auto run = std::make_shared<Run>();
    *slot = run;
    std::exception_ptr failure;
    while (!run->cancelled) {
        try {
            co_await body();
            break;
        } catch (const QuorvaneAPIException& e) {
            logger().warning(QStringLiteral("Quorvane API error: ") + e.message +
                             QStringLiteral(". Retrying in 5 seconds."));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        if (run->cancelled)
            break;
        co_await qv::sleepFor(RETRY_DELAY);
    }
    // Cancelling has already released the joiners, and a late failure is dropped.
    if (run->cancelled)
        co_return;
    if (*slot == run)
        slot->reset();
    finish(run, failure);
    if (failure)
        std::rethrow_exception(failure);
}
