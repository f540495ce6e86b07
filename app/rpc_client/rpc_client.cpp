#include "app/rpc_client/rpc_client.h"

#include <QStringBuilder>

#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/masking.h"

namespace {

// The reply {"data": ..., "errorClass"?: ...} as the caller sees it.
Json interpretReply(Json reply) {
    json::reqObject(reply, "data");
    // Moved out: a reply can be megabytes.
    Json data = std::move(reply["data"]);
    const auto cls = reply.find("errorClass");
    if (cls == reply.end() || cls->is_null())
        return data;
    const std::string name = cls->is_string() ? cls->get<std::string>() : json::dump(*cls);
    if (name == "platform")
        throw QuorvaneAPIException::fromData(data);
    if (name == "sdk")
        throw QuorvaneSDKException::fromData(data);
    throw QuorvaneServiceError::fromData(data);
}

} // namespace

RPCClient& RPCClient::instance() {
    static RPCClient* client = new RPCClient();
    return *client;
}

RPCClient::RPCClient() = default;

RPCClient::~RPCClient() {
    cancelSubscription();
    // The transport goes first (member order), then the channels fail what is still pending.
}

void RPCClient::setLinkLostHandler(std::function<void()> handler) {
    linkLostHandler_ = std::move(handler);
}

QCoro::Task<> RPCClient::start(std::unique_ptr<RPCTransport> transport) {
    // A client still holding a link lets go of it first, so that its later end is not taken
    // for a lost service.
    cancelSubscription();
    if (transport_)
        transport_->stop();
    transport_.reset();
    channelEvent_.reset();
    channelMethod_.reset();
    linkUp_ = false;
    const std::uint64_t generation = ++generation_;

    transport_ = std::move(transport);
    channelMethod_ = std::make_unique<MethodChannelDesktop>(*transport_);
    channelEvent_ = std::make_unique<EventChannelDesktop>(*transport_);
    // The one disconnect callback: the pending calls fail and the event stream ends.
    transport_->onDisconnectFromServer(
        [method = channelMethod_.get(), events = channelEvent_.get()] {
            method->failAll(std::make_exception_ptr(LinkLostError()));
            events->close();
        });
    // Listening before the start completes: an event right behind the "ready" is not lost.
    eventSubscription_ =
        channelEvent_->listen([this](const QString& payload) { handleEvent(payload); },
                              [this, generation] { onStreamEnd(generation); });

    RPCTransport* link = transport_.get();
    try {
        co_await link->start();
    } catch (...) {
        if (generation == generation_)
            cancelSubscription();
        throw;
    }
    if (generation != generation_)
        throw LinkLostError(); // another start took over meanwhile
    linkUp_ = true;
}

QCoro::Task<> RPCClient::stop() {
    cancelSubscription();
    if (transport_)
        transport_->stop();
    co_return;
}

void RPCClient::reset() {
    cancelSubscription();
    if (transport_)
        qv::guard(QStringLiteral("RPCClient.reset"), [this] { transport_->stop(); });
    userRouteEvent.clear();
    tokenManagerEvent.clear();
    dataConsumptionEvent.clear();
}

void RPCClient::cancelSubscription() {
    if (eventSubscription_ && channelEvent_)
        channelEvent_->cancel(*eventSubscription_);
    eventSubscription_.reset();
}

void RPCClient::onStreamEnd(std::uint64_t generation) {
    if (generation != generation_ || !eventSubscription_ || !linkUp_)
        return;
    eventSubscription_.reset();
    linkUp_ = false;
    logger().warning(QStringLiteral("[RPCClient] the link to the service ended"));
    if (linkLostHandler_) {
        auto handler = linkLostHandler_;
        qv::guard(QStringLiteral("RPCClient link lost"), handler);
    }
    reset();
}

QCoro::Task<Json> RPCClient::_makeRPCRequest(RPCProcedureName procedure, Json data) {
    const QString name = enumQName(procedure);
    // Built in one piece (QStringBuilder): replies can be megabytes.
    logger().debug(QStringLiteral("✨ [RPCClient] invokeMethod<String>(") % name %
                   QStringLiteral(", { \"json_data\": ") % masking::maskedText(data) %
                   QStringLiteral(" })"));
    if (!channelMethod_)
        throw LinkLostError();
    // Only locals after this: a test client may be gone when a late reply resumes us.
    Json reply = co_await channelMethod_->invokeMethod(procedure, std::move(data));
    {
        // Built in UTF-8 and converted once: the reply can be megabytes.
        std::string line = "✨ [RPCClient] " + toStd(name) + " ==> ";
        masking::appendMaskedText(line, reply);
        logger().debug(toQ(line));
    }
    co_return interpretReply(std::move(reply));
}

void RPCClient::handleEvent(const QString& payload) {
    logger().debug(QStringLiteral("Received real-time event: ") + masking::maskedText(payload));
    const Json event = json::parse(payload);
    json::asObject(event, "event");
    const auto it = event.find("type");
    const std::string type = it != event.end() && it->is_string() ? it->get<std::string>() : "";
    if (type == "UserRouteStatus")
        userRouteEvent.broadcast(UserRouteEventArgs::fromJson(event));
    if (type == "UserTokenStatus")
        tokenManagerEvent.broadcast(TokenManagerEventArgs::fromJson(event));
    if (type == "UserDataConsumptionStatus")
        dataConsumptionEvent.broadcast(DataConsumptionEventArgs::fromJson(event));
}
