#pragma once
// One thread that runs jobs in the order they are posted, for work too long for a turn of the
// main loop (reading a reply of megabytes): a pool of Qt's with a single thread. A job's end is
// awaited on the main loop. Jobs not started when the queue is cleared or goes are dropped; the
// one under way finishes first.

#include <functional>

#include <QThreadPool>

#include <qcoro/qcorotask.h>

namespace qv {

class WorkQueue {
public:
    WorkQueue();
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // The job must touch nothing that the main thread uses meanwhile, and reports its own
    // failures. Awaited, run() resumes on the main loop once the job has run or been dropped,
    // never inside the caller's own turn.
    QCoro::Task<> run(std::function<void()> job);
    void post(std::function<void()> job);

    // Drops the jobs not started yet.
    void clear();
    // The same, and waits for the one under way: before the program's end takes away what it uses.
    void finish();

    // Awaited jobs (run()) of any queue that have neither ended nor been dropped: a test waits
    // for them before it looks at what their awaiters leave. A posted job leaves nothing to see.
    static int jobsOutstanding();

private:
    QThreadPool pool_;
};

} // namespace qv
