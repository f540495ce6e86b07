// Work started off the calling thread's core: its result and its failure come back, and the thread
// never shares the core its maker was on, unless there is no other.
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/off_core.h"

namespace {

cpu_set_t setOf(std::initializer_list<int> cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return set;
}

std::vector<int> cpusOf(const cpu_set_t& set) {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            cpus.push_back(cpu);
    return cpus;
}

} // namespace

TEST(OffCore, TheCoresBesideLeaveOutOnlyTheCallersOwn) {
    // clang-format off
    const struct {
        std::initializer_list<int> allowed;
        int here;
        std::vector<int> beside;
    } cases[] = {
        {{0, 1, 2, 3}, 1, {0, 2, 3}},
        {{4, 7}, 7, {4}},
        {{2}, 2, {2}},          // the only core: kept
        {{0, 1}, 5, {0, 1}},    // not among them
        {{0, 1}, -1, {0, 1}},   // unknown
        {{0, 1}, 100000, {0, 1}},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(cpusOf(qv::detail::coresBeside(setOf(c.allowed), c.here)), c.beside)
            << "here " << c.here;
}

TEST(OffCore, TheResultAndTheFailureComeBackFromAnotherThread) {
    const std::thread::id caller = std::this_thread::get_id();
    auto where = qv::startOffThisCore<std::thread::id>([] { return std::this_thread::get_id(); });
    EXPECT_NE(where.get(), caller);

    auto failing = qv::startOffThisCore<int>([]() -> int { throw std::runtime_error("no"); });
    EXPECT_THROW(failing.get(), std::runtime_error);

    auto done = qv::startOffThisCore<void>([] {});
    done.get();
}

TEST(OffCore, TheThreadStaysOffTheCoreOfItsMaker) {
    cpu_set_t own;
    ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
    const std::vector<int> cpus = cpusOf(own);
    if (cpus.size() < 2)
        GTEST_SKIP() << "one core only";
    // The maker on two cores: its thread may run only on the one the maker is not on.
    const cpu_set_t two = setOf({cpus[0], cpus[1]});
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const std::vector<int> allowed = qv::startOffThisCore<std::vector<int>>([] {
                                         cpu_set_t set;
                                         sched_getaffinity(0, sizeof set, &set);
                                         return cpusOf(set);
                                     }).get();
    sched_setaffinity(0, sizeof own, &own);
    ASSERT_EQ(allowed.size(), 1u);
    EXPECT_TRUE(allowed[0] == cpus[0] || allowed[0] == cpus[1]);
}
