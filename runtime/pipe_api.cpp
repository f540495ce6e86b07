/*
 * Implements the pipe interface with Unix stream sockets. open() returns a connected descriptor,
 * which the caller passes to the other calls and ends with close(). read() and write() may block,
 * while readNow() and writeNow() ask not to wait through a flag on the call, so the descriptor
 * itself stays in blocking mode and both kinds can be mixed. Connects, reads and writes
 * interrupted by a signal are retried, and errors are kept per thread for lastError().
 */
#include "runtime/pipe_api.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace qv {
namespace {

// Set by failing calls and not reset by successful ones, so it has meaning only right after a
// failure on the same thread.
thread_local int tlsLastError = 0;

int fail() {
    tlsLastError = errno;
    return -1;
}

class UnixPipeApi final : public PipeApi {
public:
    UnixPipeApi() {
        // Writes use MSG_NOSIGNAL already; this covers anything else that writes to a socket
        // whose peer has gone.
        std::signal(SIGPIPE, SIG_IGN);
    }

    int open(const QString& path) override {
        const QByteArray native = path.toLocal8Bit();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The abstract namespace (a leading NUL) is never used: anyone may bind a name there.
        if (native.isEmpty() || native.size() >= static_cast<qsizetype>(sizeof address.sun_path)) {
            tlsLastError = ENAMETOOLONG;
            return -1;
        }
        // address was zeroed and the size check leaves at least one byte over, so the path stays
        // NUL-terminated.
        std::memcpy(address.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return fail();
        int rc;
        do {
            rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (rc < 0 && errno == EINTR);
        if (rc < 0) {
            // Saved before close(), which may overwrite errno.
            tlsLastError = errno;
            ::close(fd);
            return -1;
        }
        return fd;
    }

    std::optional<uid_t> peerUid(int fd) override {
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) < 0) {
            fail();
            return std::nullopt;
        }
        return credentials.uid;
    }

    long read(int fd, char* buffer, std::size_t max) override {
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, max, 0);
            if (n >= 0)
                return static_cast<long>(n);
            if (errno != EINTR)
                return fail();
        }
    }

    bool pollable() const override { return true; }

    long readNow(int fd, char* buffer, std::size_t max) override {
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, max, MSG_DONTWAIT);
            if (n >= 0)
                return static_cast<long>(n);
            // Nothing to read yet is not a failure, so lastError() keeps its earlier value.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return wouldBlock;
            if (errno != EINTR)
                return fail();
        }
    }

    // After false, part of the buffer may already have gone out, so sending the same buffer again
    // could repeat bytes.
    bool write(int fd, const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail();
                return false;
            }
            // send() may take just a part: if it takes 6 of 10 bytes, data moves on by 6 and 4
            // remain for the next round.
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // A full socket buffer and a failure both give 0, and lastError() is not set for either.
    long writeNow(int fd, const char* data, std::size_t size) override {
        for (;;) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0)
                return static_cast<long>(n);
            // A failure is left to the blocking write, which reports it.
            if (errno != EINTR)
                return 0;
        }
    }

    // A blocked recv() then returns 0 and a blocked send() fails, so the other thread leaves its
    // call. The descriptor number stays taken until close(), so it cannot be reused under that
    // thread.
    void cancel(int fd) override { ::shutdown(fd, SHUT_RDWR); }

    void close(int fd) override { ::close(fd); }

    int lastError() const override { return tlsLastError; }
};

} // namespace

// Built on the first call, which is also when SIGPIPE becomes ignored for the whole process.
PipeApi& realPipeApi() {
    static UnixPipeApi api;
    return api;
}

} // namespace qv
