#include "app/rpc_client/method_channel.h"

#include "runtime/logger.h"
#include "shared/envelope.h"
#include "shared/link_lost_error.h"

MethodChannelDesktop::MethodChannelDesktop(RPCTransport& transport) : transport_(transport) {
    transport_.onReceive([this](const QString& line) { handleResponse(line); });
}

MethodChannelDesktop::~MethodChannelDesktop() {
    failAll(std::make_exception_ptr(LinkLostError()));
}

QCoro::Task<Json> MethodChannelDesktop::invokeMethod(RPCProcedureName procedure, Json data) {
    const RPCRequestWrapper request = RPCRequestWrapper::create(procedure, std::move(data));
    qv::Completer<Json> reply;
    // Entered before sending: the reply may come back before send() returns to us.
    pendingCalls_.emplace(request.reqId, reply);
    if (!transport_.send(toQ(request.serialize()))) {
        pendingCalls_.erase(request.reqId);
        throw LinkLostError();
    }
    // The channel may be gone when this resumes; only locals are used from here on.
    Json result = co_await reply.wait();
    co_return result;
}

void MethodChannelDesktop::failAll(std::exception_ptr error) {
    auto calls = std::move(pendingCalls_);
    pendingCalls_.clear();
    for (auto& [id, call] : calls)
        call.fail(error);
}

void MethodChannelDesktop::handleResponse(const QString& line) {
    std::shared_ptr<const RPCResponseWrapper> response;
    try {
        response = RPCResponseWrapper::decodeShared(line);
    } catch (...) {
        // A reply that names its call but cannot be read ends that call with the reading error,
        // instead of leaving it waiting for ever.
        if (const auto id = RPCResponseWrapper::peekReqId(line)) {
            if (auto it = pendingCalls_.find(*id); it != pendingCalls_.end()) {
                auto call = it->second;
                pendingCalls_.erase(it);
                call.fail(std::current_exception());
            }
        }
        throw;
    }
    if (response->type == RPCContentType::event)
        return;
    auto it = pendingCalls_.find(response->reqId);
    if (it == pendingCalls_.end()) {
        logger().error(QStringLiteral("MethodChannelDesktop: Cannot find completer for reqId ") +
                       response->reqId + QStringLiteral(", ignoring"));
        return;
    }
    auto call = it->second;
    pendingCalls_.erase(it);
    Json result = Json::object();
    result["data"] = response->data;
    if (response->errorClass)
        result["errorClass"] = std::string(enumName(*response->errorClass));
    else if (response->unknownErrorClass)
        result["errorClass"] = response->unknownErrorClass->toStdString();
    call.complete(std::move(result));
}
