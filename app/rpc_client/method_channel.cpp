#include "app/rpc_client/method_channel.h"

#include "runtime/logger.h"
#include "shared/link_lost_error.h"

MethodChannelDesktop::MethodChannelDesktop(RPCTransport& transport) : transport_(transport) {}

MethodChannelDesktop::~MethodChannelDesktop() {
    failAll(std::make_exception_ptr(LinkLostError()));
}

QCoro::Task<MethodChannelDesktop::Reply>
MethodChannelDesktop::invokeMethod(RPCProcedureName procedure, Json data) {
    const RPCRequestWrapper request = RPCRequestWrapper::create(procedure, std::move(data));
    qv::Completer<Reply> reply;
    // Entered before sending: the reply may come back before send() returns to us.
    pendingCalls_.emplace(request.reqId, reply);
    if (!transport_.send(toQ(request.serialize()))) {
        pendingCalls_.erase(request.reqId);
        throw LinkLostError();
    }
    // The channel may be gone when this resumes; only locals are used from here on.
    Reply result = co_await reply.wait();
    co_return result;
}

void MethodChannelDesktop::complete(const QString& reqId, Reply reply) {
    auto it = pendingCalls_.find(reqId);
    if (it == pendingCalls_.end()) {
        logger().error(QStringLiteral("MethodChannelDesktop: Cannot find completer for reqId ") +
                       reqId + QStringLiteral(", ignoring"));
        return;
    }
    auto call = it->second;
    pendingCalls_.erase(it);
    call.complete(std::move(reply));
}

void MethodChannelDesktop::fail(const QString& reqId, std::exception_ptr error) {
    auto it = pendingCalls_.find(reqId);
    if (it == pendingCalls_.end())
        return;
    auto call = it->second;
    pendingCalls_.erase(it);
    call.fail(std::move(error));
}

void MethodChannelDesktop::failAll(std::exception_ptr error) {
    auto calls = std::move(pendingCalls_);
    pendingCalls_.clear();
    for (auto& [id, call] : calls)
        call.fail(error);
}
