// The real client on the real socket transport against a service that misbehaves on purpose:
// whatever it sends, the interface stays up, keeps its memory and keeps its secrets.
#include <gtest/gtest.h>

#include <thread>

#include <QFile>

#include "app/rpc_client/rpc_client.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/link_lost_error.h"
#include "tests/rpc/hostile_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

// This process's resident memory, in KiB.
long residentKiB() {
    // A status file without the VmRSS line gives the same -1 as one that cannot be opened.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   51234 kB" loses its six-character label, is trimmed of padding and
    // gives 51234 from its first word.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Each test plays the service by hand on the main thread: it reads a request with call(), writes a
// line of its choice, then pumps the loop until the client has reacted. The counters lost and
// events record what the client reported.
class HostileLink : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.listening());
        // The handlers are in place before start(), so a loss or an event during the start is
        // counted too.
        client.setLinkLostHandler([this] { ++lost; });
        client.tokenManagerEvent.subscribe([this](const TokenManagerEventArgs&) { ++events; });
        const QString base = dir.file(QStringLiteral("quorvaned"));
        auto transport = std::make_unique<RPCTransportPipes>(RPCTransportPipes::Options{
            base + QStringLiteral("_tx"), base + QStringLiteral("_rx"), nullptr});
        // start() can finish before accept() is called because the service's sockets are already
        // listening and hold the two connections in their backlog. One thread can therefore do
        // both in turn.
        ASSERT_TRUE(qvtest::runTask(client.start(std::move(transport))).ok());
        ASSERT_TRUE(service.accept());
    }
    void TearDown() override { qvtest::runTask(client.stop()); }

    // A call under way, and the request as the service read it.
    std::shared_ptr<qvtest::Outcome<Json>> call(Json* request) {
        // The call stays open on return. nextRequest() pumps the loop until the request line has
        // been read, which gives the test the reqId its reply must carry.
        auto out = qvtest::startTask(
            rawRequest(client, RPCProcedureName::get_service_info, Json::object()));
        *request = service.nextRequest();
        EXPECT_TRUE(request->is_object());
        return out;
    }
    // A normal event after whatever came before: the link still works.
    bool eventArrives() {
        // Only an event newer than this count is accepted. It travels behind the earlier lines on
        // the same stream, so its arrival also shows that the client got past them.
        const int before = events;
        service.sendLine(std::string(
            R"({"reqId":"ev","type":"event","data":{"type":"UserTokenStatus","isTokenValid":true}})"));
        return qvtest::pumpUntil([&] { return events > before; });
    }

    // The order of these members matters: the directory must exist before the service binds its
    // sockets in it, and destruction in reverse order ends the client first and removes the
    // directory last.
    qvtest::TempDir dir;
    qvtest::HostileService service{dir.file(QStringLiteral("quorvaned"))};
    qvtest::LogCapture log;
    RPCClient client;
    int lost = 0;
    int events = 0;
};

TEST_F(HostileLink, DeepNestingIsAClearErrorAndTheLinkGoesOn) {
    // The brackets balance, so the text is well-formed JSON and its depth of 100000 is the one
    // reason to refuse it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    struct Row {
        const char* name;
        std::string before; // the line is before + reqId + after
        std::string after;
    };
    // The rows put the deep value in an event, in a reply, ahead of the reqId and in place of the
    // type, so the refusal may not depend on what was read before it.
    const Row rows[] = {
        {"event", R"({"reqId":")",
         R"(","type":"event","data":{"type":"UserTokenStatus","x":)" + deep + "}}"},
        {"reply", R"({"reqId":")", R"(","type":"procedure","data":{"x":)" + deep + "}}"},
        {"deep member before another key", R"({"data":{"x":)" + deep + R"(,"y":1},"reqId":")",
         R"(","type":"procedure"})"},
        {"type", R"({"reqId":")", R"(","type":)" + deep + R"(,"data":{}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json request;
        auto out = call(&request);
        // Clearing here ties the message and the length checks below to this row's line.
        log.lines.clear();
        ASSERT_TRUE(service.sendLine(row.before + request.value("reqId", "") + row.after));
        ASSERT_TRUE(eventArrives());
        EXPECT_TRUE(log.contains(QStringLiteral("not JSON (nested deeper than 256 levels)")))
            << log.lines.join('\n').toStdString();
        // The line sent is over 200000 characters long, so a limit of 400 leaves no room for
        // quoting it.
        for (const QString& line : log.lines)
            EXPECT_LT(line.size(), 400) << "a log line quotes the text";
        // The unreadable line ended nothing: the call takes its real reply.
        EXPECT_FALSE(out->done);
        ASSERT_TRUE(service.sendLine(qvtest::HostileService::reply(request, {{"ok", 1}})));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
        EXPECT_TRUE(out->ok()) << out->errorText();
    }
    EXPECT_EQ(lost, 0);
}

TEST_F(HostileLink, NoSecretReachesALogLineOrAnErrorText) {
    const std::string secrets = R"({"password":"hunter2","token":"T0K3N"})";
    struct Row {
        const char* name;
        std::string before; // the reply is before + reqId + after
        std::string after;
    };
    // The text row has one secret near its start and the other behind 64 filler characters, so a
    // message that quotes just the beginning or just the end would still show one of them.
    const Row rows[] = {
        {"unknown type", R"({"reqId":")", R"(","type":)" + secrets + R"(,"data":{}})"},
        {"unknown type as text", R"({"reqId":")",
         R"(","type":"procedure-hunter2-)" + std::string(64, 'x') + R"(-T0K3N","data":{}})"},
        {"unknown error class", R"({"reqId":")",
         R"(","type":"procedure","errorClass":)" + secrets + R"(,"data":{"message":"m"}})"},
        {"platform code", R"({"reqId":")",
         R"(","type":"procedure","errorClass":"platform","data":{"platform_code":)" + secrets +
             R"(,"message":"m"}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json request;
        auto out = call(&request);
        ASSERT_TRUE(service.sendLine(row.before + request.value("reqId", "") + row.after));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
        EXPECT_FALSE(out->ok());
        EXPECT_EQ(out->errorText().find("hunter2"), std::string::npos) << out->errorText();
        EXPECT_EQ(out->errorText().find("T0K3N"), std::string::npos) << out->errorText();
    }
    // Waiting for an event sent after the four replies lets the client finish with them before its
    // log is searched.
    ASSERT_TRUE(eventArrives());
    for (const QString& line : log.lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("T0K3N"))) << line.toStdString();
    }
}

TEST_F(HostileLink, AReqIdCannotForgeALogLine) {
    log.lines.clear();
    ASSERT_TRUE(service.sendLine(
        std::string(R"({"reqId":"nobody\n[E] forged\r\u001b[2J","type":"procedure","data":{}})")));
    ASSERT_TRUE(eventArrives());
    QStringList mentions;
    for (const QString& line : log.lines)
        if (line.contains(QStringLiteral("forged")))
            mentions << line;
    // Had the line break been written as it is, "[E] forged" would stand at the start of a line of
    // its own.
    ASSERT_EQ(mentions.size(), 1) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(mentions[0].startsWith(QStringLiteral("[E]  MethodChannelDesktop")))
        << mentions[0].toStdString();
    EXPECT_TRUE(mentions[0].contains(QStringLiteral("nobody\\n[E] forged\\r\\u001b[2J")))
        << mentions[0].toStdString();
}

TEST_F(HostileLink, AnEndlessLineEndsTheLinkAndGivesItsMemoryBack) {
    Json request;
    auto out = call(&request);
    // The first reading is taken with the client started and a call open, so the difference below
    // leaves out the cost of starting up.
    const long before = residentKiB();
    // 65 MiB of text without a line end, from the service's own thread.
    std::thread sender([this] {
        // Zeroing the odd bytes turns the block into UTF-16LE text: 524288 letters "a" in each
        // MiB.
        QByteArray mebibyte(1 << 20, 'a');
        for (qsizetype i = 1; i < mebibyte.size(); i += 2)
            mebibyte[i] = '\0';
        // A failed write ends the loop early, which is what happens once the client has closed its
        // end.
        for (int i = 0; i < 65 && service.write(mebibyte); ++i) {
        }
    });
    const bool ended = qvtest::pumpUntil([&] { return out->done && lost == 1; }, 30s);
    // The sender may still be blocked on a full socket, so it must be woken before join() or the
    // join could wait forever. Both come before the assertion, since leaving the test with an
    // unjoined thread would terminate the program.
    service.stopSending();
    sender.join();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(out->threw<LinkLostError>()) << out->errorText();
    EXPECT_EQ(
        log.startingWith(QStringLiteral("[E]  a line from the service exceeds 64 MiB")).size(), 1);
    // Held on to, the line alone would stay resident (about 80 MiB more); given back, a few MiB.
    const long after = residentKiB();
    EXPECT_LT(after - before, 32 * 1024) << before << " KiB before, " << after << " KiB after";
}

TEST_F(HostileLink, ASixtyMiBReplyArrivesWhole) {
    Json request;
    // The blob has 31457280 - 200 = 31457080 characters, or 62914160 bytes on the wire. That is
    // 400 bytes short of 60 MiB, which leaves 200 characters for the envelope.
    auto out = call(&request);
    // 60 MiB on the wire with its envelope: two bytes a character.
    const std::string blob((std::size_t(30) << 20) - 200, 'x');
    // The write blocks until the kernel has taken all the bytes, while the reply is delivered
    // through the main loop. A thread of its own lets the loop run meanwhile.
    std::thread sender([&] {
        service.sendLine(qvtest::HostileService::reply(request, {{"blob", blob}}));
    });
    const bool done = qvtest::pumpUntil([&] { return out->done; }, 60s);
    // The thread uses request and blob by reference, so it is joined before an assertion can leave
    // the test.
    sender.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(out->ok()) << out->errorText();
    EXPECT_EQ((*out->value)["blob"].get_ref<const std::string&>().size(), blob.size());
    EXPECT_EQ(lost, 0);
}

} // namespace
