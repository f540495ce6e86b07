#include "shared/envelope.h"

#include <QUuid>

RPCRequestWrapper RPCRequestWrapper::create(RPCProcedureName procedure, Json data) {
    return RPCRequestWrapper{QUuid::createUuid().toString(QUuid::WithoutBraces),
                             RPCContentType::procedure, procedure, std::move(data)};
}

std::string RPCRequestWrapper::serialize() const {
    Json envelope = Json::object();
    envelope["reqId"] = reqId.toStdString();
    envelope["type"] = std::string(enumName(type));
    envelope["procedure"] = std::string(enumName(procedure));
    envelope["data"] = data;
    return json::dump(envelope);
}

RPCResponseWrapper RPCResponseWrapper::deserialize(const QString& line) {
    Json envelope = json::parse(line);
    RPCResponseWrapper out;
    out.reqId = json::reqText(envelope, "reqId");
    const auto type = envelope.find("type");
    const std::optional<RPCContentType> kind =
        type != envelope.end() && type->is_string()
            ? enumFromName<RPCContentType>(type->get_ref<const std::string&>())
            : std::nullopt;
    if (!kind)
        throw NoElementError("no content type named " +
                             (type != envelope.end() ? json::dump(*type) : std::string("null")));
    out.type = *kind;
    if (auto it = envelope.find("data"); it != envelope.end())
        out.data = std::move(*it);
    if (auto cls = envelope.find("errorClass"); cls != envelope.end() && !cls->is_null()) {
        if (cls->is_string())
            out.errorClass = enumFromName<RPCErrorClass>(cls->get_ref<const std::string&>());
        if (!out.errorClass)
            out.unknownErrorClass = json::textForm(*cls);
    }
    return out;
}

std::shared_ptr<const RPCResponseWrapper> RPCResponseWrapper::decodeShared(const QString& line) {
    struct Last {
        // Held, so that its text cannot be freed and another line take its place unnoticed.
        QString line;
        std::shared_ptr<const RPCResponseWrapper> value;
        std::exception_ptr error;
    };
    thread_local Last last;
    const bool same = !last.line.isNull() && line.constData() == last.line.constData() &&
                      line.size() == last.line.size();
    if (!same) {
        last = Last{line, nullptr, nullptr};
        try {
            last.value = std::make_shared<const RPCResponseWrapper>(deserialize(line));
        } catch (...) {
            last.error = std::current_exception();
        }
    }
    if (last.error)
        std::rethrow_exception(last.error);
    return last.value;
}

std::optional<QString> RPCResponseWrapper::peekReqId(const QString& line) {
    try {
        const Json envelope = json::parse(line);
        if (envelope.is_object())
            if (auto it = envelope.find("reqId"); it != envelope.end() && it->is_string())
                return toQ(it->get<std::string>());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
