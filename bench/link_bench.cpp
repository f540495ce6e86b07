// The round trip of one call through RPCClient and the real transport, against a bare blocking
// Unix-socket exchange of the same bytes with the same service stand-in, for a small reply and
// for a reply of 1 MiB of text; the 1 MiB reply also against its floor, the bare exchange plus
// decoding and parsing its bytes; and a reply of 10 MB read with its big member first against the
// same with it last. Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include "app/rpc_client/rpc_client.h"
#include "bench/bench_reporter.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/envelope.h"
#include "shared/json.h"

namespace {

QByteArray utf16le(const std::string& utf8) {
    const QString s = QString::fromStdString(utf8);
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

int listenAt(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 2);
    return fd;
}

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

bool sendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return true;
}

bool sendPieces(int fd, std::initializer_list<QByteArray> pieces) {
    std::vector<iovec> iov;
    for (const QByteArray& p : pieces)
        iov.push_back({const_cast<char*>(p.constData()), static_cast<std::size_t>(p.size())});
    std::size_t at = 0;
    while (at < iov.size()) {
        msghdr m{};
        m.msg_iov = iov.data() + at;
        m.msg_iovlen = iov.size() - at;
        ssize_t k = ::sendmsg(fd, &m, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        for (; at < iov.size() && static_cast<std::size_t>(k) >= iov[at].iov_len; ++at)
            k -= static_cast<ssize_t>(iov[at].iov_len);
        if (at < iov.size()) {
            iov[at].iov_base = static_cast<char*>(iov[at].iov_base) + k;
            iov[at].iov_len -= static_cast<std::size_t>(k);
        }
    }
    return true;
}

const QByteArray kLineEnd("\r\0\n\0", 4);

// Finds a UTF-16LE line end at an even offset.
qsizetype findLineEnd(const QByteArray& buf, qsizetype from) {
    for (qsizetype i = buf.indexOf(kLineEnd, from); i >= 0; i = buf.indexOf(kLineEnd, i + 1))
        if (i % 2 == 0)
            return i;
    return -1;
}

// A stand-in service for one client: answers every request line on BASE_rx with a reply on
// BASE_tx that carries the request's reqId and the size-selected payload.
class EchoService {
public:
    EchoService(const std::string& base, std::size_t bigChars) {
        tx_ = listenAt(base + "_tx");
        rx_ = listenAt(base + "_rx");
        small_ = utf16le(R"(","type":"procedure","data":{"ok":true}})"
                         "\r\n");
        big_ = utf16le(R"(","type":"procedure","data":{"blob":")" + std::string(bigChars, 'x') +
                       R"("}})"
                       "\r\n");
        prefix_ = utf16le(R"({"reqId":")");
        thread_ = std::thread([this] { run(); });
    }
    ~EchoService() {
        thread_.join();
        ::close(tx_);
        ::close(rx_);
    }

private:
    void run() {
        const int out = ::accept(tx_, nullptr, nullptr);
        const int in = ::accept(rx_, nullptr, nullptr);
        QByteArray buf;
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(in, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buf.append(chunk, n);
            qsizetype end;
            while ((end = findLineEnd(buf, 0)) >= 0) {
                const QString line =
                    QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.constData()), end / 2);
                buf.remove(0, end + 4);
                const qsizetype at = line.indexOf(QLatin1String("\"reqId\":\"")) + 9;
                const QString id = line.mid(at, line.indexOf(u'"', at) - at);
                const QByteArray idBytes(reinterpret_cast<const char*>(id.utf16()), id.size() * 2);
                const QByteArray& body = line.contains(QLatin1String("big")) ? big_ : small_;
                // One write, with no copy: gluing a 2 MiB reply together here would add the
                // same cost to both sides and flatter the ratio.
                if (!sendPieces(out, {prefix_, idBytes, body}))
                    break;
            }
        }
        ::close(out);
        ::close(in);
    }

    int tx_, rx_;
    QByteArray small_, big_, prefix_;
    std::thread thread_;
};

constexpr std::size_t kBigChars = 1 << 20; // 1 MiB of text (2 MiB on the wire)

struct World {
    QTemporaryDir dir{QStringLiteral("/tmp/qvb-XXXXXX")};
    std::unique_ptr<EchoService> linkService, bareService;
    RPCClient client;
    int bareOut = -1, bareIn = -1;

    World() {
        const std::string base = dir.path().toStdString();
        linkService = std::make_unique<EchoService>(base + "/l", kBigChars);
        bareService = std::make_unique<EchoService>(base + "/b", kBigChars);
        RPCTransportPipes::Options o{QString::fromStdString(base + "/l_tx"),
                                     QString::fromStdString(base + "/l_rx"), nullptr};
        bool up = false;
        auto starter = [](RPCClient& c, RPCTransportPipes::Options o, bool* up) -> QCoro::Task<> {
            co_await c.start(std::make_unique<RPCTransportPipes>(std::move(o)));
            *up = true;
        };
        starter(client, o, &up);
        while (!up)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        bareIn = connectTo(base + "/b_tx");
        bareOut = connectTo(base + "/b_rx");
    }
    ~World() {
        ::close(bareOut);
        ::close(bareIn);
        bool down = false;
        client.setLinkLostHandler(nullptr);
        [](RPCClient& c, bool* d) -> QCoro::Task<> {
            co_await c.stop();
            *d = true;
        }(client, &down);
        // bounded: a link that never reports its end must not hang the program
        QDeadlineTimer deadline(1000);
        while (!down && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

World* world = nullptr;

QCoro::Task<> oneCall(bool big, bool* done) {
    Json request = Json::object();
    if (big)
        request["size"] = "big";
    const Json data =
        co_await rawRequest(world->client, RPCProcedureName::get_token, std::move(request));
    benchmark::DoNotOptimize(data);
    *done = true;
}

void roundTripLink(benchmark::State& state, bool big) {
    for (auto _ : state) {
        bool done = false;
        oneCall(big, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void roundTripBare(benchmark::State& state, bool big) {
    // The same request bytes the link sends (the reqId included).
    const std::string request = std::string(R"({"reqId":"6f1c1bd0-3e8a-4b7e-9d51-0c9b0a6f2e11",)") +
                                R"("type":"procedure","procedure":"get_token","data":)" +
                                (big ? R"({"size":"big"})" : "{}") + "}\r\n";
    const QByteArray bytes = utf16le(request);
    QByteArray buf;
    char chunk[65536];
    for (auto _ : state) {
        sendAll(world->bareOut, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        buf.clear();
        for (;;) {
            const ssize_t n = ::recv(world->bareIn, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buf.append(chunk, n);
            if (buf.endsWith(kLineEnd))
                break;
        }
        benchmark::DoNotOptimize(buf.data());
    }
}

// Not a link: what reading the 1 MiB reply costs with no transport at all (the UTF-16LE bytes
// decoded, then parsed as JSON); with the bare exchange, the floor under the link's round trip.
void parseOnly(benchmark::State& state) {
    const QByteArray bytes = utf16le(R"({"reqId":"6f1c1bd0-3e8a-4b7e-9d51-0c9b0a6f2e11",)"
                                     R"("type":"procedure","data":{"blob":")" +
                                     std::string(kBigChars, 'x') + R"("}})");
    for (auto _ : state) {
        const QString line = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        Json value = json::parse(line);
        benchmark::DoNotOptimize(value);
    }
}

// A reply of about 10 MB: a list of 200,000 records beside eight small members, the list first
// or last. Growing an object must move the members it holds, never copy them.
std::string tenMegabyteReply(bool bigFirst) {
    std::string list = R"("list":[)";
    for (int i = 0; i < 200000; ++i)
        list += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(100000 + i) +
                R"(,"name":"node-)" + std::to_string(i) + R"(","on":true})";
    list += "]";
    std::string small;
    for (int i = 0; i < 8; ++i)
        small +=
            (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return R"({"reqId":"6f1c1bd0-3e8a-4b7e-9d51-0c9b0a6f2e11","type":"procedure","data":{)" +
           (bigFirst ? list + "," + small : small + "," + list) + "}}";
}

void readReply10MB(benchmark::State& state, bool bigFirst) {
    const QString line = QString::fromStdString(tenMegabyteReply(bigFirst));
    // One untimed read first: whichever case runs first would otherwise pay for the fresh pages
    // of 200,000 records alone.
    benchmark::DoNotOptimize(RPCResponseWrapper::deserialize(line));
    for (auto _ : state) {
        RPCResponseWrapper reply = RPCResponseWrapper::deserialize(line);
        benchmark::DoNotOptimize(reply);
    }
}

} // namespace

BENCHMARK_CAPTURE(roundTripLink, small, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(roundTripBare, small, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(roundTripLink, reply_1MiB, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(roundTripBare, reply_1MiB, true)->Unit(benchmark::kMillisecond);
BENCHMARK(parseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readReply10MB, big_first, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readReply10MB, big_last, false)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each pair runs in short turns, interleaved, and the median counts: on a machine that is
    // busy with something else, the link (two threads) and the bare socket (one) suffer unevenly
    // from a burst of load, and one burst must not decide a ratio.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=9";
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, {repetitions, interleave, minTime});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // The debug lines are built (masking included) but not printed.
    logger().setSink([](const QString&) {});
    world = new World();
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* link, const char* bare) {
        const auto l = reporter.ms.find(link), b = reporter.ms.find(bare);
        if (l == reporter.ms.end() || b == reporter.ms.end() || b->second <= 0)
            return;
        std::printf("ratio %s / %s = %.2f\n", link, bare, l->second / b->second);
    };
    // The floor under a long reply: the bare socket's round trip of the same bytes, then their
    // decoding and parse, which the link cannot do without.
    auto ratioToFloor = [&](const char* link, const char* bare, const char* parse) {
        const auto l = reporter.ms.find(link), b = reporter.ms.find(bare),
                   p = reporter.ms.find(parse);
        if (l == reporter.ms.end() || b == reporter.ms.end() || p == reporter.ms.end() ||
            b->second + p->second <= 0)
            return;
        std::printf("ratio %s / (%s + %s) = %.2f\n", link, bare, parse,
                    l->second / (b->second + p->second));
    };
    // The two that count: the small call against the bare socket (within 2x), the 1 MiB reply
    // against its floor (within 1.5x).
    ratio("roundTripLink/small", "roundTripBare/small");
    ratioToFloor("roundTripLink/reply_1MiB", "roundTripBare/reply_1MiB", "parseOnly");
    ratio("roundTripLink/reply_1MiB", "parseOnly");
    ratio("roundTripLink/reply_1MiB", "roundTripBare/reply_1MiB");
    // The key order the service happens to use costs nothing (within 1.2x).
    ratio("readReply10MB/big_first", "readReply10MB/big_last");
    delete world;
    logger().setSink(nullptr);
    return 0;
}
