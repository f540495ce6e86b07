#pragma once
// Matches replies to the calls waiting for them, by request identifier. There is no time-out:
// a call ends with its reply, or with LinkLostError when the link ends first.

#include <map>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "runtime/completer.h"
#include "runtime/rpc_transport.h"
#include "shared/envelope.h"
#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

class MethodChannelDesktop {
public:
    // A reply as its envelope brought it; the data is moved through to the caller, never copied.
    struct Reply {
        std::optional<RPCErrorClass> errorClass;
        // An error class we do not know, by its text form.
        std::optional<QString> unknownErrorClass;
        // As received, null when absent.
        Json data;
    };

    // Sends on the transport; the lines coming back are handed in by the client.
    explicit MethodChannelDesktop(RPCTransport& transport);
    // Calls still pending fail with LinkLostError.
    ~MethodChannelDesktop();
    MethodChannelDesktop(const MethodChannelDesktop&) = delete;
    MethodChannelDesktop& operator=(const MethodChannelDesktop&) = delete;

    // Sends one call and waits for its reply. Fails at once with LinkLostError when there is no
    // link to send it on.
    QCoro::Task<Reply> invokeMethod(RPCProcedureName procedure, Json data);

    // Ends the call waiting under reqId with its reply; a reply nobody waits for is logged and
    // dropped.
    void complete(const QString& reqId, Reply reply);
    // Ends the call waiting under reqId, if any, with this error.
    void fail(const QString& reqId, std::exception_ptr error);
    // Ends every pending call with this error (the link has ended).
    void failAll(std::exception_ptr error);

private:
    RPCTransport& transport_;
    std::map<QString, qv::Completer<Reply>> pendingCalls_;
};
