#pragma once
// The few socket operations the transport needs, behind an interface so that a scripted fake can
// drive the failure paths. Every operation may be called from a worker thread.

#include <chrono>
#include <cstddef>
#include <optional>

#include <sys/types.h>

#include <QString>

namespace qv {

class PipeApi {
public:
    virtual ~PipeApi() = default;

    // Connects to the service's socket at path: a descriptor, or -1 (lastError() says why).
    virtual int open(const QString& path) = 0;
    // The uid of the process on the other end, or none when it cannot be read.
    virtual std::optional<uid_t> peerUid(int fd) = 0;
    // At most max bytes: the count read, 0 at the end of the stream, -1 on failure.
    virtual long read(int fd, char* buffer, std::size_t max) = 0;
    // The whole buffer, or false on failure.
    virtual bool write(int fd, const char* data, std::size_t size) = 0;
    // As much of the buffer as goes without waiting: the count written, 0 when nothing could be
    // (or this layer cannot tell); the caller hands the rest to write().
    virtual long writeNow(int, const char*, std::size_t) { return 0; }
    // Whether the main loop can watch fd for bytes to read; then readNow() replaces the blocking
    // read on a worker.
    virtual bool pollable() const { return false; }
    // What is there without waiting: the count read, 0 at the end of the stream, -1 on failure,
    // wouldBlock when nothing has arrived yet.
    static constexpr long wouldBlock = -2;
    virtual long readNow(int, char*, std::size_t) { return wouldBlock; }
    // How long an opened end needs before it carries lines. A named pipe needs a moment after
    // opening; a connected Unix socket is ready when connect returns.
    virtual std::chrono::milliseconds readyPause() const { return std::chrono::milliseconds(0); }
    // Wakes a read or write blocked on fd in another thread; fd stays open.
    virtual void cancel(int fd) = 0;
    virtual void close(int fd) = 0;
    // The error of this thread's last failing call.
    virtual int lastError() const = 0;
};

// Unix-domain stream sockets.
PipeApi& realPipeApi();

} // namespace qv
