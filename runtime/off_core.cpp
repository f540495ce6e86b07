/*
 * Starts a detached thread whose affinity mask leaves out the caller's current core, and runs the
 * job on the caller when no thread can be made.
 */
#include "runtime/off_core.h"

#include <pthread.h>

namespace qv::detail {

namespace {

// Takes ownership of the heap-allocated job. The job must not throw: an exception leaving a
// thread's start function ends the process.
void* runJob(void* raw) {
    const std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(raw));
    (*job)();
    return nullptr;
}

} // namespace

cpu_set_t coresBeside(const cpu_set_t& allowed, int here) {
    cpu_set_t others = allowed;
    // With allowed {0,1,2} and here 1 the result is {0,2}; with {1} it stays {1}. A negative here,
    // as from a failed sched_getcpu(), removes nothing.
    if (here >= 0 && here < CPU_SETSIZE && CPU_ISSET(here, &others) && CPU_COUNT(&others) > 1)
        CPU_CLR(here, &others);
    return others;
}

void runOffThisCore(std::function<void()> job) {
    auto owned = std::make_unique<std::function<void()>>(std::move(job));
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) == 0) {
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            const cpu_set_t others = coresBeside(allowed, sched_getcpu());
            pthread_attr_setaffinity_np(&attr, sizeof others, &others);
        }
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        // Ownership passes on success alone. The thread may already have freed the job by now;
        // release() just forgets the pointer.
        if (pthread_create(&thread, &attr, runJob, owned.get()) == 0)
            owned.release();
        pthread_attr_destroy(&attr);
    }
    if (owned)
        (*owned)();
}

} // namespace qv::detail
