#pragma once
// The link to the service over its two Unix-domain sockets: BASE_tx carries the service's lines
// to us, BASE_rx ours to the service. A read worker and a write worker open the sockets and own
// the blocking calls; they report to the main loop through queued invocations, so no report is
// lost and the main loop never blocks on a socket (except to join a worker that has already been
// woken). Where the socket layer lets the main loop watch a socket, the service's lines are read
// there and the read worker ends once the link is ready; a line that the socket takes at once
// is written from the main loop too.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include "config/config.h"
#include "runtime/completer.h"
#include "runtime/line_splitter.h"
#include "runtime/pipe_api.h"
#include "runtime/rpc_transport.h"

class RPCTransportPipes final : public RPCTransport {
public:
    struct Options {
        QString readPath;  // service to us
        QString writePath; // us to service
        qv::PipeApi* api = nullptr;
        // A longer line from the service ends the link (bytes on the wire).
        qsizetype maxLineBytes = Config::MAX_LINE_BYTES;
    };

    // The paths of Config, the real sockets.
    RPCTransportPipes();
    explicit RPCTransportPipes(Options options);
    ~RPCTransportPipes() override;

    void onReceive(LineCallback callback) override;
    void onDisconnectFromServer(std::function<void()> callback) override;
    // Throws RPCTransportConnectError when a socket fails to open, LinkLostError when stop()
    // came first.
    QCoro::Task<> start() override;
    bool send(const QString& line) override;
    void stop() override;

    bool connected() const { return connected_; }
    bool ended() const { return ended_; }

private:
    enum Worker { readWorker = 0, writeWorker = 1 };
    struct Shared;
    class Receiver;

    void onStarted(int worker, int fd);
    void onReady(int worker);
    void onReceived();
    void watchReads();
    void onReadable();
    void deliverInbox();
    void onWorkerStopped();
    void cancelAll();
    void endLink(bool connectFailed);
    void releaseBuffers();
    void joinAndClose();
    void notifyDisconnect();

    static void runReader(Shared* shared, Receiver* receiver, QString path, qv::PipeApi* api);
    static void runWriter(Shared* shared, Receiver* receiver, QString path, qv::PipeApi* api);

    Options options_;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<Receiver> receiver_;
    std::thread threads_[2];
    std::vector<LineCallback> receiveCallbacks_;
    std::function<void()> disconnectCallback_;
    qv::LineSplitter splitter_;
    QByteArray inbox_; // the reader's last batch, being split
    QSocketNotifier* readNotifier_ = nullptr;
    qv::Completer<bool> startDone_;

    int fds_[2] = {-1, -1};
    bool started_[2] = {false, false};
    bool ready_[2] = {false, false};
    bool startCalled_ = false;
    bool stopRequested_ = false;
    bool connected_ = false;
    bool ended_ = false;
    bool disconnectNotified_ = false;
};

// A new transport on the real sockets of Config.
std::unique_ptr<RPCTransport> getRPCTransportCurrentPlatform();
