#pragma once
// The link to the service as lines of text: what the channels and the RPC client build on.
// The real implementation speaks to the service's two sockets; the simulated service offers an
// in-process one.

#include <functional>
#include <memory>
#include <stdexcept>

#include <QString>

#include <qcoro/qcorotask.h>

// The start of a transport failed: a pipe could not be opened.
class RPCTransportConnectError : public std::runtime_error {
public:
    RPCTransportConnectError() : std::runtime_error("RPCTransportConnectError") {}
};

class RPCTransport {
public:
    using LineCallback = std::function<void(const QString& line)>;

    virtual ~RPCTransport() = default;

    // Adds a receiver of every complete line (without its line end), called in the order added.
    virtual void onReceive(LineCallback callback) = 0;
    // The one callback run when the link ends; a later call replaces it.
    virtual void onDisconnectFromServer(std::function<void()> callback) = 0;
    // Connects; completes when the link is up, or throws RPCTransportConnectError.
    virtual QCoro::Task<> start() = 0;
    // Queues one line (without line end) for writing; returns at once. Returns false when there
    // is no link and the line was dropped.
    virtual bool send(const QString& line) = 0;
    // Stops delivering lines and ends the link; returns at once. The disconnect callback follows
    // once the link is down.
    virtual void stop() = 0;
};

using RPCTransportFactory = std::function<std::unique_ptr<RPCTransport>()>;
