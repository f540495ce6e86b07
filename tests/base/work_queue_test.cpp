// The worker queue: its jobs run one at a time in the order they came; a job cleared before it
// started never runs; a queue goes once its job under way has ended; whoever awaits a job goes
// on in every case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "runtime/work_queue.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace {

// A job that holds the queue's thread until it is let go (or ten seconds have passed).
class Gate {
public:
    std::function<void()> job() {
        return [this] {
            started_ = true;
            opened_.wait_for(10s);
        };
    }
    bool started() const { return started_; }
    void open() { open_.set_value(); }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
    std::atomic<bool> started_{false};
};

bool allDone(const std::vector<std::shared_ptr<qvtest::Outcome<void>>>& waits) {
    for (const auto& wait : waits)
        if (!wait->done)
            return false;
    return true;
}

TEST(WorkQueue, JobsRunOneAtATimeInTheirOrder) {
    qv::WorkQueue queue;
    std::vector<int> order;
    std::atomic<int> running{0}, most{0};
    std::vector<std::shared_ptr<qvtest::Outcome<void>>> waits;
    for (int i = 0; i < 64; ++i)
        waits.push_back(qvtest::startTask(queue.run([&, i] {
            most = std::max(most.load(), ++running);
            order.push_back(i);
            --running;
        })));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return allDone(waits); }));
    std::vector<int> posted(64);
    for (int i = 0; i < 64; ++i)
        posted[std::size_t(i)] = i;
    EXPECT_EQ(order, posted);
    EXPECT_EQ(most, 1);
}

TEST(WorkQueue, JobsClearedBeforeTheyStartNeverRunAndTheirAwaitersGoOn) {
    qv::WorkQueue queue;
    Gate gate;
    std::atomic<int> ran{0};
    std::vector<std::shared_ptr<qvtest::Outcome<void>>> waits;
    waits.push_back(qvtest::startTask(queue.run(gate.job())));
    for (int i = 0; i < 3; ++i)
        waits.push_back(qvtest::startTask(queue.run([&] { ++ran; })));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return gate.started(); }));
    queue.clear();
    gate.open();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return allDone(waits); }));
    EXPECT_EQ(ran, 0);
    // A job posted after the clear runs.
    EXPECT_TRUE(qvtest::runTask(queue.run([&] { ++ran; })).ok());
    EXPECT_EQ(ran, 1);
}

TEST(WorkQueue, AQueueGoesOnceItsJobUnderWayHasEndedAndItsAwaitersGoOn) {
    auto queue = std::make_unique<qv::WorkQueue>();
    Gate gate;
    std::atomic<bool> ended{false};
    std::vector<std::shared_ptr<qvtest::Outcome<void>>> waits;
    waits.push_back(qvtest::startTask(queue->run([&, job = gate.job()] {
        job();
        ended = true;
    })));
    for (int i = 0; i < 3; ++i)
        waits.push_back(qvtest::startTask(queue->run([] {})));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return gate.started(); }));
    std::thread opener([&] { gate.open(); });
    queue.reset();
    opener.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(qvtest::pumpUntil([&] { return allDone(waits); }));
}

// Every way an awaited job leaves a queue ends its count: it ran, it was cleared, or its queue
// went. A posted job is not counted.
TEST(WorkQueue, AnAwaitedJobCountsAsOutstandingUntilItHasRunOrBeenDropped) {
    enum class Leaves { runs, cleared, queueGoes };
    for (const Leaves leaves : {Leaves::runs, Leaves::cleared, Leaves::queueGoes}) {
        SCOPED_TRACE(int(leaves));
        const int before = qv::WorkQueue::jobsOutstanding();
        auto queue = std::make_unique<qv::WorkQueue>();
        Gate gate;
        std::vector<std::shared_ptr<qvtest::Outcome<void>>> waits;
        waits.push_back(qvtest::startTask(queue->run(gate.job())));
        queue->post([] {});
        waits.push_back(qvtest::startTask(queue->run([] {})));
        waits.push_back(qvtest::startTask(queue->run([] {})));
        EXPECT_EQ(qv::WorkQueue::jobsOutstanding(), before + 3);
        ASSERT_TRUE(qvtest::pumpUntil([&] { return gate.started(); }));
        if (leaves == Leaves::cleared) {
            queue->clear();
            EXPECT_EQ(qv::WorkQueue::jobsOutstanding(), before + 1);
        }
        gate.open();
        if (leaves == Leaves::queueGoes)
            queue.reset();
        EXPECT_TRUE(qvtest::pumpUntil([&] { return qv::WorkQueue::jobsOutstanding() == before; }));
        EXPECT_TRUE(qvtest::pumpUntil([&] { return allDone(waits); }));
    }
}

} // namespace
