// A pool's threads made ahead: all of them, free to run on every core of their maker, and never
// held when others keep the pool busy.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <vector>

#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "runtime/pool_threads_ahead.h"

namespace {

int threadsOfProcess() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

cpu_set_t affinity() {
    cpu_set_t set;
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

} // namespace

TEST(PoolThreadsAhead, EveryThreadIsMadeAndMayRunOnEveryCoreOfItsMaker) {
    const cpu_set_t own = affinity();
    // The maker on two cores: the thread that makes the pool's threads is on the other one only.
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < 2; ++cpu)
        if (CPU_ISSET(cpu, &own)) {
            CPU_SET(cpu, &two);
            ++found;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);

    QThreadPool pool;
    pool.setMaxThreadCount(3);
    const int before = threadsOfProcess();
    qv::makePoolThreadsAhead(&pool).wait();
    // Three idle threads stay (waitForDone would end them), once the making thread has gone.
    QDeadlineTimer limit(5000);
    while (threadsOfProcess() != before + 3 && !limit.hasExpired())
        QThread::msleep(1);
    ASSERT_EQ(threadsOfProcess(), before + 3);

    // Three jobs at once run on them, no thread made, each free on both cores.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<cpu_set_t> seen;
    int during = 0;
    for (int i = 0; i < 3; ++i)
        pool.start([&] {
            std::unique_lock lock(mutex);
            seen.push_back(affinity());
            if (seen.size() == 3)
                during = threadsOfProcess();
            arrived.notify_all();
            arrived.wait(lock, [&] { return seen.size() == 3; });
        });
    ASSERT_TRUE(pool.waitForDone(5000));
    sched_setaffinity(0, sizeof own, &own);
    EXPECT_EQ(during, before + 3);
    ASSERT_EQ(seen.size(), 3u);
    for (const cpu_set_t& set : seen)
        EXPECT_TRUE(CPU_EQUAL(&set, &two)) << "cores " << CPU_COUNT(&set);
}

TEST(PoolThreadsAhead, ThreadsThatOthersHoldAreNotWaitedFor) {
    QThreadPool pool;
    pool.setMaxThreadCount(2);
    std::atomic<bool> release = false;
    pool.start([&release] {
        while (!release)
            QThread::msleep(1);
    });
    qv::makePoolThreadsAhead(&pool, std::chrono::milliseconds(20)).wait();
    // The one thread left ran the waiting job and let it go; the pool runs new work.
    std::atomic<bool> ran = false;
    pool.start([&ran] { ran = true; });
    release = true;
    ASSERT_TRUE(pool.waitForDone(5000));
    EXPECT_TRUE(ran);
}
