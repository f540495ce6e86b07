/*
 * Connects the simulator engine to the interface over two local stream sockets, one for each
 * direction. Each listener takes one connection at a time, and a session with the engine begins
 * only when both sides are connected. Incoming bytes are decoded, split into lines and handed to
 * the engine; its lines are encoded and written to the other socket. Losing either side of a pair
 * ends the session and drops both. While the engine refuses connections the listeners are closed,
 * and they open again afterwards unless close() was called.
 */
#include "tools/service_sim/sim_socket_server.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QSysInfo>

#include "runtime/async.h"
#include "runtime/logger.h"

namespace qv::sim {
namespace {

QString errnoText(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}

// The path must leave room for a closing zero byte, which the memset provides; a longer one is
// refused, not cut off, since a cut path would name another file.
bool fillAddress(const QString& path, sockaddr_un& addr) {
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= static_cast<qsizetype>(sizeof(addr.sun_path)))
        return false;
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), static_cast<std::size_t>(native.size()));
    return true;
}

// A socket file left by a simulator that died: nobody answers on it.
bool isStale(const QString& path) {
    sockaddr_un addr;
    if (!fillAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket to try with, the answer is "not stale", so the file is left in place and
    // openListener reports it as in use.
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return !answered;
}

} // namespace

SimSocketServer::SimSocketServer(SimEngine& engine, QString base, QObject* parent)
    : QObject(parent), engine_(engine), engineGuard_(&engine), base_(std::move(base)) {
    // The two paths are named from the interface's point of view: what it reads is what this side
    // sends, so its read path belongs to tx_.
    tx_.path = readPipePath();
    rx_.path = writePipePath();
    // The engine may keep this callback longer than the server lives, hence the guarded pointer.
    engine_.onRefusingChanged([self = QPointer<SimSocketServer>(this)](bool refusing) {
        if (self)
            self->refusingChanged(refusing);
    });
}

SimSocketServer::~SimSocketServer() {
    close();
}

bool SimSocketServer::listen() {
    error_.clear();
    // Set before anything can fail or return early: refusingChanged opens the listeners later only
    // if they are wanted.
    wanted_ = true;
    if (!QFileInfo(base_).isAbsolute()) {
        error_ = QStringLiteral("the socket base must be an absolute path: ") + base_;
        return false;
    }
    const QString parent = QFileInfo(base_).absolutePath();
    if (!QFileInfo::exists(parent)) {
        if (!QDir().mkpath(parent)) {
            error_ = QStringLiteral("cannot create the folder ") + parent;
            return false;
        }
        // a folder of our own making is private, like the sockets in it
        QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (engine_.refusing())
        return true; // listens once the refusal ends
    // Both listeners or neither: if the second cannot open, the first is closed again and its
    // socket file removed.
    if (!openListener(tx_) || !openListener(rx_)) {
        closeListener(tx_);
        closeListener(rx_);
        return false;
    }
    updateNotifiers();
    return true;
}

bool SimSocketServer::openListener(Listener& l) {
    if (l.fd >= 0)
        return true;
    sockaddr_un addr;
    if (!fillAddress(l.path, addr)) {
        error_ = QStringLiteral("socket path too long: ") + l.path;
        return false;
    }
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link counts as "not a socket" and is neither
    // followed nor removed.
    if (::lstat(addr.sun_path, &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error_ = l.path + QStringLiteral(" exists and is not a socket");
            return false;
        }
        if (!isStale(l.path)) {
            error_ = l.path + QStringLiteral(" is in use by another service");
            return false;
        }
        ::unlink(addr.sun_path);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = QStringLiteral("socket: ") + errnoText(errno);
        return false;
    }
    // Nobody can connect between bind and chmod: the socket does not listen yet.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::chmod(addr.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 4) != 0) {
        // The error text is taken before the clean-up calls, which may change errno.
        error_ = l.path + QStringLiteral(": ") + errnoText(errno);
        ::close(fd);
        ::unlink(addr.sun_path);
        return false;
    }
    l.fd = fd;
    l.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    const bool writeSide = &l == &rx_;
    connect(l.notifier, &QSocketNotifier::activated, this, [this, writeSide] {
        qv::guard(QStringLiteral("sim: accept"), [&] {
            if (writeSide)
                accept(rx_, rxConn_, true);
            else
                accept(tx_, txConn_, false);
        });
    });
    return true;
}

void SimSocketServer::closeListener(Listener& l) {
    if (l.notifier) {
        // The notifier must stop watching before its descriptor is closed. It is deleted later
        // because this may run inside its own signal.
        l.notifier->setEnabled(false);
        l.notifier->deleteLater();
        l.notifier = nullptr;
    }
    // The file is removed only together with an open descriptor, so closing twice does not delete
    // a socket that someone else has since put there.
    if (l.fd >= 0) {
        ::close(l.fd);
        l.fd = -1;
        ::unlink(QFile::encodeName(l.path).constData());
    }
}

void SimSocketServer::close() {
    wanted_ = false;
    dropConnections();
    closeListener(tx_);
    closeListener(rx_);
}

// A side that has its connection stops listening for more. Otherwise a waiting client would keep
// the notifier firing without being accepted.
void SimSocketServer::updateNotifiers() {
    if (tx_.notifier)
        tx_.notifier->setEnabled(!txConn_);
    if (rx_.notifier)
        rx_.notifier->setEnabled(!rxConn_);
}

void SimSocketServer::accept(Listener& l, QPointer<SimConnection>& slot, bool isWriteSide) {
    if (slot || l.fd < 0) {
        updateNotifiers();
        return;
    }
    const int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            logger().warning(QStringLiteral("sim: accept on ") + l.path + QStringLiteral(": ") +
                             errnoText(errno));
        return;
    }
    auto* socket = new SimConnection(fd, this);
    slot = socket;
    connect(socket, &SimConnection::closed, this, [this, socket] {
        qv::guard(QStringLiteral("sim: disconnect"), [&] { connectionDropped(socket); });
    });
    if (isWriteSide) {
        connect(socket, &SimConnection::received, this, [this](const QByteArray& bytes) {
            qv::guard(QStringLiteral("sim: read"), [&] { readRequests(bytes); });
        });
    }
    // nothing is expected on the read side of the interface: what comes is dropped
    updateNotifiers();
    tryPair();
}

void SimSocketServer::tryPair() {
    if (session_ || !txConn_ || !rxConn_)
        return;
    // Half a character or half a line left from the previous session must not run into the new
    // one.
    decoder_ = QStringDecoder(QStringDecoder::Utf16LE);
    splitter_.reset();
    QPointer<SimConnection> out = txConn_;
    session_ = engine_.attach(
        {},
        [self = QPointer<SimSocketServer>(this)] {
            // the engine may close from inside a read: leave the call stack first
            if (self) {
                // Cleared at once, so bytes that still arrive do not go to the closed session; the
                // connections themselves are dropped from the event loop.
                self->session_ = 0;
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->dropConnections();
                    },
                    Qt::QueuedConnection);
            }
        },
        [this, out](const SimLine& line) {
            if (!out)
                return;
            // A line with a kept body goes out in three writes, and only the tail adds the line
            // end. The body is handed over along with its bytes because fromRawData does not copy
            // them.
            if (!line.body) {
                out->write(encoded(line.head + line.tail));
                return;
            }
            out->write(encoded(line.head, false));
            // The kept text goes out from where it lies: in memory it is already UTF-16LE.
            const QString& body = *line.body;
            if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
                out->write(QByteArray::fromRawData(reinterpret_cast<const char*>(body.utf16()),
                                                   body.size() * 2),
                           line.body);
            else
                out->write(encoded(body, false));
            out->write(encoded(line.tail));
        });
    if (!session_) {
        dropConnections();
        return;
    }
    // what arrived before the pair was complete
    readRequests(std::exchange(early_, QByteArray()));
}

// The space asked for is an upper limit, with two characters added for the line end, so the buffer
// is cut to what was really written.
QByteArray SimSocketServer::encoded(const QString& text, bool lineEnd) {
    // Encoded in one pass into one buffer: a line can be 60 MB.
    QByteArray bytes(encoder_.requiredSpace(text.size() + 2), Qt::Uninitialized);
    char* end = encoder_.appendToBuffer(bytes.data(), text);
    if (lineEnd)
        end = encoder_.appendToBuffer(end, u"\r\n");
    bytes.truncate(end - bytes.data());
    return bytes;
}

void SimSocketServer::readRequests(const QByteArray& bytes) {
    // The interface may send before its other socket is connected. Those bytes wait undecoded, and
    // tryPair passes them in once there is a session.
    if (!session_) {
        early_.append(bytes);
        return;
    }
    if (bytes.isEmpty())
        return;
    const QString chunk = decoder_(bytes);
    // Handling one line may end the session while the chunk holds more lines; they keep the id
    // they arrived under.
    const SimEngine::SessionId session = session_;
    const bool intact = splitter_.feed(chunk, [this, session](const QString& line) {
        if (engineGuard_)
            engine_.receiveLine(session, line);
    });
    if (!intact)
        logger().error(QStringLiteral("sim: an over-long line from the interface was dropped"));
}

void SimSocketServer::connectionDropped(SimConnection* socket) {
    const bool paired = session_ != 0;
    if (socket == txConn_ || socket == rxConn_) {
        logger().info(QStringLiteral("sim: the interface closed ") +
                      (socket == txConn_ ? tx_.path : rx_.path));
    }
    // With a session, both sides go. Without one, just the lost side is cleared and the other
    // keeps waiting for a partner.
    if (paired)
        dropConnections();
    else {
        if (socket == txConn_)
            txConn_ = nullptr;
        if (socket == rxConn_)
            rxConn_ = nullptr;
        socket->deleteLater();
        updateNotifiers();
    }
}

void SimSocketServer::dropConnections() {
    // The session is zeroed before detach, so that a call coming back here finds none and does not
    // detach twice.
    const SimEngine::SessionId session = std::exchange(session_, 0);
    if (session && engineGuard_)
        engine_.detach(session);
    early_.clear();
    if (SimConnection* s = txConn_) {
        txConn_ = nullptr;
        s->disconnect(this);
        // what was written still goes out before the socket goes
        s->closeAfterWrites();
    }
    if (SimConnection* s = rxConn_) {
        rxConn_ = nullptr;
        // Disconnected first, so that aborting does not lead back into connectionDropped. Unread
        // input is given up, whereas the sending side above may finish its writes.
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    updateNotifiers();
}

// Only the listeners are affected: a refusal alone leaves existing connections open, which is why
// the flaky-link scenario closes the link as well.
void SimSocketServer::refusingChanged(bool refusing) {
    if (!wanted_)
        return;
    if (refusing) {
        closeListener(tx_);
        closeListener(rx_);
        return;
    }
    if (openListener(tx_) && openListener(rx_)) {
        updateNotifiers();
        logger().info(QStringLiteral("sim: listening again on ") + base_);
    } else {
        logger().error(QStringLiteral("sim: cannot listen again: ") + error_);
    }
}

} // namespace qv::sim
