#pragma once
// The in-process front end: an RPCTransport whose other end is a SimEngine in the same thread.
// Both directions go through the event queue, so a reply never arrives inside send().

#include <memory>
#include <vector>

#include <QPointer>

#include "runtime/rpc_transport.h"
#include "tools/service_sim/sim_engine.h"

namespace qv::sim {

class SimTransport final : public RPCTransport {
public:
    explicit SimTransport(SimEngine& engine);
    ~SimTransport() override;

    void onReceive(LineCallback callback) override;
    void onDisconnectFromServer(std::function<void()> callback) override;
    QCoro::Task<> start() override;
    bool send(const QString& line) override;
    void stop() override;

    bool isConnected() const { return session_ != 0; }

    // A factory that makes a new transport on the engine for every connection attempt.
    static RPCTransportFactory factory(SimEngine& engine);

private:
    void linkEnded();

    QPointer<SimEngine> engine_;
    std::vector<LineCallback> receivers_;
    std::function<void()> disconnect_;
    SimEngine::SessionId session_ = 0;
    bool started_ = false;
    bool ended_ = false;
    bool stopped_ = false;
    // Context of every queued delivery: deliveries die with the transport.
    std::unique_ptr<QObject> context_;
};

} // namespace qv::sim
