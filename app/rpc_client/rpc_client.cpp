#include "app/rpc_client/rpc_client.h"

#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/envelope.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/masking.h"

namespace {

using Reply = MethodChannelDesktop::Reply;

// The reply's "data" as the caller sees it, or the error its class stands for.
Json interpretReply(Reply reply) {
    if (!reply.data.is_object())
        throw JsonTypeError("data", "object",
                            reply.data.is_null() ? "nothing" : json::typeName(reply.data));
    if (reply.errorClass == RPCErrorClass::platform)
        throw QuorvaneAPIException::fromData(reply.data);
    if (reply.errorClass == RPCErrorClass::sdk)
        throw QuorvaneSDKException::fromData(reply.data);
    if (reply.errorClass || reply.unknownErrorClass)
        throw QuorvaneServiceError::fromData(reply.data);
    return std::move(reply.data);
}

// A request or reply is logged up to this many characters: a service log of megabytes would
// otherwise be copied whole into the log at every load.
constexpr qsizetype kLoggedChars = 2000;

// The UTF-8 line as logged: cut after kLoggedChars UTF-16 units (never inside a character),
// then " … (N characters)" with the length of the whole line.
QString loggedLine(const std::string& line) {
    qsizetype units = 0;
    std::size_t cut = line.size();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte
        const qsizetype width = byte >= 0xF0 ? 2 : 1;
        if (cut == line.size() && units + width > kLoggedChars)
            cut = i;
        units += width;
    }
    if (units <= kLoggedChars)
        return toQ(line);
    return QString::fromUtf8(line.data(), qsizetype(cut)) +
           QStringLiteral(" … (%1 characters)").arg(units);
}

// The debug line of a reply: {"data": ..., "errorClass": ...} with the secrets masked, built in
// UTF-8 and converted once it is cut, since the reply can be megabytes.
QString replyLine(const QString& name, const Reply& reply) {
    std::string line = "✨ [RPCClient] " + toStd(name) + " ==> {\"data\":";
    masking::appendMaskedText(line, reply.data);
    if (reply.errorClass)
        line += ",\"errorClass\":\"" + std::string(enumName(*reply.errorClass)) + '"';
    else if (reply.unknownErrorClass)
        line += ",\"errorClass\":" + json::dump(Json(toStd(*reply.unknownErrorClass)));
    line += '}';
    return loggedLine(line);
}

QString requestLine(const QString& name, const Json& data) {
    std::string line = "✨ [RPCClient] invokeMethod<String>(" + toStd(name) + ", { \"json_data\": ";
    masking::appendMaskedText(line, data);
    line += " })";
    return loggedLine(line);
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
    channelEvent_ = std::make_unique<EventChannelDesktop>();
    transport_->onReceive([this](const QString& line) { onLine(line); });
    // The one disconnect callback: the pending calls fail and the event stream ends.
    transport_->onDisconnectFromServer(
        [method = channelMethod_.get(), events = channelEvent_.get()] {
            method->failAll(std::make_exception_ptr(LinkLostError()));
            events->close();
        });
    // Listening before the start completes: an event right behind the "ready" is not lost.
    eventSubscription_ =
        channelEvent_->listen([this](const Json& payload) { dispatchEvent(payload); },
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
    logger().debug(requestLine(name, data));
    if (!channelMethod_)
        throw LinkLostError();
    // Only locals after this: a test client may be gone when a late reply resumes us.
    Reply reply = co_await channelMethod_->invokeMethod(procedure, std::move(data));
    logger().debug(replyLine(name, reply));
    co_return interpretReply(std::move(reply));
}

void RPCClient::onLine(const QString& line) {
    RPCResponseWrapper envelope;
    try {
        envelope = RPCResponseWrapper::deserialize(line);
    } catch (const EnvelopeReadError& e) {
        // A reply that names its call but cannot be read ends that call with the reading error,
        // instead of leaving it waiting for ever; the error still goes on to the dispatch.
        if (channelMethod_)
            channelMethod_->fail(e.reqId(), std::current_exception());
        throw;
    }
    if (envelope.type == RPCContentType::event) {
        if (channelEvent_)
            channelEvent_->add(std::move(envelope.data));
        return;
    }
    if (channelMethod_)
        channelMethod_->complete(envelope.reqId,
                                 Reply{envelope.errorClass, std::move(envelope.unknownErrorClass),
                                       std::move(envelope.data)});
}

void RPCClient::dispatchEvent(const Json& event) {
    logger().debug(QStringLiteral("Received real-time event: ") + masking::maskedText(event));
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
