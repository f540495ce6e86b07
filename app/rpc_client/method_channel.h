#pragma once
// Matches replies to the calls waiting for them, by request identifier. There is no time-out:
// a call ends with its reply, or with LinkLostError when the link ends first.

#include <map>

#include <QString>

#include <qcoro/qcorotask.h>

#include "runtime/completer.h"
#include "runtime/rpc_transport.h"
#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

class MethodChannelDesktop {
public:
    explicit MethodChannelDesktop(RPCTransport& transport);
    // Calls still pending fail with LinkLostError.
    ~MethodChannelDesktop();
    MethodChannelDesktop(const MethodChannelDesktop&) = delete;
    MethodChannelDesktop& operator=(const MethodChannelDesktop&) = delete;

    // Sends one call; the result is {"data": ...} plus "errorClass" when the reply had one.
    // Fails at once with LinkLostError when there is no link to send it on.
    QCoro::Task<Json> invokeMethod(RPCProcedureName procedure, Json data);

    // Ends every pending call with this error (the link has ended).
    void failAll(std::exception_ptr error);

private:
    void handleResponse(const QString& line);

    RPCTransport& transport_;
    std::map<QString, qv::Completer<Json>> pendingCalls_;
};
