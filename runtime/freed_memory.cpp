#include "runtime/freed_memory.h"

#include <malloc.h>

#include "runtime/scheduler.h"

namespace qv {

namespace {
// The scheduler a return is waiting on; a test that replaces the scheduler drops its timers.
Scheduler* g_waitingOn = nullptr;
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
        returnFreedMemory();
    });
}

} // namespace qv
