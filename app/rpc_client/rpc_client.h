#pragma once
// The one object through which the interface talks to the service: start on a transport, stop,
// reset, the request path every procedure goes through, and the three real-time events.

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/event_args.h"
#include "app/rpc_client/event_channel.h"
#include "app/rpc_client/method_channel.h"
#include "app/rpc_client/multicast_event.h"
#include "runtime/rpc_transport.h"
#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

class RPCClient {
public:
    // The process-wide client, created on first use and never destroyed.
    static RPCClient& instance();

    // Tests build their own.
    RPCClient();
    ~RPCClient();
    RPCClient(const RPCClient&) = delete;
    RPCClient& operator=(const RPCClient&) = delete;

    // Connects on a new transport (a client still connected first lets go of its old link).
    // Fails with RPCTransportConnectError when the transport cannot open its pipes.
    QCoro::Task<> start(std::unique_ptr<RPCTransport> transport);
    // Ends the event subscription and the link; never counts as a lost service.
    QCoro::Task<> stop();
    // The same without waiting, and every event subscriber is dropped.
    void reset();

    // Run when the link ends without being asked to (the crash handling), before reset().
    void setLinkLostHandler(std::function<void()> handler);

    // Sends one call and returns the reply's "data" object. A reply with an error class raises
    // QuorvaneAPIException ("platform"), QuorvaneSDKException ("sdk") or QuorvaneServiceError
    // (any other); "data" that is not an object raises JsonTypeError; a call without a link, or
    // still waiting when the link ends, raises LinkLostError.
    QCoro::Task<Json> _makeRPCRequest(RPCProcedureName procedure, Json data);

    // Typed form: Req has `static constexpr RPCProcedureName procedure` and `Json toJson() const`,
    // Resp has `static Resp fromJson(const Json& data)`.
    template <class Resp, class Req> QCoro::Task<Resp> call(Req req) {
        const Json data = co_await _makeRPCRequest(Req::procedure, req.toJson());
        co_return Resp::fromJson(data);
    }

    qv::Event<UserRouteEventArgs> userRouteEvent;
    qv::Event<TokenManagerEventArgs> tokenManagerEvent;
    qv::Event<DataConsumptionEventArgs> dataConsumptionEvent;

    // ---- Procedure operations ------------------------------------------------------------------
    // One method per procedure, by family, declared here and defined in rpc_client_<family>.cpp.

    // ---- end of procedure operations -----------------------------------------------------------

private:
    void cancelSubscription();
    void handleEvent(const QString& payload);
    void onStreamEnd(std::uint64_t generation);

    std::function<void()> linkLostHandler_;
    std::unique_ptr<MethodChannelDesktop> channelMethod_;
    std::unique_ptr<EventChannelDesktop> channelEvent_;
    std::optional<EventChannelDesktop::ListenerId> eventSubscription_;
    std::uint64_t generation_ = 0;
    bool linkUp_ = false;
    // Last, so that it goes first: its workers end before the channels it calls into.
    std::unique_ptr<RPCTransport> transport_;
};
