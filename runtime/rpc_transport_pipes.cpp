#include "runtime/rpc_transport_pipes.h"

#include <cstring>

#include <malloc.h>
#include <unistd.h>

#include <QMetaObject>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QtEndian>

#include "config/config.h"
#include "runtime/async.h"
#include "runtime/freed_memory.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

namespace {
constexpr qsizetype kInboxKept = qsizetype(1) << 20;
// One read takes what the socket holds, up to this: a megabyte reply in a few dozen reads.
constexpr std::size_t kReadChunk = std::size_t(1) << 16;
// Reads on the main loop per wake-up at most: a flood of lines cannot hold the loop.
constexpr int kReadsPerWake = 16;

// Replies of megabytes come and go all the time. Below these sizes the allocator keeps freed
// pages for the next reply instead of handing them back to the system and faulting them in
// again; the link's end trims them (see releaseBuffers). Larger blocks still go straight back.
// Set once the first long reply comes, not before: the pictures decoded on other threads at
// start-up would otherwise keep their freed pages in those threads' heaps, which a trim does
// not return.
void keepReplyBuffers() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
        ::mallopt(M_TRIM_THRESHOLD, 16 << 20);
    });
}
} // namespace

// The one object the workers share with the main loop: the writer's queue, which also holds the
// descriptors (so that a stop can wake a worker before its "started" report has been handled)
// and the closed flag that ends both workers' waits.
struct RPCTransportPipes::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    // Encoded lines not written yet, in order, and whether the writer is writing one now.
    std::deque<QByteArray> lines;
    bool writing = false;
    bool closed = false;
    int fds[2] = {-1, -1};
    bool cancelled[2] = {false, false};

    // What the reader has read and the main loop has not taken yet, in order. One report at a
    // time is queued for it: a megabyte arrives in a couple of thousand reads, and the main loop
    // takes whatever has piled up in one go.
    std::mutex receivedMutex;
    QByteArray received;
    bool receivedReported = false;

    // Publishes a freshly opened descriptor; false when the link is already closing.
    bool publish(int worker, int fd) {
        std::lock_guard lock(mutex);
        fds[worker] = fd;
        return !closed;
    }
    // Waits up to delay (none on a socket); false when closed meanwhile.
    bool pause(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        if (delay.count() > 0)
            wake.wait_for(lock, delay, [this] { return closed; });
        return !closed;
    }
};

class RPCTransportPipes::Receiver : public QObject {
public:
    explicit Receiver(RPCTransportPipes* owner) : owner_(owner) {}

    // From a worker thread: runs fn on the main loop, with the transport.
    template <class Fn> void post(const char* where, Fn fn) {
        QMetaObject::invokeMethod(
            this,
            [this, where, fn = std::move(fn)]() mutable {
                qv::guard(QString::fromLatin1(where), [&] { fn(*owner_); });
            },
            Qt::QueuedConnection);
    }

    // From a worker thread: the line is written on the main loop, in order with the reports, so
    // the logger's sink only ever runs there.
    void log(qv::LogLevel level, QString message) {
        QMetaObject::invokeMethod(
            this, [level, message = std::move(message)] { logger().log(level, message); },
            Qt::QueuedConnection);
    }

private:
    RPCTransportPipes* owner_;
};

namespace {

const char* pipeLabel(int worker) {
    return worker == 0 ? "pipeRX" : "pipeTX";
}

using LogFn = std::function<void(qv::LogLevel, QString)>;

// Connects and checks who is listening: only root or our own user may be the service.
int connectExistingPipe(qv::PipeApi* api, const QString& path, const LogFn& log) {
    const int fd = api->open(path);
    if (fd >= 0) {
        const auto uid = api->peerUid(fd);
        const uid_t own = ::getuid();
        if (uid && (*uid == 0 || *uid == own))
            return fd;
        log(qv::LogLevel::error,
            QStringLiteral("Refusing %1: its owner (uid %2) is neither root nor us")
                .arg(path, uid ? QString::number(*uid) : QStringLiteral("unknown")));
        api->close(fd);
    }
    log(qv::LogLevel::error, QStringLiteral("Failed to CreateFile, result = -1"));
    return -1;
}

int openAndReport(qv::PipeApi* api, const QString& path, int worker, const LogFn& log) {
    const int fd = connectExistingPipe(api, path, log);
    log(qv::LogLevel::debug, QStringLiteral("%1 = %2, name = %3")
                                 .arg(QLatin1String(pipeLabel(worker)), QString::number(fd), path));
    return fd;
}

// The line and its "\r\n", encoded in one pass: a request can be megabytes.
QByteArray utf16leLine(const QString& text) {
    const qsizetype n = text.size();
    QByteArray bytes((n + 2) * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(bytes.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out, in, static_cast<std::size_t>(n) * 2);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            qToLittleEndian(in[i], out + i);
    }
    qToLittleEndian(char16_t(u'\r'), out + n);
    qToLittleEndian(char16_t(u'\n'), out + n + 1);
    return bytes;
}

} // namespace

RPCTransportPipes::RPCTransportPipes()
    : RPCTransportPipes(Options{Config::readPipePath(), Config::writePipePath(), nullptr}) {}

RPCTransportPipes::RPCTransportPipes(Options options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()),
      receiver_(std::make_unique<Receiver>(this)) {
    if (!options_.api)
        options_.api = &qv::realPipeApi();
}

RPCTransportPipes::~RPCTransportPipes() {
    // A discarded transport never leaves a worker running or a descriptor open; its callbacks
    // are not run any more.
    receiveCallbacks_.clear();
    disconnectCallback_ = nullptr;
    cancelAll();
    joinAndClose();
    startDone_.fail(std::make_exception_ptr(LinkLostError()));
}

void RPCTransportPipes::onReceive(LineCallback callback) {
    receiveCallbacks_.push_back(std::move(callback));
}

void RPCTransportPipes::onDisconnectFromServer(std::function<void()> callback) {
    disconnectCallback_ = std::move(callback);
}

QCoro::Task<> RPCTransportPipes::start() {
    if (startCalled_ || stopRequested_)
        throw LinkLostError();
    startCalled_ = true;
    // Reports arrive through the receiver's queue, so none is handled before the wait below.
    threads_[readWorker] =
        std::thread(runReader, shared_.get(), receiver_.get(), options_.readPath, options_.api);
    threads_[writeWorker] =
        std::thread(runWriter, shared_.get(), receiver_.get(), options_.writePath, options_.api);
    // Nothing of this after the wait: the transport may be gone by the time it resumes.
    co_await startDone_.wait();
}

bool RPCTransportPipes::send(const QString& line) {
    if (!connected_) {
        logger().debug(QStringLiteral("RPCTransportWindows: no sendingThread, ignoring send"));
        return false;
    }
    QByteArray bytes = utf16leLine(line);
    {
        std::lock_guard lock(shared_->mutex);
        const int fd = shared_->fds[writeWorker];
        // With nothing queued before it, the line goes out from here: a call then costs no
        // wake-up of the writer. What the socket cannot take at once follows through the writer.
        if (shared_->lines.empty() && !shared_->writing && !shared_->closed && fd >= 0) {
            const long n = options_.api->writeNow(fd, bytes.constData(),
                                                  static_cast<std::size_t>(bytes.size()));
            if (n >= bytes.size())
                return true;
            bytes.remove(0, n);
        }
        shared_->lines.push_back(std::move(bytes));
    }
    shared_->wake.notify_all();
    return true;
}

void RPCTransportPipes::stop() {
    receiveCallbacks_.clear();
    stopRequested_ = true;
    cancelAll();
}

void RPCTransportPipes::cancelAll() {
    int fds[2];
    bool fresh[2];
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        for (int w = 0; w < 2; ++w) {
            fds[w] = shared_->fds[w];
            fresh[w] = fds[w] >= 0 && !shared_->cancelled[w];
            if (fresh[w])
                shared_->cancelled[w] = true;
        }
    }
    shared_->wake.notify_all();
    for (int w = 0; w < 2; ++w) {
        if (!fresh[w])
            continue;
        logger().debug(QStringLiteral("RPCTransportWindows: CancelIoEx %1").arg(fds[w]));
        options_.api->cancel(fds[w]);
    }
}

void RPCTransportPipes::onStarted(int worker, int fd) {
    if (ended_)
        return;
    started_[worker] = true;
    fds_[worker] = fd;
    if (!started_[readWorker] || !started_[writeWorker])
        return;
    logger().debug(QStringLiteral("RPCTransportWindows: Started"));
    if (fds_[readWorker] < 0 || fds_[writeWorker] < 0)
        endLink(true);
}

void RPCTransportPipes::onReady(int worker) {
    if (ended_)
        return;
    ready_[worker] = true;
    if (worker == readWorker && options_.api->pollable())
        watchReads();
    if (!ready_[readWorker] || !ready_[writeWorker] || stopRequested_)
        return;
    logger().debug(QStringLiteral("RPCTransportWindows: Ready"));
    connected_ = true;
    startDone_.complete(true);
}

void RPCTransportPipes::onReceived() {
    {
        std::lock_guard lock(shared_->receivedMutex);
        inbox_.swap(shared_->received);
        shared_->receivedReported = false;
    }
    deliverInbox();
}

void RPCTransportPipes::watchReads() {
    // A child of the receiver: it goes with the transport even when its deletion is pending.
    readNotifier_ = new QSocketNotifier(fds_[readWorker], QSocketNotifier::Read, receiver_.get());
    QObject::connect(readNotifier_, &QSocketNotifier::activated, receiver_.get(), [this] {
        qv::guard(QStringLiteral("RPCTransportPipes recv"), [&] { onReadable(); });
    });
}

void RPCTransportPipes::onReadable() {
    const int fd = fds_[readWorker];
    long n = 0;
    for (int i = 0; i < kReadsPerWake; ++i) {
        const qsizetype had = inbox_.size();
        inbox_.resize(had + static_cast<qsizetype>(kReadChunk));
        n = options_.api->readNow(fd, inbox_.data() + had, kReadChunk);
        inbox_.resize(had + static_cast<qsizetype>(std::max(n, 0L)));
        if (n <= 0)
            break;
    }
    // Every byte that came before the end of the stream is delivered first.
    deliverInbox();
    if (ended_ || n > 0 || n == qv::PipeApi::wouldBlock)
        return;
    logger().error(QStringLiteral("pipeRX Read error, result = 0, lastError = %1")
                       .arg(n < 0 ? options_.api->lastError() : 0));
    endLink(false);
}

void RPCTransportPipes::deliverInbox() {
    const QStringList lines = ended_ ? QStringList() : splitter_.feedBytes(inbox_);
    if (splitter_.longestLine() > qsizetype(kReadChunk))
        keepReplyBuffers();
    // Emptied but kept, up to a size, for the reader's next batch: no fresh pages per batch.
    if (inbox_.capacity() > kInboxKept)
        inbox_ = QByteArray();
    else
        inbox_.resize(0);
    if (splitter_.longestLine() > options_.maxLineBytes / 2) {
        // Fail closed: nothing of this batch is taken, the calls fail and the link restarts.
        logger().error(QStringLiteral("a line from the service exceeds %1 MiB")
                           .arg(options_.maxLineBytes >> 20));
        endLink(false);
        return;
    }
    for (const QString& line : lines) {
        if (receiveCallbacks_.empty()) {
            logger().error(QStringLiteral("RPCTransportWindows: onReceive is not yet called"));
            continue;
        }
        // A callback may stop the transport, which clears the list.
        const auto callbacks = receiveCallbacks_;
        for (const auto& callback : callbacks)
            qv::guard(QStringLiteral("RPCTransportPipes line"), [&] { callback(line); });
    }
}

void RPCTransportPipes::onWorkerStopped() {
    if (!ended_)
        endLink(false);
}

void RPCTransportPipes::endLink(bool connectFailed) {
    ended_ = true;
    logger().debug(QStringLiteral("RPCTransportWindows: Stopping..."));
    cancelAll();
    joinAndClose();
    releaseBuffers();
    connected_ = false;
    logger().debug(QStringLiteral("RPCTransportWindows: Stopped I/O threads"));
    if (connectFailed)
        startDone_.fail(std::make_exception_ptr(RPCTransportConnectError()));
    else
        startDone_.fail(std::make_exception_ptr(LinkLostError()));
    notifyDisconnect();
}

void RPCTransportPipes::releaseBuffers() {
    // The transport lives on in the client until the next start: what it held goes now.
    splitter_.clear();
    inbox_ = QByteArray();
    {
        std::lock_guard lock(shared_->receivedMutex);
        shared_->received = QByteArray();
    }
    // A long line leaves freed pages behind in the allocator; a link ends rarely, so hand them
    // back to the system now.
    qv::returnFreedMemory();
}

void RPCTransportPipes::joinAndClose() {
    // Its own handler may be running: it stops watching now and is deleted later.
    if (readNotifier_) {
        readNotifier_->setEnabled(false);
        readNotifier_->deleteLater();
        readNotifier_ = nullptr;
    }
    for (auto& t : threads_)
        if (t.joinable())
            t.join();
    // The workers have ended: nobody else uses the descriptors now.
    for (int w = 0; w < 2; ++w) {
        int fd;
        {
            std::lock_guard lock(shared_->mutex);
            fd = std::exchange(shared_->fds[w], -1);
        }
        if (fd >= 0)
            options_.api->close(fd);
    }
}

void RPCTransportPipes::notifyDisconnect() {
    if (std::exchange(disconnectNotified_, true))
        return;
    if (!disconnectCallback_) {
        logger().error(
            QStringLiteral("RPCTransportWindows: onDisconnectFromServer is not yet called"));
        return;
    }
    auto callback = disconnectCallback_;
    callback();
}

void RPCTransportPipes::runReader(Shared* shared, Receiver* receiver, QString path,
                                  qv::PipeApi* api) {
    const LogFn log = [receiver](qv::LogLevel level, QString text) {
        receiver->log(level, std::move(text));
    };
    const int fd = openAndReport(api, path, readWorker, log);
    bool go = fd >= 0 && shared->publish(readWorker, fd);
    receiver->post("RPCTransportPipes started",
                   [fd](RPCTransportPipes& t) { t.onStarted(readWorker, fd); });
    if (fd < 0)
        return;
    if (go && shared->pause(api->readyPause())) {
        receiver->post("RPCTransportPipes ready",
                       [](RPCTransportPipes& t) { t.onReady(readWorker); });
        // A socket the main loop can watch is read there: a reply then wakes one thread, not two.
        if (api->pollable())
            return;
    }
    long n = 0;
    if (go) {
        std::vector<char> buffer(kReadChunk);
        while ((n = api->read(fd, buffer.data(), buffer.size())) > 0) {
            bool report;
            {
                std::lock_guard lock(shared->receivedMutex);
                shared->received.append(buffer.data(), static_cast<qsizetype>(n));
                report = !std::exchange(shared->receivedReported, true);
            }
            // The "stop" below is queued behind this report, so it finds every byte taken.
            if (report)
                receiver->post("RPCTransportPipes recv",
                               [](RPCTransportPipes& t) { t.onReceived(); });
        }
        log(qv::LogLevel::error, QStringLiteral("pipeRX Read error, result = 0, lastError = %1")
                                     .arg(n < 0 ? api->lastError() : 0));
    }
    receiver->post("RPCTransportPipes stop", [](RPCTransportPipes& t) { t.onWorkerStopped(); });
}

void RPCTransportPipes::runWriter(Shared* shared, Receiver* receiver, QString path,
                                  qv::PipeApi* api) {
    const LogFn log = [receiver](qv::LogLevel level, QString text) {
        receiver->log(level, std::move(text));
    };
    const int fd = openAndReport(api, path, writeWorker, log);
    const bool go = fd >= 0 && shared->publish(writeWorker, fd);
    receiver->post("RPCTransportPipes started",
                   [fd](RPCTransportPipes& t) { t.onStarted(writeWorker, fd); });
    if (!go || !shared->pause(api->readyPause()))
        return;
    receiver->post("RPCTransportPipes ready", [](RPCTransportPipes& t) { t.onReady(writeWorker); });
    for (;;) {
        QByteArray bytes;
        {
            std::unique_lock lock(shared->mutex);
            shared->writing = false;
            shared->wake.wait(lock, [shared] { return shared->closed || !shared->lines.empty(); });
            if (shared->closed)
                return;
            bytes = std::move(shared->lines.front());
            shared->lines.pop_front();
            shared->writing = true;
        }
        if (!api->write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
            log(qv::LogLevel::error, QStringLiteral("pipeTX Failed to send data, result = 0"));
            receiver->post("RPCTransportPipes stop",
                           [](RPCTransportPipes& t) { t.onWorkerStopped(); });
            return;
        }
    }
}

std::unique_ptr<RPCTransport> getRPCTransportCurrentPlatform() {
    return std::make_unique<RPCTransportPipes>();
}
