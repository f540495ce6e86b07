/*
 * Checks that the transport carries UTF-16LE lines over two sockets, one for each direction, and
 * reports the end of a link once, however it comes about. The first group of tests connects it to
 * real Unix sockets that Listener plays in a temporary directory. The second swaps in a scripted
 * socket layer to force foreign owners, failing writes and reads cut at chosen bytes. Link records
 * the lines and disconnects the transport reports, and the tests pump the event loop until those
 * records change. A listener or script has to be in place before start(), because that is when the
 * pipes are opened.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStringList>

#include "runtime/logger.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/link_lost_error.h"
#include "tests/base/fake_pipe_api.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/socket_send.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

// Gives the UTF-16LE bytes of the text, low byte first and with no terminator: "a" becomes 61 00.
// It works on code units, so a character outside the BMP yields its two surrogates, four bytes.
QByteArray le(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A listening Unix socket standing in for one of the service's two.
class Listener {
public:
    // Binds and listens at once, so a connect made before client() is called succeeds and waits in
    // the backlog. The zeroed address supplies the NUL after the copied path, so the path must be
    // shorter than sun_path.
    explicit Listener(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(a.sun_path, p.constData(), static_cast<std::size_t>(p.size()));
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~Listener() {
        if (client_ >= 0)
            ::close(client_);
        ::close(fd_);
    }
    // The client connects before the transport reports ready, so this never waits long.
    int client() {
        // Accepts on first use and keeps the descriptor for later calls. If nobody connects within
        // two seconds the result is -1, and the next call waits again.
        if (client_ < 0) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 2000) == 1)
                client_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return client_;
    }
    void sendBytes(const QByteArray& bytes) {
        ASSERT_TRUE(
            qvtest::sendAll(client(), bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // What has arrived so far, without waiting.
    QByteArray drain() {
        // Returns everything received since the listener was made, not only the new bytes, so a
        // test can poll the size and then compare the whole. The loop ends on a closed peer (0) as
        // well as on an empty socket (-1).
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(client(), buf, sizeof buf, MSG_DONTWAIT)) > 0)
            received_.append(buf, n);
        return received_;
    }
    // True once the other end has closed (or shut down) its side.
    bool peerClosed() {
        char buf[256];
        // Only a recv of 0 means closed; an empty socket gives -1 and counts as still open.
        // Pending data is kept for drain() and hides the close for this call, so callers repeat
        // the check.
        const ssize_t n = ::recv(client(), buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            received_.append(buf, n);
        return n == 0;
    }
    void closeClient() {
        ::close(client());
        // Forgetting the descriptor keeps the destructor from closing it a second time.
        client_ = -1;
    }

private:
    int fd_ = -1;
    int client_ = -1;
    QByteArray received_;
};

// A transport with both handlers attached before start() can be called. The handlers capture this,
// so a Link has to stay where it was built; the test that ends one early holds it by pointer.
struct Link {
    explicit Link(RPCTransportPipes::Options o) : transport(std::move(o)) {
        transport.onReceive([this](const QString& l) { lines << l; });
        transport.onDisconnectFromServer([this] { ++disconnects; });
    }
    RPCTransportPipes transport;
    QStringList lines;
    int disconnects = 0;
};

// The real sockets, with the pause a named pipe keeps between opening and being ready.
class PipeLikeSockets final : public qv::PipeApi {
public:
    // Forwards each call to the real layer except readyPause(), which widens the gap between open
    // and ready so that a test can act inside it.
    explicit PipeLikeSockets(std::chrono::milliseconds pause) : pause_(pause) {}
    int open(const QString& path) override { return real_.open(path); }
    std::optional<uid_t> peerUid(int fd) override { return real_.peerUid(fd); }
    long read(int fd, char* buffer, std::size_t max) override {
        return real_.read(fd, buffer, max);
    }
    bool write(int fd, const char* data, std::size_t size) override {
        return real_.write(fd, data, size);
    }
    std::chrono::milliseconds readyPause() const override { return pause_; }
    void cancel(int fd) override { real_.cancel(fd); }
    void close(int fd) override { real_.close(fd); }
    int lastError() const override { return real_.lastError(); }

private:
    qv::PipeApi& real_ = qv::realPipeApi();
    std::chrono::milliseconds pause_;
};

class RealSockets : public ::testing::Test {
protected:
    // The transport reads from the first path and writes to the second, so q_tx and q_rx are named
    // from the service's side. With a null api it uses the real sockets.
    RPCTransportPipes::Options options() { return {dir.file("q_tx"), dir.file("q_rx"), nullptr}; }
    qvtest::TempDir dir;
};

} // namespace

TEST_F(RealSockets, BothPipesOpenSendAndReceive) {
    Listener tx(dir.file("q_tx")), rx(dir.file("q_rx"));
    Link link(options());
    auto started = qvtest::runTask(link.transport.start());
    ASSERT_TRUE(started.ok()) << started.errorText();

    EXPECT_TRUE(link.transport.send("ab"));
    EXPECT_TRUE(link.transport.send(QString::fromUtf8("\xC3\xA9")));
    EXPECT_TRUE(link.transport.send("c"));
    // The lengths are given because the data holds NUL bytes, at which a plain C string would end.
    // Each send gains CR LF, and U+00E9 travels as E9 00, not as its UTF-8 bytes.
    const QByteArray expected = QByteArray("a\0b\0\r\0\n\0", 8) + QByteArray("\xE9\0\r\0\n\0", 6) +
                                QByteArray("c\0\r\0\n\0", 6);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return rx.drain().size() >= expected.size(); }, 2s));
    EXPECT_EQ(rx.drain(), expected);

    // LF, CR LF and a lone CR each end a line, so three lines arrive here. "four" has no ending
    // yet and must be held back until the next send brings its LF.
    tx.sendBytes(le("one\ntwo\r\nthree\rfour"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.lines.size() >= 3; }, 2s));
    tx.sendBytes(le("\n"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.lines.size() >= 4; }, 2s));
    EXPECT_EQ(link.lines, QStringList({"one", "two", "three", "four"}));

    // A reply of 100 000 characters (200 KB on the wire) arrives in many reads and is
    // delivered as one line.
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("%1,").arg(i, 4, 10, QChar(u'0'));
    tx.sendBytes(le(big + "\r\n"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.lines.size() >= 5; }, 3s));
    EXPECT_EQ(link.lines.size(), 5);
    EXPECT_EQ(link.lines.last(), big);
    EXPECT_EQ(link.disconnects, 0);
}

// Nothing listens at q_rx, so the read side opens and the write side cannot. One missing pipe has
// to fail the whole start and release the other.
TEST_F(RealSockets, OnlyTheWritePipeMissing) {
    Listener tx(dir.file("q_tx"));
    Link link(options());
    auto started = qvtest::runTask(link.transport.start());
    EXPECT_TRUE(started.threw<RPCTransportConnectError>()) << started.errorText();
    EXPECT_TRUE(link.transport.ended());
    // The read socket was closed: the service sees the end of its stream.
    EXPECT_TRUE(qvtest::pumpUntil([&] { return tx.peerClosed(); }, 2s));
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_FALSE(link.transport.send("x"));
}

TEST_F(RealSockets, ServiceClosingItsEndDisconnectsOnce) {
    Listener tx(dir.file("q_tx")), rx(dir.file("q_rx"));
    Link link(options());
    ASSERT_TRUE(qvtest::runTask(link.transport.start()).ok());
    tx.sendBytes(le("last\n"));
    tx.closeClient();
    // The line was sent before the close, so it must be delivered ahead of the disconnect and not
    // be lost with the link.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.disconnects > 0; }, 2s));
    EXPECT_EQ(link.lines, QStringList({"last"}));
    EXPECT_FALSE(link.transport.send("late"));
    link.transport.stop();
    // A second disconnect could still be queued after the late stop(); pumping gives it the chance
    // to arrive before the count is checked.
    qvtest::pumpEvents();
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_TRUE(qvtest::pumpUntil([&] { return rx.peerClosed(); }, 2s));
}

// The service sends nothing, so only stop() can wake the pending read. The second stop() checks
// that repeating it reports nothing more.
TEST_F(RealSockets, StopWhileTheReadIsBlocked) {
    Listener tx(dir.file("q_tx")), rx(dir.file("q_rx"));
    Link link(options());
    ASSERT_TRUE(qvtest::runTask(link.transport.start()).ok());
    link.transport.stop();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.disconnects > 0; }, 1s));
    link.transport.stop();
    qvtest::pumpEvents();
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_TRUE(qvtest::pumpUntil([&] { return tx.peerClosed() && rx.peerClosed(); }, 2s));
}

TEST_F(RealSockets, StopBeforeReadyEndsTheLink) {
    Listener tx(dir.file("q_tx")), rx(dir.file("q_rx"));
    PipeLikeSockets pipes(200ms); // the stop lands while both workers wait to report ready
    auto o = options();
    o.api = &pipes;
    Link link(o);
    // startTask returns with start() still under way, where runTask would see it through; the stop
    // has to fall in between. Both sockets did open, so the awaiter gets LinkLostError and not the
    // connect error.
    auto started = qvtest::startTask(link.transport.start());
    link.transport.stop();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return started->done; }, 2s));
    EXPECT_TRUE(started->threw<LinkLostError>()) << started->errorText();
    EXPECT_FALSE(link.transport.connected());
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_TRUE(qvtest::pumpUntil([&] { return tx.peerClosed() && rx.peerClosed(); }, 2s));
}

TEST_F(RealSockets, DestroyedMidStartLeavesNothingRunning) {
    Listener tx(dir.file("q_tx")), rx(dir.file("q_rx"));
    PipeLikeSockets pipes(5s);
    auto o = options();
    o.api = &pipes;
    auto link = std::make_unique<Link>(o);
    auto started = qvtest::startTask(link->transport.start());
    // Both connections must exist before the link is destroyed, or the test would end a start that
    // had not yet reached its pause.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return tx.client() >= 0 && rx.client() >= 0; }, 2s));
    link.reset(); // must not wait for the 5 s pause
    ASSERT_TRUE(qvtest::pumpUntil([&] { return started->done; }, 1s));
    EXPECT_TRUE(started->threw<LinkLostError>());
    // Looks once, without pumping, so the socket must already be closed by the time the awaiter
    // has been told.
    EXPECT_TRUE(tx.peerClosed());
}

// --- the failure paths, through the scripted socket layer -------------------------------------

class FakeSockets : public ::testing::Test {
protected:
    // "r" is the pipe read from and "w" the one written to. In a script the second field is the
    // owner's uid and the third makes writes fail; a name without a script cannot be opened.
    RPCTransportPipes::Options options() { return {"r", "w", &api}; }
    qvtest::FakePipeApi api;
};

TEST_F(FakeSockets, ForeignOwnerIsRefused) {
    qvtest::LogCapture log;
    api.script("r", {true, ::getuid() + 1, false});
    api.script("w", {true, ::getuid(), false});
    Link link(options());
    auto started = qvtest::runTask(link.transport.start());
    log.stop();
    const QStringList errors = log.startingWith("[E]");
    EXPECT_TRUE(started.threw<RPCTransportConnectError>());
    EXPECT_EQ(api.closes(api.fdOf("r")), 1);
    // The write pipe has an acceptable owner but is closed too, since the link is of no use with
    // one pipe.
    EXPECT_EQ(api.closes(api.fdOf("w")), 1);
    EXPECT_TRUE(errors.filter("Refusing r").size() == 1) << errors.join("\n").toStdString();
    EXPECT_EQ(link.disconnects, 1);
}

TEST_F(FakeSockets, RootOwnerIsAccepted) {
    api.script("r", {true, 0, false});
    api.script("w", {true, 0, false});
    Link link(options());
    EXPECT_TRUE(qvtest::runTask(link.transport.start()).ok());
}

TEST_F(FakeSockets, OnlyRootOrOurselvesMayOwnTheService) {
    struct Row {
        const char* owner;
        std::optional<uid_t> uid;
        bool accepted;
        QString named; // how the refusal names the owner
    };
    // With a uid of 1000 the foreign row is 1001, and its refusal reads "uid 1001". An owner that
    // cannot be read is refused like a stranger.
    const Row rows[] = {
        {"root", 0, true, {}},
        {"ourselves", ::getuid(), true, {}},
        {"foreign", ::getuid() + 1, false, QStringLiteral("uid %1").arg(::getuid() + 1)},
        {"unreadable", std::nullopt, false, QStringLiteral("uid unknown")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.owner);
        // A fresh layer for each row starts the close counts at zero, and being declared before
        // the link it outlives it.
        qvtest::FakePipeApi owners;
        owners.script("r", {true, row.uid, false});
        owners.script("w", {});
        qvtest::LogCapture log;
        Link link({"r", "w", &owners});
        auto started = qvtest::runTask(link.transport.start());
        log.stop();
        if (row.accepted) {
            EXPECT_TRUE(started.ok()) << started.errorText();
            EXPECT_EQ(link.disconnects, 0);
            continue;
        }
        EXPECT_TRUE(started.threw<RPCTransportConnectError>()) << started.errorText();
        EXPECT_EQ(owners.closes(owners.fdOf("r")), 1);
        EXPECT_EQ(link.disconnects, 1);
        const QString refusal =
            QStringLiteral("Refusing r: its owner (%1) is neither root nor us").arg(row.named);
        EXPECT_EQ(log.startingWith("[E]").filter(refusal).size(), 1)
            << log.startingWith("[E]").join("\n").toStdString();
    }
}

TEST_F(FakeSockets, WritePipeMissingClosesTheReadPipeOnce) {
    api.script("r", {});
    Link link(options());
    auto started = qvtest::runTask(link.transport.start());
    EXPECT_TRUE(started.threw<RPCTransportConnectError>());
    const int r = api.fdOf("r");
    // The read pipe is cancelled to release a pending read, then closed. A later stop() must not
    // close it again, because by then the system may have given the same number to another
    // descriptor.
    EXPECT_EQ(api.cancels(r), 1);
    EXPECT_EQ(api.closes(r), 1);
    EXPECT_EQ(link.disconnects, 1);
    link.transport.stop();
    qvtest::pumpEvents();
    EXPECT_EQ(api.closes(r), 1);
    EXPECT_EQ(link.disconnects, 1);
}

TEST_F(FakeSockets, ReadsCutAnywhereAndWriteFraming) {
    api.script("r", {});
    api.script("w", {});
    Link link(options());
    ASSERT_TRUE(qvtest::runTask(link.transport.start()).ok());
    const int r = api.fdOf("r"), w = api.fdOf("w");

    // A surrogate pair across a 1023-byte read; a CR ending one read and its LF the next.
    const QString text = QString(511, QChar(u'a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + "b";
    const QByteArray bytes = le(text + "\r\nnext\r");
    api.pushRead(r, bytes.left(1023));
    api.pushRead(r, bytes.mid(1023));
    api.pushRead(r, le("\nend\n"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.lines.size() >= 3; }, 2s));
    // The LF that opens the third read belongs to the CR before it; taken alone it would put an
    // empty line between "next" and "end".
    EXPECT_EQ(link.lines, QStringList({text, "next", "end"}));

    link.transport.send("ab");
    ASSERT_TRUE(qvtest::pumpUntil([&] { return api.written(w).size() >= 8; }, 2s));
    EXPECT_EQ(api.written(w), QByteArray("a\0b\0\r\0\n\0", 8));
    // Text and line ending go out in a single write, (2 + 2) code units or 8 bytes.
    EXPECT_EQ(api.writeCalls(w), 1);

    api.endReads(r);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.disconnects > 0; }, 2s));
    EXPECT_EQ(api.closes(r), 1);
    EXPECT_EQ(api.closes(w), 1);
}

TEST_F(FakeSockets, WriteFailureEndsTheLinkOnce) {
    api.script("r", {});
    api.script("w", {true, ::getuid(), true});
    Link link(options());
    ASSERT_TRUE(qvtest::runTask(link.transport.start()).ok());
    // The result is not checked: the failure shows when the write is carried out and arrives as a
    // disconnect. From then on send() must refuse.
    link.transport.send("x");
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.disconnects > 0; }, 2s));
    EXPECT_FALSE(link.transport.send("y"));
    qvtest::pumpEvents();
    EXPECT_EQ(link.disconnects, 1);
    EXPECT_EQ(api.closes(api.fdOf("r")), 1);
    EXPECT_EQ(api.closes(api.fdOf("w")), 1);
}

TEST_F(FakeSockets, LinesWithoutReceiverAreLoggedAndDropped) {
    api.script("r", {});
    api.script("w", {});
    // Used without Link, so that no handler is attached and both the line and the disconnect have
    // nowhere to go.
    RPCTransportPipes t(options());
    qvtest::LogCapture log;
    ASSERT_TRUE(qvtest::runTask(t.start()).ok());
    api.pushRead(api.fdOf("r"), le("orphan\n"));
    // The result is left unchecked because the counts below fail anyway if the message never came.
    qvtest::pumpUntil(
        [&] { return !log.startingWith("[E]").filter("onReceive is not yet called").isEmpty(); },
        2s);
    t.stop();
    qvtest::pumpUntil([&] { return t.ended(); }, 2s);
    log.stop();
    const QStringList errors = log.startingWith("[E]");
    EXPECT_EQ(errors.filter("onReceive is not yet called").size(), 1);
    EXPECT_EQ(errors.filter("onDisconnectFromServer is not yet called").size(), 1);
}

TEST_F(FakeSockets, ManyReadsBeforeTheLoopRunsKeepOrderUpToTheEnd) {
    api.script("r", {});
    api.script("w", {});
    Link link(options());
    ASSERT_TRUE(qvtest::runTask(link.transport.start()).ok());
    const int r = api.fdOf("r");
    // Everything is read while the loop is not running, the service's close included, so the
    // reads pile up; odd cuts put surrogate pairs and line ends across the reads.
    QStringList expected;
    QByteArray stream;
    for (int i = 0; i < 300; ++i) {
        // Each line starts with its number, so a lone CR is never followed by an LF that would
        // join it. The last, 299, ends in a lone CR just before the close and must still be
        // delivered.
        expected << QString::number(i) + QString(i * 7 % 1500, QChar(u'a' + i % 26)) +
                        QString::fromUtf8("\xF0\x9F\x98\x80");
        stream += le(expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r"));
    }
    // 1023 is odd, so every second read starts in the middle of a code unit.
    for (qsizetype at = 0; at < stream.size(); at += 1023)
        api.pushRead(r, stream.mid(at, 1023));
    api.endReads(r);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return link.disconnects > 0; }, 5s));
    // The disconnect has to come after all the lines, so once it is seen the list must be complete
    // and in order.
    EXPECT_EQ(link.lines, expected);
    EXPECT_EQ(link.disconnects, 1);
}
