#pragma once
// Matches replies to the calls waiting for them, by request identifier. There is no time-out:
// a call ends with its reply, or with LinkLostError when the link ends first.

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "runtime/completer.h"
#include "runtime/rpc_transport.h"
#include "shared/envelope.h"
#include "shared/json.h"

class MethodChannel {
public:
    // A reply as its envelope brought it; the data is moved through to the caller, never copied.
    struct Reply {
        std::optional<RPCErrorClass> errorClass;
        // An error class we do not know, by its text form.
        std::optional<QString> unknownErrorClass;
        // As received, null when absent.
        Json data;
        // The length of its line, in UTF-16 units.
        qsizetype lineLength = 0;
    };
    // What a call makes of its reply, handed to the waiting call. A long reply is read off the
    // main loop, so a reader uses nothing but its argument and what it holds itself; what it
    // throws fails the call.
    using Reader = std::function<std::any(Reply)>;

    // Sends on the transport; the lines coming back are handed in by the client.
    explicit MethodChannel(RPCTransport& transport);
    // Calls still pending fail with LinkLostError.
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    // Sends one call's line and waits for what its reader makes of the reply. Fails at once with
    // LinkLostError when there is no link to send it on.
    QCoro::Task<std::any> invokeMethod(QString reqId, QString line, Reader reader);
    // Waits for the reply to a call whose line the caller sends itself, later; when it cannot,
    // it ends the call with fail().
    QCoro::Task<std::any> awaitReply(QString reqId, Reader reader);

    // The readers of the calls waiting now, by request identifier.
    std::vector<std::pair<QString, Reader>> readers() const;

    // Ends the call waiting under reqId with what its reader makes of the reply; a reply nobody
    // waits for is logged and dropped.
    void complete(const QString& reqId, Reply reply);
    // The same with a reply its reader has already read.
    void completeRead(const QString& reqId, std::any read);
    // Ends the call waiting under reqId, if any, with this error.
    void fail(const QString& reqId, std::exception_ptr error);
    // Ends every pending call with this error (the link has ended).
    void failAll(std::exception_ptr error);

private:
    struct Pending {
        qv::Completer<std::any> done;
        Reader reader;
    };
    // The call waiting under reqId, taken out of the pending calls; none when nobody waits.
    std::optional<Pending> take(const QString& reqId);

    RPCTransport& transport_;
    std::map<QString, Pending> pendingCalls_;
};
