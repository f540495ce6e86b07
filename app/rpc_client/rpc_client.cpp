#include "app/rpc_client/rpc_client.h"

#include <algorithm>
#include <atomic>

#include <QPointer>

#include "app/rpc_client/lines_waiting.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/envelope.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/masking.h"

namespace {

using Reply = MethodChannel::Reply;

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

// The debug line of a reply: {"data": ..., "errorClass": ...} with the secrets masked, cut after
// kLoggedChars UTF-16 units (never inside a character), then " … (N characters)" with the length
// of the line the reply came in. Only the head is made, since the reply can be megabytes.
QString replyLine(const QString& name, const Reply& reply) {
    masking::CutText line(kLoggedChars);
    line += "✨ [RPCClient] " + toStd(name) + " ==> {\"data\":";
    masking::appendMaskedText(line, reply.data);
    if (reply.errorClass)
        line += ",\"errorClass\":\"" + std::string(enumName(*reply.errorClass)) + '"';
    else if (reply.unknownErrorClass)
        line += ",\"errorClass\":" + json::dump(Json(toStd(*reply.unknownErrorClass)));
    line += '}';
    return line.text(reply.lineLength);
}

// A reply as its call takes it: the debug line, and the data as the call converts it or the
// error the reply stands for.
struct ReadReply {
    QString logLine;
    std::any value;
    std::exception_ptr error;
};

// The head of a request's debug line, made before its data goes into the line it is sent in; cut
// as a reply's is, it ends with the length of that line.
masking::CutText requestLine(const QString& name, const Json& data) {
    masking::CutText line(kLoggedChars);
    line += "✨ [RPCClient] invokeMethod<String>(" + toStd(name) + ", { \"json_data\": ";
    masking::appendMaskedText(line, data);
    line += " })";
    return line;
}

// A line this long (in UTF-16 units) is read off the main loop: reading it, its conversion and its
// debug line take milliseconds per 100 KB, while a shorter line costs less than the hand-over.
constexpr qsizetype kLongLine = qsizetype(1) << 16;

// Data this heavy (values, and 16 bytes of text counting as one) makes its line off the main
// loop: its masked debug line, its envelope and their conversions take milliseconds.
constexpr std::size_t kLongRequestWeight = 4096;

// Spends the budget on `v` and what it holds; false once it is spent, so that the look is short
// however long the data.
bool withinBudget(const Json& v, std::size_t& budget) {
    const std::size_t cost = v.is_string() ? 1 + v.get_ref<const std::string&>().size() / 16 : 1;
    if (cost > budget)
        return false;
    budget -= cost;
    if (v.is_structured())
        for (const Json& child : v)
            if (!withinBudget(child, budget))
                return false;
    return true;
}

bool isLongRequest(const Json& data) {
    std::size_t budget = kLongRequestWeight;
    return !withinBudget(data, budget);
}

// Lines waiting in any client, either way, for rpcLinesWaiting().
std::atomic<int> gLinesWaiting{0};

// What the converters leave over while a long line is read off the main loop.
thread_local std::vector<Json>* tLeftovers = nullptr;

} // namespace

bool qv::rpcLinesWaiting() {
    return gLinesWaiting.load() > 0;
}

// A line that arrived while a long one before it was still being read.
struct RPCClient::Incoming {
    Incoming() { ++gLinesWaiting; }
    ~Incoming() { --gLinesWaiting; }
    Incoming(const Incoming&) = delete;
    Incoming& operator=(const Incoming&) = delete;

    // A short line, read when its turn comes.
    QString line;
    // The end of the link.
    bool end = false;
    // A long line, read by the reading thread: done once it has reported.
    bool longLine = false;
    bool done = false;
    // What the reading thread made of it: the line could not be read; or the reply to reqId,
    // read by its call's reader (or the reader's failure); or an envelope nobody was waiting for
    // when the line came, or an event.
    std::exception_ptr lineError;
    QString reqId;
    std::optional<std::any> read;
    std::exception_ptr readError;
    std::optional<RPCResponseWrapper> envelope;
};

// A request behind a long one, or a long one whose line is being made off the main loop.
struct RPCClient::Outgoing {
    Outgoing() { ++gLinesWaiting; }
    ~Outgoing() { --gLinesWaiting; }
    Outgoing(const Outgoing&) = delete;
    Outgoing& operator=(const Outgoing&) = delete;

    QString reqId;
    // Set once made: the line and its debug line, or why its data could not be made.
    bool made = false;
    QString line;
    QString logLine;
    std::exception_ptr error;
};

RPCClient& RPCClient::instance() {
    static RPCClient* client = new RPCClient();
    return *client;
}

RPCClient::RPCClient() : readReports_(std::make_unique<QObject>()) {}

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
    // Lines of the old link still waiting are dropped with its calls, and the reading of those
    // not started; a long one still being read reports to a generation that has passed.
    incoming_.clear();
    for (qv::WorkQueue& queue : longLines_)
        queue.clear();
    // Requests of the old link not sent yet: their calls have failed with its channel.
    outgoing_.clear();
    longRequests_.clear();
    const std::uint64_t generation = ++generation_;

    transport_ = std::move(transport);
    channelMethod_ = std::make_unique<MethodChannel>(*transport_);
    channelEvent_ = std::make_unique<EventChannel>();
    transport_->onReceive([this](const QString& line) { onLine(line); });
    // The one disconnect callback: the pending calls fail and the event stream ends, once the
    // lines that came before the end have been taken.
    transport_->onDisconnectFromServer([this] {
        if (incoming_.empty()) {
            endOfLink();
            return;
        }
        auto entry = std::make_shared<Incoming>();
        entry->end = true;
        incoming_.push_back(std::move(entry));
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

void RPCClient::finish() {
    for (qv::WorkQueue& queue : longLines_)
        queue.finish();
    longRequests_.finish();
    leftovers_.finish();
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

void RPCClient::endOfLink() {
    if (channelMethod_)
        channelMethod_->failAll(std::make_exception_ptr(LinkLostError()));
    if (channelEvent_)
        channelEvent_->close();
}

QCoro::Task<Json> rawRequest(RPCClient& client, RPCProcedureName procedure, Json data) {
    std::any read = co_await client.request(procedure, std::move(data),
                                            [](Json reply) { return std::any(std::move(reply)); });
    co_return std::any_cast<Json>(std::move(read));
}

QCoro::Task<std::any> RPCClient::request(RPCProcedureName procedure, Payload payload,
                                         Convert convert) {
    const QString name = enumQName(procedure);
    std::function<Json()> make;
    if (auto* data = std::get_if<Json>(&payload); data && isLongRequest(*data))
        make = [data = std::move(*data)]() mutable { return std::move(data); };
    else if (auto* maker = std::get_if<std::function<Json()>>(&payload))
        make = std::move(*maker);
    // Logged as it goes out: a request waiting behind a long one is logged in its turn.
    const bool waits = make || !outgoing_.empty();
    RPCRequestWrapper wrapper = RPCRequestWrapper::create(procedure, Json());
    const QString reqId = wrapper.reqId;
    // A short request's line is made now, and its debug line with it.
    QString line, logLine;
    if (!make) {
        wrapper.data = std::move(std::get<Json>(payload));
        const masking::CutText head = requestLine(name, wrapper.data);
        line = toQ(std::move(wrapper).serialize());
        logLine = head.text(line.size());
        if (!waits || !channelMethod_)
            logger().debug(logLine);
    }
    if (!channelMethod_)
        throw LinkLostError();
    const MethodChannel::Reader reader = [name, convert = std::move(convert)](Reply reply) {
        ReadReply read;
        read.logLine = replyLine(name, reply);
        try {
            read.value = convert(interpretReply(std::move(reply)));
        } catch (...) {
            read.error = std::current_exception();
        }
        return std::any(std::move(read));
    };
    // Only locals after this: a test client may be gone when a late reply resumes us.
    std::any got;
    if (!waits) {
        got = co_await channelMethod_->invokeMethod(reqId, std::move(line), reader);
    } else {
        auto entry = std::make_shared<Outgoing>();
        entry->reqId = reqId;
        if (make) {
            qv::spawn(writeElsewhere(entry, std::move(wrapper), std::move(make)),
                      QStringLiteral("RPCClient long request"));
        } else {
            // Short, but behind a long one: sent in its turn.
            entry->line = std::move(line);
            entry->logLine = std::move(logLine);
            entry->made = true;
        }
        outgoing_.push_back(entry);
        QCoro::Task<std::any> reply = channelMethod_->awaitReply(entry->reqId, reader);
        entry.reset();
        got = co_await std::move(reply);
    }
    ReadReply read = std::any_cast<ReadReply>(std::move(got));
    logger().debug(read.logLine);
    if (read.error)
        std::rethrow_exception(read.error);
    co_return std::move(read.value);
}

QCoro::Task<> RPCClient::writeElsewhere(std::shared_ptr<Outgoing> entry, RPCRequestWrapper request,
                                        std::function<Json()> make) {
    const QString name = enumQName(request.procedure);
    const QPointer<QObject> alive = readReports_.get();
    const std::uint64_t generation = generation_;
    // Made before it is awaited: g++ 12 destroys a lambda's captures twice inside co_await.
    std::function<void()> job = [entry, request = std::move(request), make = std::move(make),
                                 name]() mutable {
        // Only the entry and what the job holds are touched here, as for a long reply.
        try {
            request.data = make();
            make = nullptr;
            const masking::CutText head = requestLine(name, request.data);
            entry->line = toQ(std::move(request).serialize());
            entry->logLine = head.text(entry->line.size());
        } catch (...) {
            entry->error = std::current_exception();
        }
    };
    co_await longRequests_.run(std::move(job));
    if (!alive || generation != generation_)
        co_return;
    entry->made = true;
    sendWaitingRequests();
}

void RPCClient::sendWaitingRequests() {
    while (!outgoing_.empty() && outgoing_.front()->made) {
        const std::shared_ptr<Outgoing> entry = std::move(outgoing_.front());
        outgoing_.pop_front();
        if (!entry->error)
            logger().debug(entry->logLine);
        std::exception_ptr failure = entry->error;
        if (!failure && !(transport_ && transport_->send(entry->line)))
            failure = std::make_exception_ptr(LinkLostError());
        if (failure && channelMethod_)
            channelMethod_->fail(entry->reqId, failure);
    }
}

void RPCClient::onLine(const QString& line) {
    if (incoming_.empty() && line.size() < kLongLine) {
        readLine(line);
        return;
    }
    auto entry = std::make_shared<Incoming>();
    if (line.size() >= kLongLine)
        qv::spawn(readElsewhere(entry, line), QStringLiteral("RPCClient long line"));
    else
        entry->line = line;
    incoming_.push_back(std::move(entry));
}

void RPCClient::dropLater(Json data) {
    if (tLeftovers)
        tLeftovers->push_back(std::move(data));
}

QCoro::Task<> RPCClient::readElsewhere(std::shared_ptr<Incoming> entry, QString line) {
    entry->longLine = true;
    // The readers of the calls waiting now: the reply in this line can only be to one of them.
    auto readers = channelMethod_ ? channelMethod_->readers()
                                  : std::vector<std::pair<QString, MethodChannel::Reader>>();
    const QPointer<QObject> alive = readReports_.get();
    const std::uint64_t generation = generation_;
    // Made before it is awaited: g++ 12 destroys a lambda's captures twice inside co_await.
    qv::WorkQueue* const freeing = &leftovers_;
    std::function<void()> job = [entry, line = std::move(line), readers = std::move(readers),
                                 freeing]() mutable {
        // Here only the entry, the line and the readers are touched; the client only once the
        // job is done, if it is still there.
        std::vector<Json> leftovers;
        tLeftovers = &leftovers;
        try {
            RPCResponseWrapper envelope = RPCResponseWrapper::deserialize(line);
            line = QString();
            entry->reqId = envelope.reqId;
            const auto reader = std::find_if(readers.begin(), readers.end(), [&](const auto& r) {
                return r.first == envelope.reqId;
            });
            if (envelope.type == RPCContentType::procedure && reader != readers.end()) {
                try {
                    entry->read = reader->second(
                        Reply{envelope.errorClass, std::move(envelope.unknownErrorClass),
                              std::move(envelope.data), envelope.lineLength});
                } catch (...) {
                    entry->readError = std::current_exception();
                }
            } else {
                entry->envelope = std::move(envelope);
            }
        } catch (...) {
            entry->lineError = std::current_exception();
        }
        tLeftovers = nullptr;
        // Freeing a tree of a million values takes a tenth of a second or more: not while the
        // call waits.
        if (!leftovers.empty())
            freeing->post([trees = std::make_shared<std::vector<Json>>(std::move(leftovers))] {
                trees->clear();
            });
    };
    qv::WorkQueue& queue = longLines_[nextLongLines_++ % longLines_.size()];
    co_await queue.run(std::move(job));
    if (!alive || generation != generation_)
        co_return;
    entry->done = true;
    takeWaitingLines();
}

void RPCClient::takeWaitingLines() {
    while (!incoming_.empty() && (!incoming_.front()->longLine || incoming_.front()->done)) {
        const std::shared_ptr<Incoming> entry = std::move(incoming_.front());
        incoming_.pop_front();
        const QString where = QStringLiteral("RPCClient line");
        if (entry->end) {
            endOfLink();
        } else if (!entry->longLine) {
            qv::guard(where, [&] { readLine(entry->line); });
        } else if (entry->lineError) {
            qv::guard(where, [&] {
                try {
                    std::rethrow_exception(entry->lineError);
                } catch (const EnvelopeReadError& e) {
                    if (channelMethod_)
                        channelMethod_->fail(e.reqId(), entry->lineError);
                    throw;
                }
            });
        } else if (entry->read) {
            if (channelMethod_)
                channelMethod_->completeRead(entry->reqId, std::move(*entry->read));
        } else if (entry->readError) {
            if (channelMethod_)
                channelMethod_->fail(entry->reqId, entry->readError);
        } else if (entry->envelope) {
            qv::guard(where, [&] { deliver(std::move(*entry->envelope)); });
        }
    }
}

void RPCClient::readLine(const QString& line) {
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
    deliver(std::move(envelope));
}

void RPCClient::deliver(RPCResponseWrapper envelope) {
    if (envelope.type == RPCContentType::event) {
        if (channelEvent_)
            channelEvent_->add(std::move(envelope.data));
        return;
    }
    if (channelMethod_)
        channelMethod_->complete(envelope.reqId,
                                 Reply{envelope.errorClass, std::move(envelope.unknownErrorClass),
                                       std::move(envelope.data), envelope.lineLength});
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
