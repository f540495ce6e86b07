#pragma once
// The threads of a thread pool made ahead of their first use. Qt's raster painter fills and
// scales large areas on the global pool's threads; made inside the window's first paint, they
// delay its frame.

#include <chrono>
#include <future>

class QThreadPool;

namespace qv {

// Makes as many threads as the pool may run, from a thread on another core, and leaves them idle;
// they may then run on every core the process may use. Threads the pool does not make within
// `patience` (others hold them) are not waited for. Ready once every thread was asked for; the
// pool must outlive it.
std::shared_future<void>
makePoolThreadsAhead(QThreadPool* pool,
                     std::chrono::milliseconds patience = std::chrono::milliseconds(100));

} // namespace qv
