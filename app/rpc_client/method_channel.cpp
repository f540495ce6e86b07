/*
 * Keeps a table of pending calls by request id and resumes each waiting coroutine when its reply
 * or an error comes in. A call is entered with its reader, then waits on its completer. Whatever
 * ends it first takes the entry out of the table, so one call cannot be ended twice. Replies come
 * either raw, to be run through the reader here, or already read.
 */
#include "app/rpc_client/method_channel.h"

#include "runtime/logger.h"
#include "shared/link_lost_error.h"

MethodChannel::MethodChannel(RPCTransport& transport) : transport_(transport) {}

MethodChannel::~MethodChannel() {
    failAll(std::make_exception_ptr(LinkLostError()));
}

QCoro::Task<std::any> MethodChannel::invokeMethod(QString reqId, QString line, Reader reader) {
    qv::Completer<std::any> reply;
    // Entered before sending: the reply may come back before send() returns to us.
    pendingCalls_.emplace(reqId, Pending{reply, std::move(reader)});
    if (!transport_.send(line)) {
        // Taken out again, since nobody will wait on this completer.
        pendingCalls_.erase(reqId);
        throw LinkLostError();
    }
    // The channel may be gone when this resumes; only locals are used from here on.
    std::any result = co_await reply.wait();
    co_return result;
}

// QCoro tasks start at once, so the call is already registered when the caller gets the task back,
// before it awaits it.
QCoro::Task<std::any> MethodChannel::awaitReply(QString reqId, Reader reader) {
    qv::Completer<std::any> reply;
    pendingCalls_.emplace(std::move(reqId), Pending{reply, std::move(reader)});
    std::any result = co_await reply.wait();
    co_return result;
}

std::vector<std::pair<QString, MethodChannel::Reader>> MethodChannel::readers() const {
    std::vector<std::pair<QString, Reader>> out;
    out.reserve(pendingCalls_.size());
    for (const auto& [id, call] : pendingCalls_)
        out.emplace_back(id, call.reader);
    return out;
}

std::optional<MethodChannel::Pending> MethodChannel::take(const QString& reqId) {
    auto it = pendingCalls_.find(reqId);
    if (it == pendingCalls_.end())
        return std::nullopt;
    // Out of the table before any completer fires, so a caller that resumes and makes new calls
    // cannot disturb this entry.
    Pending call = std::move(it->second);
    pendingCalls_.erase(it);
    return call;
}

void MethodChannel::complete(const QString& reqId, Reply reply) {
    std::optional<Pending> call = take(reqId);
    if (!call) {
        logger().error(QStringLiteral("MethodChannelDesktop: Cannot find completer for reqId ") +
                       reqId + QStringLiteral(", ignoring"));
        return;
    }
    std::any read;
    try {
        read = call->reader(std::move(reply));
    } catch (...) {
        // What the reader throws goes to the waiting call, not to whoever handed in the reply.
        call->done.fail(std::current_exception());
        return;
    }
    call->done.complete(std::move(read));
}

void MethodChannel::completeRead(const QString& reqId, std::any read) {
    std::optional<Pending> call = take(reqId);
    if (!call) {
        logger().error(QStringLiteral("MethodChannelDesktop: Cannot find completer for reqId ") +
                       reqId + QStringLiteral(", ignoring"));
        return;
    }
    call->done.complete(std::move(read));
}

void MethodChannel::fail(const QString& reqId, std::exception_ptr error) {
    if (std::optional<Pending> call = take(reqId))
        call->done.fail(std::move(error));
}

void MethodChannel::failAll(std::exception_ptr error) {
    // Moved to a local first: a call entered while these fail joins the emptied table and is not
    // failed with them.
    auto calls = std::move(pendingCalls_);
    pendingCalls_.clear();
    for (auto& [id, call] : calls)
        call.done.fail(error);
}
