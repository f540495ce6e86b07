#pragma once
// One thread that runs jobs in the order they are posted, for work too long for a turn of the
// main loop (reading a reply of megabytes). A job hands its result back itself, by a queued call
// to an object of the main thread. The thread starts with the first job; the destructor lets the
// job under way finish, drops those not started, and joins.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class WorkQueue {
public:
    WorkQueue() = default;
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // The job must touch nothing that the main thread uses meanwhile.
    void post(std::function<void()> job);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::thread thread_;
};

} // namespace qv
