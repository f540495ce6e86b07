#pragma once
// A small client of the simulator's two sockets for the tests: non-blocking, so that the server
// on the same event loop keeps running while the test waits (always with a bounded pump).

#include <cerrno>
#include <cstring>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include "shared/json.h"
#include "tests/support/run_task.h"

namespace qvtest {

inline int connectUnix(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(addr.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class SocketClient {
public:
    // base_tx is read, base_rx written, as the interface does.
    bool open(const QString& base) {
        close();
        readFd_ = connectUnix(base + QStringLiteral("_tx"));
        writeFd_ = connectUnix(base + QStringLiteral("_rx"));
        return readFd_ >= 0 && writeFd_ >= 0;
    }
    ~SocketClient() { close(); }
    void close() {
        for (int* fd : {&readFd_, &writeFd_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        eof_ = false;
        text_.clear();
        decoder_ = QStringDecoder(QStringDecoder::Utf16LE);
    }

    void writeBytes(const QByteArray& bytes) {
        ASSERT_EQ(
            ::send(writeFd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
            bytes.size());
    }
    // True once the server has read everything written so far (bounded wait).
    bool waitUntilRead(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return pumpUntil(
            [&] {
                int unread = 0;
                return ::ioctl(writeFd_, SIOCOUTQ, &unread) == 0 && unread == 0;
            },
            limit);
    }
    static QByteArray utf16(const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    void sendLine(const QString& line, const QString& end = QStringLiteral("\r\n")) {
        writeBytes(utf16(line + end));
    }
    QString request(const QString& id, const QString& procedure, const Json& data) {
        return toQ(json::dump(Json{{"reqId", toStd(id)},
                                   {"type", "procedure"},
                                   {"procedure", toStd(procedure)},
                                   {"data", data}}));
    }

    // Reads what has arrived; returns the complete lines ("\r\n" ended) taken off the buffer.
    void poll() {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::recv(readFd_, buf, sizeof(buf), MSG_DONTWAIT);
            if (n > 0) {
                text_ += decoder_(QByteArrayView(buf, n));
                continue;
            }
            if (n == 0)
                eof_ = true;
            return;
        }
    }
    // The next line within the limit, or a null string.
    QString nextLine(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        QString line;
        pumpUntil(
            [&] {
                poll();
                const qsizetype end = text_.indexOf(QStringLiteral("\r\n"));
                if (end < 0)
                    return eof_;
                line = text_.left(end);
                text_.remove(0, end + 2);
                return true;
            },
            limit);
        return line;
    }
    // The reply envelope with this id (events on the way are kept in events).
    Json replyTo(const QString& id,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        for (int i = 0; i < 1000; ++i) {
            const QString line = nextLine(limit);
            if (line.isNull())
                return Json();
            const Json j = json::parse(line);
            if (j.value("type", "") == "event") {
                events.push_back(j);
                continue;
            }
            if (j.value("reqId", "") == toStd(id))
                return j;
        }
        return Json();
    }
    Json call(const QString& procedure, const Json& data = Json::object()) {
        const QString id = QStringLiteral("req-%1").arg(++counter_);
        sendLine(request(id, procedure, data));
        return replyTo(id);
    }
    // True once the server has closed the read side (bounded wait).
    bool waitForEof(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        return pumpUntil(
            [&] {
                poll();
                return eof_;
            },
            limit);
    }

    std::vector<Json> events;

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    bool eof_ = false;
    QString text_;
    QStringDecoder decoder_{QStringDecoder::Utf16LE};
    int counter_ = 0;
};

} // namespace qvtest
