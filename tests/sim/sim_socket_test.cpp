// The socket front end over real Unix sockets in a temporary folder.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFileInfo>

#include "tests/sim/socket_client.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qv::sim::SimSocketServer;
using qvtest::SocketClient;

namespace {

// Runs the simulator behind its socket server and checks file modes, the queue of clients, split
// text, closed links, long replies and the takeover of a leftover socket. Client and server share
// one event loop, so the client waits by pumping that loop and never blocks in a read. A test has
// to call listen before a client can open the base path. File modes are read with lstat, which
// does not follow symbolic links, and 0 stands for a path that cannot be read, which is how the
// tests see that a socket file is gone.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

// The server is made once the folder is known.
class SimSocketsAt : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so dir, base and engine are ready before
    // the server takes them, and the folder outlives the server when the test ends.
    SimSocketsAt() : base(dir.file(QStringLiteral("run/quorvaned"))), server(engine, base) {}
    qvtest::TempDir dir;
    QString base;
    SimEngine engine;
    SimSocketServer server;
};

TEST_F(SimSocketsAt, SocketsArePrivateAndARequestGetsItsReply) {
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();
    for (const char* end : {"_tx", "_rx"}) {
        const mode_t mode = modeOf(base + QLatin1String(end));
        EXPECT_TRUE(S_ISSOCK(mode)) << end;
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so 0600
        // means the owner alone may read and write.
        EXPECT_EQ(mode & 07777, 0600u) << end;
    }
    EXPECT_EQ(modeOf(QFileInfo(base).absolutePath()) & 07777, 0700u);

    SocketClient client;
    ASSERT_TRUE(client.open(base));
    const Json reply = client.call("get_service_info");
    EXPECT_EQ(reply["type"], "procedure");
    EXPECT_TRUE(reply["data"]["ciCommitSHA"].is_string());
    EXPECT_TRUE(server.linked());

    server.close();
    // Closing the server removes both socket files.
    EXPECT_EQ(modeOf(base + QStringLiteral("_tx")), 0u);
    EXPECT_EQ(modeOf(base + QStringLiteral("_rx")), 0u);
}

TEST_F(SimSocketsAt, OneInterfaceAtATimeAndTheNextAfterADisconnect) {
    ASSERT_TRUE(server.listen());
    SocketClient first;
    ASSERT_TRUE(first.open(base));
    EXPECT_TRUE(first.call("get_token")["errorClass"].is_null());

    // a second interface waits in the queue while the first is served
    SocketClient second;
    // Connecting succeeds before the server accepts, because the kernel queues connections to a
    // listening socket.
    ASSERT_TRUE(second.open(base));
    const QString waiting = QStringLiteral("waiting");
    second.sendLine(second.request(waiting, "get_dns_server", Json::object()));
    // the server has had its turn once the first interface's call is answered
    first.call("get_token");
    EXPECT_TRUE(second.nextLine(0ms).isNull());

    first.close();
    // The request written while waiting stays in the socket, so it is answered once the first
    // client leaves, without being sent again.
    const Json reply = second.replyTo(waiting);
    EXPECT_EQ(reply["data"]["dnsServer"], "9.9.9.9");
    EXPECT_TRUE(second.call("get_token")["errorClass"].is_null());
}

TEST_F(SimSocketsAt, LineEndsAndTextSplitAnywhereAreRead) {
    ASSERT_TRUE(server.listen());
    SocketClient client;
    ASSERT_TRUE(client.open(base));
    // a name with an accent and a character outside the basic plane, cut after an odd byte
    const QString server_ = QStringLiteral("dns-\u00e9-\U0001F600.example");
    const QString set = client.request("a", "set_dns_server", {{"dnsServer", toStd(server_)}});
    const QByteArray bytes = SocketClient::utf16(set + QStringLiteral("\n"));
    // U+1F600 is the pair D83D DE00, in little-endian bytes 3D D8 00 DE. The search finds 3D and
    // the cut falls right after it, so the first write ends in half a code unit.
    const qsizetype cut = bytes.indexOf(QByteArray("\x3d\xd8", 2)) + 1; // inside the pair
    client.writeBytes(bytes.left(cut));
    // Without this wait both writes could reach the server in one read, and the split would go
    // untested.
    ASSERT_TRUE(client.waitUntilRead());
    client.writeBytes(bytes.mid(cut));
    EXPECT_TRUE(client.replyTo("a")["errorClass"].is_null());

    // A lone "\r" ends a request too.
    client.sendLine(client.request("b", "get_dns_server", Json::object()), QStringLiteral("\r"));
    const Json got = client.replyTo("b");
    EXPECT_EQ(toQ(got["data"]["dnsServer"].get<std::string>()), server_);

    // "\r" at the end of one write and "\n" at the start of the next make one line end
    client.writeBytes(SocketClient::utf16(client.request("c", "get_token", Json::object()) + "\r"));
    // The server has to meet the "\r" before the "\n" has been sent.
    ASSERT_TRUE(client.waitUntilRead());
    client.writeBytes(SocketClient::utf16(
        QStringLiteral("\n") + client.request("d", "get_token", Json::object()) + "\r\n"));
    EXPECT_FALSE(client.replyTo("c").is_null());
    EXPECT_FALSE(client.replyTo("d").is_null());
    EXPECT_EQ(engine.rejectedLines(), 0);
}

TEST_F(SimSocketsAt, ClosedLinkAndRefusedConnections) {
    qvtest::VirtualScheduler clock;
    ASSERT_TRUE(server.listen());
    SocketClient client;
    ASSERT_TRUE(client.open(base));
    EXPECT_FALSE(client.call("get_token").is_null());
    engine.pushTokenStatus(true);
    engine.closeLink();
    // Waiting for the end also reads arriving text into the client's buffer, so the event pushed
    // before the close is still there for nextLine.
    EXPECT_TRUE(client.waitForEof());
    // what was written before the end still arrives
    EXPECT_EQ(json::parse(client.nextLine())["data"]["type"], "UserTokenStatus");
    engine.refuseConnections(1s);
    // While connections are refused the socket file is gone, so the open below fails at once.
    EXPECT_EQ(modeOf(base + QStringLiteral("_tx")), 0u);
    SocketClient refused;
    EXPECT_FALSE(refused.open(base));
    // The refusal runs on virtual time; when its second has passed the server takes connections
    // again without another call to listen.
    clock.advance(1s);
    SocketClient again;
    ASSERT_TRUE(again.open(base));
    EXPECT_FALSE(again.call("get_token").is_null());
}

TEST_F(SimSocketsAt, ALongReplyArrivesWhole) {
    // Plain ASCII content of this size takes 2 MiB in UTF-16, at least 32 of the client's 64 KiB
    // reads, so the reply has to be put together from many pieces.
    engine.state().serviceLogSize = 1024 * 1024;
    ASSERT_TRUE(server.listen());
    SocketClient client;
    ASSERT_TRUE(client.open(base));
    const Json reply = client.call("get_log");
    EXPECT_EQ(reply["data"]["content"].get<std::string>().size(), 1024u * 1024);
    engine.sendOverlongLine(500000);
    // A timeout gives a null string of size 0, which fails here as well.
    EXPECT_GE(client.nextLine().size(), 500000);
}

TEST(SimSocketServer, RefusesARelativeBaseAndASocketInUse) {
    qvtest::TempDir dir;
    SimEngine engine;
    SimSocketServer relative(engine, QStringLiteral("relative/quorvaned"));
    // A relative base is refused by listen, not by the constructor.
    EXPECT_FALSE(relative.listen());
    const QString base = dir.file(QStringLiteral("quorvaned"));
    SimSocketServer first(engine, base);
    ASSERT_TRUE(first.listen());
    SimEngine other;
    SimSocketServer second(other, base);
    // The first server is still listening, so its sockets must not be taken over.
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(second.errorString().contains(QStringLiteral("in use")));
    first.close();
    // a socket file left behind by a simulator that died is taken over
    {
        // Binding creates the socket file and closing the descriptor does not remove it, which
        // leaves a path that nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(base + QStringLiteral("_tx"));
        // The zeroed address supplies the end of the string, so the path has to be shorter than
        // sun_path.
        std::memcpy(addr.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    // Makes sure the leftover file is really there; otherwise the listen below would prove nothing
    // about a takeover.
    EXPECT_TRUE(S_ISSOCK(modeOf(base + QStringLiteral("_tx"))));
    ASSERT_TRUE(first.listen()) << first.errorString().toStdString();
    qvtest::SocketClient client;
    ASSERT_TRUE(client.open(base));
    EXPECT_FALSE(client.call("get_token").is_null());
}

} // namespace
