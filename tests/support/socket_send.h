#pragma once
// Writing a stand-in service's bytes to a socket that the program reads on this thread's loop.

#include <cerrno>
#include <chrono>
#include <cstddef>

#include <poll.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QThread>

namespace qvtest {

// Sends every byte, false when the socket fails or stays full for 30 s. On the main thread the
// event loop runs while the socket is full: the program reads there, and a blocking send would
// wait for itself.
inline bool sendAll(int fd, const char* data, std::size_t size) {
    auto* app = QCoreApplication::instance();
    const bool onLoop = app && QThread::currentThread() == app->thread();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | (onLoop ? MSG_DONTWAIT : 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && onLoop && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            QCoreApplication::processEvents();
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 1);
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace qvtest
