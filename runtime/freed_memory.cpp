#include "runtime/freed_memory.h"

#include <malloc.h>

#include "runtime/scheduler.h"
#include "runtime/work_queue.h"

namespace qv {

namespace {
// The scheduler a return is waiting on; a test that replaces the scheduler drops its timers.
Scheduler* g_waitingOn = nullptr;

// A trim after a large reply walks the whole heap for tens of milliseconds; the allocator locks
// its own arenas, so it runs beside the main loop.
WorkQueue& trimQueue() {
    static WorkQueue queue;
    return queue;
}
} // namespace

void returnFreedMemory() {
    ::malloc_trim(0);
}

void returnFreedMemorySoon() {
    Scheduler& now = scheduler();
    if (g_waitingOn == &now)
        return;
    g_waitingOn = &now;
    now.singleShot(Millis(0), [] {
        g_waitingOn = nullptr;
        trimQueue().post(returnFreedMemory);
    });
}

} // namespace qv
