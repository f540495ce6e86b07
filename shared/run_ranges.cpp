#include "shared/run_ranges.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace qv {

namespace {
// A list shorter than this is read on one core: a thread costs about what a few hundred items do.
constexpr std::size_t kItemsPerRange = 4096;

// Set on the threads of a range, and on the one running the first: what they read is not split
// again.
thread_local bool tInRange = false;

// Runs job(0) here and job(1) ... job(n - 1) on threads of their own, and returns once all have
// ended; a job that cannot have a thread runs here. The jobs catch their own exceptions.
void onThreads(std::size_t n, const std::function<void(std::size_t)>& job) {
    std::vector<std::thread> threads;
    threads.reserve(n - 1);
    // Joined on every way out.
    struct Join {
        std::vector<std::thread>& threads;
        ~Join() {
            for (std::thread& t : threads)
                t.join();
        }
    } join{threads};
    for (std::size_t i = 1; i < n; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error&) {
            job(i);
        }
    }
    job(0);
}

} // namespace

std::size_t spareCores() {
    static const std::size_t n = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int cpus = sched_getaffinity(0, sizeof set, &set) == 0
                             ? CPU_COUNT(&set)
                             : int(std::thread::hardware_concurrency());
        return std::size_t(std::clamp(cpus - 1, 1, 4));
    }();
    return n;
}

std::size_t rangesFor(std::size_t count) {
    if (tInRange || count < 2 * kItemsPerRange)
        return 1;
    return std::min(spareCores(), count / kItemsPerRange);
}

void runRanges(std::size_t ranges, std::size_t count,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& part) {
    std::vector<std::exception_ptr> failures(ranges);
    const auto run = [&](std::size_t range) {
        tInRange = true;
        try {
            part(range, count * range / ranges, count * (range + 1) / ranges);
        } catch (...) {
            failures[range] = std::current_exception();
        }
        tInRange = false;
    };
    onThreads(ranges, run);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

} // namespace qv
