#pragma once
// A service of the tests' own on the two real sockets, saying whatever a test makes it say: lines
// the client cannot read, lines without an end, replies to the calls it has read.

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include "shared/json.h"
#include "tests/support/run_task.h"
#include "tests/support/socket_send.h"

namespace qvtest {

class HostileService {
public:
    // Listens on base_tx (what the client reads) and base_rx (what it writes).
    explicit HostileService(const QString& base)
        : base_(base), listenTx_(listen(base + QStringLiteral("_tx"))),
          listenRx_(listen(base + QStringLiteral("_rx"))) {}
    ~HostileService() {
        hangUp();
        for (int fd : {listenTx_, listenRx_})
            if (fd >= 0)
                ::close(fd);
    }
    HostileService(const HostileService&) = delete;
    HostileService& operator=(const HostileService&) = delete;

    bool listening() const { return listenTx_ >= 0 && listenRx_ >= 0; }
    // The client's two connections wait in the backlog once its start has run.
    bool accept() {
        tx_ = ::accept4(listenTx_, nullptr, nullptr, SOCK_CLOEXEC);
        rx_ = ::accept4(listenRx_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        return tx_ >= 0 && rx_ >= 0;
    }
    // Blocks until the kernel has taken every byte: the client reads on its own thread.
    bool write(const char* data, std::size_t size) { return qvtest::sendAll(tx_, data, size); }
    bool write(const QByteArray& bytes) {
        return write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    static QByteArray utf16(const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    bool sendLine(const QString& line) { return write(utf16(line + QStringLiteral("\r\n"))); }
    bool sendLine(const std::string& line) { return sendLine(toQ(line)); }

    // The next request the client has written, null on time-out.
    Json nextRequest(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        Json request;
        pumpUntil(
            [&] {
                char buf[65536];
                ssize_t n;
                while ((n = ::recv(rx_, buf, sizeof buf, MSG_DONTWAIT)) > 0)
                    text_ += decoder_(QByteArrayView(buf, n));
                const qsizetype end = text_.indexOf(QStringLiteral("\r\n"));
                if (end < 0)
                    return false;
                request = json::parse(text_.left(end));
                text_.remove(0, end + 2);
                return true;
            },
            limit);
        return request;
    }
    // A reply envelope to the request.
    static std::string reply(const Json& request, const Json& data) {
        return json::dump(Json{{"reqId", request.value("reqId", "")},
                               {"type", "procedure"},
                               {"procedure", request.value("procedure", "")},
                               {"data", data}});
    }

    // Wakes a write blocked in another thread; safe while it runs.
    void stopSending() {
        if (tx_ >= 0)
            ::shutdown(tx_, SHUT_WR);
    }
    // Ends both connections: the link is lost.
    void hangUp() {
        for (int* fd : {&tx_, &rx_})
            if (*fd >= 0)
                ::close(std::exchange(*fd, -1));
    }

private:
    static int listen(const QString& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(addr.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd, 4) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    QString base_;
    int listenTx_;
    int listenRx_;
    int tx_ = -1;
    int rx_ = -1;
    QString text_;
    QStringDecoder decoder_{QStringDecoder::Utf16LE};
};

} // namespace qvtest
