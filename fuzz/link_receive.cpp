// Bytes from the service through the whole receive path: the transport's reader and splitter,
// the envelope, both channels and the event handler of a real client with a call waiting. The
// first byte chooses how the rest is read: odd, as raw UTF-16LE bytes; even, as UTF-8 text in
// which "$ID" stands for the waiting call's reqId. Whatever arrives, the client must survive it
// and end the link cleanly.
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "app/rpc_client/rpc_client.h"
#include "runtime/logger.h"
#include "runtime/pipe_api.h"
#include "runtime/rpc_transport_pipes.h"

namespace {

constexpr int kReadFd = 3;
constexpr int kWriteFd = 4;

// The service's end: reads hand out the scripted chunks, then the end of the stream; writes are
// the client's requests, of which the first reqId is kept.
class ScriptedService final : public qv::PipeApi {
public:
    int open(const QString& path) override {
        return path.endsWith(QStringLiteral("_tx")) ? kReadFd : kWriteFd;
    }
    std::optional<uid_t> peerUid(int) override { return ::getuid(); }
    long read(int, char* buffer, std::size_t max) override {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return cancelled_ || !chunks_.empty() || ended_; });
        if (cancelled_)
            return -1;
        if (chunks_.empty())
            return 0;
        QByteArray& front = chunks_.front();
        const std::size_t n = std::min<std::size_t>(max, static_cast<std::size_t>(front.size()));
        std::memcpy(buffer, front.constData(), n);
        front.remove(0, static_cast<qsizetype>(n));
        if (front.isEmpty())
            chunks_.pop_front();
        return static_cast<long>(n);
    }
    bool write(int, const char* data, std::size_t size) override {
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
        std::lock_guard lock(mutex_);
        if (reqId_.isEmpty()) {
            const qsizetype at = text.indexOf(QStringLiteral("\"reqId\":\""));
            if (at >= 0)
                reqId_ = text.mid(at + 9, 36);
        }
        return true;
    }
    void cancel(int) override {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        wake_.notify_all();
    }
    void close(int) override {}
    int lastError() const override { return 0; }

    QString reqId() {
        std::lock_guard lock(mutex_);
        return reqId_;
    }
    void push(QByteArray chunk) {
        std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(chunk));
        wake_.notify_all();
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        wake_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> chunks_;
    QString reqId_;
    bool ended_ = false;
    bool cancelled_ = false;
};

// Pumps the event loop until done, within a real-time bound.
template <class Done> bool pump(Done done, int ms = 2000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

QCoro::Task<> startClient(RPCClient& client, std::unique_ptr<RPCTransport> transport, bool* up) {
    try {
        co_await client.start(std::move(transport));
        *up = true;
    } catch (...) {
    }
}

QCoro::Task<> oneCall(RPCClient& client, bool* done) {
    try {
        const Json reply =
            co_await rawRequest(client, RPCProcedureName::get_service_info, Json::object());
        (void)reply;
    } catch (...) {
    }
    *done = true;
}

// The replay runner brings its own application; libFuzzer does not. The log stays quiet.
void prepare() {
    static int argc = 1;
    static char name[] = "fuzz_link_receive";
    static char* argv[] = {name, nullptr};
    static const bool ready = [] {
        logger().setSink([](const QString&) {});
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    prepare();
    ScriptedService service;
    RPCClient client;
    int lost = 0;
    client.setLinkLostHandler([&lost] { ++lost; });
    client.userRouteEvent.subscribe([](const UserRouteEventArgs&) {});
    client.tokenManagerEvent.subscribe([](const TokenManagerEventArgs&) {});
    client.dataConsumptionEvent.subscribe([](const DataConsumptionEventArgs&) {});
    bool up = false;
    startClient(client,
                std::make_unique<RPCTransportPipes>(RPCTransportPipes::Options{
                    QStringLiteral("f_tx"), QStringLiteral("f_rx"), &service}),
                &up);
    if (!pump([&] { return up; }))
        std::abort();
    bool callDone = false;
    oneCall(client, &callDone);
    if (!pump([&] { return !service.reqId().isEmpty(); }))
        std::abort();

    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray bytes;
    if (data[0] % 2) {
        bytes = rest;
    } else {
        const QString text =
            QString::fromUtf8(rest).replace(QStringLiteral("$ID"), service.reqId());
        bytes = QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    // Cut where the first byte says: lines and characters split across reads.
    const qsizetype step = data[0] / 2 + 1;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        service.push(bytes.mid(at, step));
    service.end();
    // The end of the stream ends the link: the waiting call fails, the loss is reported once.
    if (!pump([&] { return callDone && lost == 1; }))
        std::abort();
    return 0;
}
