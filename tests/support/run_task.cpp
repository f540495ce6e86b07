#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace qvtest {

std::string describeError(std::exception_ptr error) {
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void pumpEvents() {
    // A few rounds: a queued call may queue another.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

namespace {
// Counts every event the application delivers on this thread.
class EventCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
    long count = 0;
};
} // namespace

bool pumpUntilIdle(std::chrono::milliseconds limit) {
    EventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    QDeadlineTimer deadline(limit);
    bool idle = false;
    while (!idle && !deadline.hasExpired()) {
        const long before = counter.count;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        idle = counter.count == before;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
    return idle;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Wake at least every 5 ms so that done() is checked even without new events.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace qvtest
