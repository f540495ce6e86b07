/*
 * Moves bytes between a socket and Qt signals, driven by two notifiers. Incoming bytes are drained
 * in onReadable() and handed on by received(). Outgoing chunks queue in pending_, and flush()
 * sends them until the queue is empty or the socket is full. Every way of closing ends in
 * shutDown(), and fd_ at -1 marks the connection as finished for all methods.
 */
#include "tools/service_sim/sim_connection.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "runtime/async.h"

namespace qv::sim {

SimConnection::SimConnection(int fd, QObject* parent)
    : QObject(parent), fd_(fd), readNotifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)),
      writeNotifier_(new QSocketNotifier(fd, QSocketNotifier::Write, this)) {
    // A socket with room in its send buffer counts as writable all the time, so this notifier runs
    // only while flush() is waiting for room.
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this,
            [this] { qv::guard(QStringLiteral("sim: socket read"), [this] { onReadable(); }); });
    connect(writeNotifier_, &QSocketNotifier::activated, this,
            [this] { qv::guard(QStringLiteral("sim: socket write"), [this] { flush(); }); });
}

SimConnection::~SimConnection() {
    shutDown(false);
}

void SimConnection::onReadable() {
    char buffer[16384];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
        if (n > 0) {
            got.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const bool ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        // Bytes read before the end of the stream are delivered before closed() is emitted.
        if (!got.isEmpty())
            emit received(got);
        // A slot on received() may have called abort(), so fd_ is checked again.
        if (ended && fd_ >= 0) {
            shutDown(true);
            if (closing_)
                deleteLater();
        }
        return;
    }
}

void SimConnection::write(const QByteArray& bytes) {
    write(bytes, nullptr);
}

void SimConnection::write(const QByteArray& bytes, std::shared_ptr<const void> keep) {
    if (fd_ < 0 || closing_ || bytes.isEmpty())
        return;
    pending_.push_back(Chunk{bytes, std::move(keep)});
    flush();
}

void SimConnection::flush() {
    while (fd_ >= 0 && !pending_.empty()) {
        const QByteArray& bytes = pending_.front().bytes;
        const ssize_t n = ::send(fd_, bytes.constData() + sent_,
                                 static_cast<size_t>(bytes.size() - sent_), MSG_NOSIGNAL);
        if (n > 0) {
            // A partial send keeps the chunk at the front: 100 of 300 bytes sent leaves sent_ at
            // 100.
            sent_ += n;
            if (sent_ == bytes.size()) {
                pending_.pop_front();
                sent_ = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writeNotifier_->setEnabled(true);
            return;
        }
        shutDown(true);
        if (closing_)
            deleteLater();
        return;
    }
    if (fd_ >= 0)
        writeNotifier_->setEnabled(false);
    if (closing_) {
        shutDown(false);
        deleteLater();
    }
}

void SimConnection::closeAfterWrites() {
    if (fd_ < 0) {
        deleteLater();
        return;
    }
    // With nothing queued, flush() skips its loop and closes right away.
    closing_ = true;
    flush();
}

void SimConnection::abort() {
    shutDown(false);
}

void SimConnection::shutDown(bool notify) {
    if (fd_ < 0)
        return;
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Set before closed() is emitted, so a slot that calls abort() or write() finds nothing to do.
    fd_ = -1;
    pending_.clear();
    sent_ = 0;
    if (notify)
        emit closed();
}

} // namespace qv::sim
