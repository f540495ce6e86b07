#include "shared/masking.h"

#include <array>

namespace masking {
namespace {
constexpr std::array<std::string_view, 11> kSecretKeys{
    "password",  "mfaId",           "mfaResponse",     "token",
    "value",     "oldPasswordHash", "newPasswordHash", "hashedPassword",
    "sessionID", "ssoSessionId",    "redirectUri",
};

bool hasSecret(const Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            if (isSecretKey(it.key()) || hasSecret(it.value()))
                return true;
    } else if (value.is_array()) {
        for (const Json& item : value)
            if (hasSecret(item))
                return true;
    }
    return false;
}

void maskInPlace(Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(it.key()))
                it.value() = MASK;
            else
                maskInPlace(it.value());
        }
    } else if (value.is_array()) {
        for (Json& item : value)
            maskInPlace(item);
    }
}
} // namespace

bool isSecretKey(std::string_view key) {
    for (const auto k : kSecretKeys)
        if (k == key)
            return true;
    return false;
}

Json maskSecrets(Json value) {
    maskInPlace(value);
    return value;
}

QString maskedText(const Json& value) {
    // Replies can be megabytes: copy only when there is something to hide.
    return toQ(json::dump(hasSecret(value) ? maskSecrets(value) : value));
}

QString maskedText(const QString& jsonText) {
    const QByteArray utf8 = jsonText.toUtf8();
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        return QStringLiteral("<not JSON, %1 characters>").arg(jsonText.size());
    return maskedText(value);
}

} // namespace masking
