#include "shared/envelope.h"

#include <QUuid>

namespace {
Json parseLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    try {
        return Json::parse(utf8.constBegin(), utf8.constEnd());
    } catch (const Json::parse_error& e) {
        // nlohmann quotes the text around the fault; the line may hold a password.
        throw JsonFormatError("envelope is not JSON (error at byte " + std::to_string(e.byte) +
                              ")");
    } catch (const Json::exception&) {
        // Not only syntax: a number too large for a double ("1e400") is refused here too.
        throw JsonFormatError("envelope is not JSON (a value out of range)");
    }
}
} // namespace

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
    Json envelope = parseLine(line);
    RPCResponseWrapper out;
    out.reqId = json::reqText(envelope, "reqId");
    const Json& type = envelope.contains("type") ? envelope.at("type") : Json();
    const std::optional<RPCContentType> kind =
        type.is_string() ? enumFromName<RPCContentType>(type.get<std::string>()) : std::nullopt;
    if (!kind)
        throw NoElementError("no content type named " + json::dump(type));
    out.type = *kind;
    if (auto it = envelope.find("data"); it != envelope.end())
        out.data = std::move(*it);
    if (!json::isAbsent(envelope, "errorClass")) {
        const Json& cls = envelope.at("errorClass");
        if (cls.is_string())
            out.errorClass = enumFromName<RPCErrorClass>(cls.get<std::string>());
        if (!out.errorClass)
            out.unknownErrorClass = json::textForm(cls);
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
        const Json envelope = parseLine(line);
        if (envelope.is_object())
            if (auto it = envelope.find("reqId"); it != envelope.end() && it->is_string())
                return toQ(it->get<std::string>());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
