/*
 * Keeps one record per descriptor, through which a test plays the far end while the code under
 * test runs against the qv::PipeApi overrides. A test first scripts a path, open() copies that
 * script into a new record, and fdOf() then gives the test the number it needs to queue reads and
 * inspect writes. One mutex guards the maps, and one condition variable wakes readers blocked in
 * read(). Records outlast close(), so counts and written bytes can still be checked afterwards.
 */
#pragma once
// A scripted stand-in for the socket layer: which paths open, who owns them, what each read
// returns and which writes fail. Thread-safe, since the transport's workers call it.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include <unistd.h>

#include <QByteArray>
#include <QString>

#include "runtime/pipe_api.h"

namespace qvtest {

class FakePipeApi final : public qv::PipeApi {
public:
    struct Endpoint {
        bool exists = true;
        // None: the owner cannot be read.
        std::optional<uid_t> uid = ::getuid();
        bool failWrites = false;
    };

    void script(const QString& path, Endpoint e) {
        std::lock_guard lock(m_);
        // open() copies this script, so a change made here reaches later openings of the path, not
        // a descriptor already open.
        endpoints_[path] = e;
    }

    // The descriptor the path was opened as (-1 before).
    int fdOf(const QString& path) const {
        std::lock_guard lock(m_);
        auto it = opened_.find(path);
        return it == opened_.end() ? -1 : it->second;
    }

    void pushRead(int fd, QByteArray chunk) {
        {
            std::lock_guard lock(m_);
            fds_[fd].reads.push_back(std::move(chunk));
        }
        // Readers of all descriptors share one condition variable, so waking a single one could
        // pick the wrong reader and leave the right one asleep.
        cv_.notify_all();
    }
    // The service closes its end: the next read after the queued chunks returns 0.
    void endReads(int fd) {
        {
            std::lock_guard lock(m_);
            fds_[fd].eof = true;
        }
        cv_.notify_all();
    }

    QByteArray written(int fd) const {
        std::lock_guard lock(m_);
        auto it = fds_.find(fd);
        return it == fds_.end() ? QByteArray() : it->second.written;
    }
    int writeCalls(int fd) const { return get(fd, &Fd::writeCalls); }
    int closes(int fd) const { return get(fd, &Fd::closes); }
    int cancels(int fd) const { return get(fd, &Fd::cancels); }

    int open(const QString& path) override {
        std::lock_guard lock(m_);
        auto it = endpoints_.find(path);
        if (it == endpoints_.end() || !it->second.exists) {
            error_ = ENOENT;
            return -1;
        }
        // Opening a path again gives a new number, and fdOf() then reports the latest: 100 first,
        // then 101.
        const int fd = nextFd_++;
        opened_[path] = fd;
        fds_[fd].endpoint = it->second;
        return fd;
    }

    std::optional<uid_t> peerUid(int fd) override {
        std::lock_guard lock(m_);
        return fds_[fd].endpoint.uid;
    }

    long read(int fd, char* buffer, std::size_t max) override {
        std::unique_lock lock(m_);
        // The reference stays valid while the wait releases the lock: std::map does not move its
        // elements on insertion, and nothing here erases one.
        Fd& f = fds_[fd];
        cv_.wait(lock, [&] { return !f.reads.empty() || f.eof || f.cancels > 0; });
        // Cancellation wins over chunks still queued; the end of input does not, so those are
        // handed out first.
        if (f.cancels > 0 || f.reads.empty())
            return 0;
        QByteArray& chunk = f.reads.front();
        const auto n = std::min<std::size_t>(max, static_cast<std::size_t>(chunk.size()));
        std::memcpy(buffer, chunk.constData(), n);
        // A chunk larger than the buffer is served in pieces: 10 bytes with max 4 give 4, 4 and 2.
        chunk.remove(0, static_cast<qsizetype>(n));
        if (chunk.isEmpty())
            f.reads.pop_front();
        return static_cast<long>(n);
    }

    bool write(int fd, const char* data, std::size_t size) override {
        std::lock_guard lock(m_);
        Fd& f = fds_[fd];
        // Failed attempts count too, but add nothing to the written bytes.
        ++f.writeCalls;
        if (f.endpoint.failWrites || f.cancels > 0) {
            error_ = EPIPE;
            return false;
        }
        f.written.append(data, static_cast<qsizetype>(size));
        return true;
    }

    void cancel(int fd) override {
        {
            std::lock_guard lock(m_);
            ++fds_[fd].cancels;
        }
        cv_.notify_all();
    }

    void close(int fd) override {
        std::lock_guard lock(m_);
        ++fds_[fd].closes;
    }

    int lastError() const override { return error_; }

private:
    struct Fd {
        Endpoint endpoint;
        std::deque<QByteArray> reads;
        bool eof = false;
        QByteArray written;
        int writeCalls = 0;
        int closes = 0;
        int cancels = 0;
    };

    int get(int fd, int Fd::*field) const {
        std::lock_guard lock(m_);
        auto it = fds_.find(fd);
        return it == fds_.end() ? 0 : it->second.*field;
    }

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::map<QString, Endpoint> endpoints_;
    std::map<QString, int> opened_;
    std::map<int, Fd> fds_;
    int nextFd_ = 100;
    int error_ = 0;
};

} // namespace qvtest
