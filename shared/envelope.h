#pragma once
// One JSON object per line: the request we send and the reply or event the service sends.

#include <optional>
#include <string>

#include <QString>

#include "shared/enum_names.h"
#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

enum class RPCContentType { procedure, event };

template <> struct EnumNames<RPCContentType> {
    static constexpr std::array<std::string_view, 2> names{"procedure", "event"};
};

enum class RPCErrorClass { platform, sdk, generic };

template <> struct EnumNames<RPCErrorClass> {
    static constexpr std::array<std::string_view, 3> names{"platform", "sdk", "generic"};
};

// A line that names its call by a text "reqId" but cannot be read further (an unknown "type"): the
// call it names can be ended with this error instead of waiting for ever.
class EnvelopeReadError : public NoElementError {
public:
    EnvelopeReadError(const std::string& what, QString reqId)
        : NoElementError(what), reqId_(std::move(reqId)) {}
    const QString& reqId() const { return reqId_; }

private:
    QString reqId_;
};

struct RPCRequestWrapper {
    QString reqId;
    RPCContentType type = RPCContentType::procedure;
    RPCProcedureName procedure;
    Json data;

    // A request under a fresh random identifier (UUID v4, lower case, 36 characters).
    static RPCRequestWrapper create(RPCProcedureName procedure, Json data);
    // Compact JSON with exactly reqId, type, procedure, data, in this order.
    std::string serialize() const&;
    // The same, taking the data instead of copying it (it can be a list of megabytes).
    std::string serialize() &&;
};

struct RPCResponseWrapper {
    QString reqId;
    RPCContentType type = RPCContentType::procedure;
    // As received, null when absent.
    Json data;
    std::optional<RPCErrorClass> errorClass;
    // An error class the client does not know, by its text form; its call fails with a service
    // error rather than waiting for ever.
    std::optional<QString> unknownErrorClass;
    // The length of the line it was read from, in UTF-16 units (for the debug line).
    qsizetype lineLength = 0;

    // Fails at the first problem: not JSON (JsonFormatError), "reqId" not text (JsonTypeError),
    // "type" not a content type (EnvelopeReadError, a NoElementError with the reqId). Error
    // texts never quote the line, which may carry secrets.
    static RPCResponseWrapper deserialize(const QString& line);
};
