/*
 * Turns an outgoing request into one line of JSON and reads an incoming line back into a response.
 * A request gets its identifier in create, and serialize can consume it; deserialize reads the
 * identifier before the type, so that a bad type can still be reported against its call.
 */
#include "shared/envelope.h"

#include <QUuid>

#include "shared/masking.h"

RPCRequestWrapper RPCRequestWrapper::create(RPCProcedureName procedure, Json data) {
    return RPCRequestWrapper{QUuid::createUuid().toString(QUuid::WithoutBraces),
                             RPCContentType::procedure, procedure, std::move(data)};
}

std::string RPCRequestWrapper::serialize() const& {
    // The copy is a temporary, so this picks the overload below, which empties the copy's data and
    // leaves this request usable.
    return RPCRequestWrapper(*this).serialize();
}

std::string RPCRequestWrapper::serialize() && {
    Json envelope = Json::object();
    envelope["reqId"] = reqId.toStdString();
    envelope["type"] = std::string(enumName(type));
    envelope["procedure"] = std::string(enumName(procedure));
    envelope["data"] = std::move(data);
    return json::dump(envelope);
}

RPCResponseWrapper RPCResponseWrapper::deserialize(const QString& line) {
    Json envelope = json::parse(line);
    RPCResponseWrapper out;
    out.lineLength = line.size();
    out.reqId = json::reqText(envelope, "reqId");
    const auto type = envelope.find("type");
    const std::optional<RPCContentType> kind =
        type != envelope.end() && type->is_string()
            ? enumFromName<RPCContentType>(type->get_ref<const std::string&>())
            : std::nullopt;
    // A missing, non-text or unknown type ends here: with "type": 5 the message says "integer".
    if (!kind)
        // Only the JSON type: the value itself may carry anything.
        throw EnvelopeReadError("no content type named by this " +
                                    (type != envelope.end() ? json::typeName(*type) : "nothing"),
                                out.reqId);
    out.type = *kind;
    if (auto it = envelope.find("data"); it != envelope.end())
        out.data = std::move(*it);
    // Null counts as absent. A class that is not text, or not a known name, leaves errorClass
    // empty and fills unknownErrorClass, so at most one is set.
    if (auto cls = envelope.find("errorClass"); cls != envelope.end() && !cls->is_null()) {
        if (cls->is_string())
            out.errorClass = enumFromName<RPCErrorClass>(cls->get_ref<const std::string&>());
        if (!out.errorClass)
            out.unknownErrorClass = masking::shortText(*cls);
    }
    return out;
}
