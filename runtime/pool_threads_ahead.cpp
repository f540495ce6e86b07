#include "runtime/pool_threads_ahead.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include <QThreadPool>

#include <sched.h>

#include "runtime/off_core.h"

namespace qv {

std::shared_future<void> makePoolThreadsAhead(QThreadPool* pool,
                                              std::chrono::milliseconds patience) {
    // The cores the pool's threads may use: the maker's, before the off-core thread that makes
    // them (and whose cores they would inherit) exists.
    cpu_set_t allowed;
    const bool known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    return startOffThisCore<void>([pool, patience, allowed, known] {
        struct Gate {
            std::mutex mutex;
            std::condition_variable arrived;
            int count = 0;
        };
        const auto gate = std::make_shared<Gate>();
        const int wanted = pool->maxThreadCount();
        const auto until = std::chrono::steady_clock::now() + patience;
        for (int i = 0; i < wanted; ++i) {
            // Each waits for the others, so that the pool makes a thread for every one instead
            // of running them one after another on the first.
            pool->start([gate, wanted, until, allowed, known] {
                if (known)
                    sched_setaffinity(0, sizeof allowed, &allowed);
                std::unique_lock lock(gate->mutex);
                ++gate->count;
                gate->arrived.notify_all();
                gate->arrived.wait_until(lock, until, [&] { return gate->count >= wanted; });
            });
        }
    });
}

} // namespace qv
