#include "shared/masking.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace masking {
namespace {
constexpr std::array<std::string_view, 11> kSecretKeys{
    "password",  "mfaId",           "mfaResponse",     "token",
    "value",     "oldPasswordHash", "newPasswordHash", "hashedPassword",
    "sessionID", "ssoSessionId",    "redirectUri",
};

// The compact text of the value with every secret masked on the way, so nothing is copied.
void appendCompact(std::string& out, const Json& value);

// A string as json::dump writes it. Most text needs no escaping, and a reply can carry megabytes
// of it: the plain ASCII head is copied as it is, only the rest goes through the serializer.
bool needsEscape(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u >= 0x80 || c == '"' || c == '\\';
}

// The first character json::dump would not copy as it is: control, non-ASCII, quote, backslash.
// Eight bytes at a time, since a reply can carry megabytes of plain text.
std::string::const_iterator firstToEscape(const std::string& text) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, text.data() + i, 8);
        // High bit set, below 0x20 (only meaningful without the high bit), '"' or '\\'.
        const std::uint64_t odd = (v & highs) | ((v - 0x20 * ones) & ~v & highs) |
                                  hasZero(v ^ ('"' * ones)) | hasZero(v ^ ('\\' * ones));
        if (odd)
            break;
    }
    return std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), needsEscape);
}

void appendString(std::string& out, const std::string& text) {
    const auto special = firstToEscape(text);
    out += '"';
    out.append(text.begin(), special);
    if (special != text.end()) {
        // The head is whole characters, so escaping the tail alone gives the same text.
        const std::string tail = json::dump(Json(std::string(special, text.end())));
        out.append(tail.begin() + 1, tail.end() - 1);
    }
    out += '"';
}

void appendCompact(std::string& out, const Json& value) {
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!std::exchange(first, false))
                out += ',';
            appendString(out, it.key());
            out += ':';
            if (isSecretKey(it.key()))
                appendString(out, MASK);
            else
                appendCompact(out, it.value());
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!std::exchange(first, false))
                out += ',';
            appendCompact(out, item);
        }
        out += ']';
    } else if (value.is_string()) {
        appendString(out, value.get_ref<const std::string&>());
    } else {
        out += json::dump(value);
    }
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

void appendMaskedText(std::string& out, const Json& value) {
    appendCompact(out, value);
}

QString maskedText(const Json& value) {
    std::string out;
    appendMaskedText(out, value);
    return toQ(out);
}

QString shortText(const Json& value, qsizetype limit) {
    QString text = value.is_string() ? toQ(value.get_ref<const std::string&>()) : maskedText(value);
    if (text.size() > limit)
        text.truncate(text[limit - 1].isHighSurrogate() ? limit - 1 : limit);
    return text;
}

QString maskedText(const QString& jsonText) {
    try {
        return maskedText(json::parse(jsonText));
    } catch (const JsonFormatError&) {
        return QStringLiteral("<not JSON, %1 characters>").arg(jsonText.size());
    }
}

} // namespace masking
