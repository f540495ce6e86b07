#include "shared/masking.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace masking {
namespace {
constexpr std::array<std::string_view, 11> kSecretKeys{
    "password",  "mfaId",           "mfaResponse",     "token",
    "value",     "oldPasswordHash", "newPasswordHash", "hashedPassword",
    "sessionID", "ssoSessionId",    "redirectUri",
};

// A string as json::dump writes it. Most text needs no escaping, and a reply can carry megabytes
// of it: the plain ASCII head is copied as it is, only the rest goes through the serializer.
bool needsEscape(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u >= 0x80 || c == '"' || c == '\\';
}

// The first character json::dump would not copy as it is: control, non-ASCII, quote, backslash.
// Eight bytes at a time, since a reply can carry megabytes of plain text.
std::size_t firstToEscape(std::string_view text) {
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
    return static_cast<std::size_t>(
        std::find_if(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(), needsEscape) -
        text.begin());
}

// The start of a string that can still reach a cut text's head: each byte writes a third of a
// UTF-16 unit at least, and cutting inside a character spoils only what its last three bytes write.
std::string_view reachingHead(const CutText& out, std::string_view text) {
    return text.substr(0, 3 * static_cast<std::size_t>(out.room()) + 4);
}

template <class Out> void appendString(Out& out, std::string_view text) {
    if constexpr (std::is_same_v<Out, CutText>)
        text = reachingHead(out, text);
    const std::size_t special = firstToEscape(text);
    out += '"';
    out.append(text.data(), special);
    if (special != text.size()) {
        // The head is whole characters, so escaping the tail alone gives the same text.
        const std::string tail = json::dump(Json(std::string(text.substr(special))));
        out.append(tail.data() + 1, tail.size() - 2);
    }
    out += '"';
}

// What json::dump writes for a number or a literal; whole numbers and literals without it, since
// its serializer reads the locale for each one and a reply can hold a million of them.
template <class Out> void appendScalar(Out& out, const Json& value) {
    char digits[24];
    std::to_chars_result written{};
    switch (value.type()) {
    case Json::value_t::null:
        out.append("null", 4);
        return;
    case Json::value_t::boolean:
        if (value.get<bool>())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case Json::value_t::number_integer:
        written = std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
        break;
    case Json::value_t::number_unsigned:
        written = std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>());
        break;
    default: {
        const std::string text = json::dump(value);
        out.append(text.data(), text.size());
        return;
    }
    }
    out.append(digits, static_cast<std::size_t>(written.ptr - digits));
}

// The compact text of the value with every secret masked on the way, so nothing is copied.
template <class Out> void appendCompact(Out& out, const Json& value) {
    if constexpr (std::is_same_v<Out, CutText>) {
        if (out.headFull())
            return;
    }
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
        const auto& items = value.get_ref<const Json::array_t&>();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0)
                out += ',';
            if constexpr (std::is_same_v<Out, CutText>) {
                if (out.headFull())
                    break;
            }
            appendCompact(out, items[i]);
        }
        out += ']';
    } else if (value.is_string()) {
        appendString(out, value.get_ref<const std::string&>());
    } else {
        appendScalar(out, value);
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
    // Most keys are told apart by their length alone.
    constexpr std::uint32_t lengths = [] {
        std::uint32_t mask = 0;
        for (const auto k : kSecretKeys)
            mask |= 1u << k.size();
        return mask;
    }();
    if (key.size() >= 32 || !(lengths & (1u << key.size())))
        return false;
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

void appendMaskedText(CutText& out, const Json& value) {
    appendCompact(out, value);
}

CutText& CutText::append(const char* data, std::size_t size) {
    for (std::size_t i = 0; i < size && !full_; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if ((b & 0xC0) != 0x80) {
            // A character starts: it goes in whole or not at all.
            const qsizetype width = b >= 0xF0 ? 2 : 1;
            if (headUnits_ + width > limit_) {
                full_ = true;
                break;
            }
            headUnits_ += width;
        }
        head_ += data[i];
    }
    return *this;
}

QString CutText::text(qsizetype wholeLength) const {
    const QString head = QString::fromUtf8(head_.data(), static_cast<qsizetype>(head_.size()));
    if (!full_)
        return head;
    return head + QStringLiteral(" … (%1 characters)").arg(wholeLength);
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
