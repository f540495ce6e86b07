#pragma once
// A fetch repeated until it succeeds: a platform error is logged as a warning and retried 5
// seconds later, without limit; any other error ends the loop and reaches its callers. One loop
// runs at a time: a call while one runs joins it and completes with it. cancel() ends the running
// loop at its next step and releases its callers.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "runtime/completer.h"

class FetchLoop {
public:
    using Body = std::function<QCoro::Task<>()>;
    static constexpr std::chrono::milliseconds RETRY_DELAY{5000};

    FetchLoop();
    ~FetchLoop();
    FetchLoop(const FetchLoop&) = delete;
    FetchLoop& operator=(const FetchLoop&) = delete;

    QCoro::Task<> run(Body body);
    void cancel();

private:
    struct Run {
        bool cancelled = false;
        std::vector<qv::Completer<bool>> joiners;
    };
    static void finish(const std::shared_ptr<Run>& run, std::exception_ptr failure);

    // Shared with the running coroutine, which may outlive the holder.
    std::shared_ptr<std::shared_ptr<Run>> slot_;
};
