#include "app/utils/ip_address.h"

#include <algorithm>
#include <string>

// The quirks below are QHostAddress's own and kept on purpose: the text is read up to its first
// NUL character; numbers are read as Qt's strtoull reads them (leading blanks, a '+', 0x and 0b
// prefixes); an IPv6 text ending in "::" is over once eight groups are read.

namespace {

constexpr std::uint64_t TOO_LARGE = ~std::uint64_t(0);

struct Number {
    std::uint64_t value = 0; // TOO_LARGE past 32 bits
    const char* end = nullptr;
};

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool hasPrefix(const char* p, char letter, int base) {
    return p[0] == '0' && (p[1] | 0x20) == letter && digitValue(p[2]) < base;
}

// Base 16, or 0: a 0x prefix gives hex, 0b binary, a leading 0 octal, anything else decimal.
std::optional<Number> readNumber(const char* p, int base) {
    while (isBlank(*p))
        ++p;
    if (*p == '+')
        ++p;
    if (base == 0)
        base = hasPrefix(p, 'x', 16) ? 16 : hasPrefix(p, 'b', 2) ? 2 : p[0] == '0' ? 8 : 10;
    if ((base == 16 && hasPrefix(p, 'x', 16)) || (base == 2 && hasPrefix(p, 'b', 2)))
        p += 2;
    if (digitValue(*p) >= base)
        return std::nullopt;
    Number n;
    for (; digitValue(*p) < base; ++p)
        if (n.value != TOO_LARGE) {
            n.value = n.value * base + digitValue(*p);
            if (n.value > 0xffffffffu)
                n.value = TOO_LARGE;
        }
    n.end = p;
    return n;
}

// a.b.c.d, a.b.c (c of 16 bits), a.b (b of 24 bits) or a (32 bits). Inside IPv6 a part may not
// start with a 0 that is not the whole part.
std::optional<std::uint32_t> readIPv4(const char* p, bool noLeadingZero) {
    std::uint32_t address = 0;
    for (int dots = 0;; ++dots) {
        if (noLeadingZero && p[0] == '0' && p[1] != '.' && p[1] != '\0')
            return std::nullopt;
        const std::optional<Number> n = readNumber(p, 0);
        if (!n)
            return std::nullopt;
        const bool last = dots == 3 || *n->end != '.';
        const int bits = last ? 32 - 8 * dots : 8;
        if (n->value >> bits != 0)
            return std::nullopt;
        address = bits == 32 ? std::uint32_t(n->value) : address << bits | std::uint32_t(n->value);
        if (last)
            return *n->end == '\0' ? std::optional(address) : std::nullopt;
        p = n->end + 1;
    }
}

void putIPv4(std::uint32_t v4, std::uint8_t* out) {
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(v4 >> (24 - 8 * i));
}

std::optional<std::array<std::uint8_t, 16>> readIPv6(const std::string& text) {
    const char* const s = text.c_str();
    const std::size_t length = text.size();
    const char* const stop = s + std::char_traits<char>::length(s);
    const auto colons = std::count(s, stop, ':');
    const auto dots = std::count(s, stop, '.');
    if (dots != 0 && dots != 3)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    if (length == 2 && colons == 2)
        return bytes;

    // How many zero groups the one "::" stands for; an IPv4 tail is two groups.
    long zeroGroups;
    if ((s[0] == ':' && s[1] == ':') ||
        (length >= 2 && s[length - 2] == ':' && s[length - 1] == ':'))
        zeroGroups = 9 - colons;
    else if (colons < 2 || colons > 7)
        return std::nullopt;
    else
        zeroGroups = 8 - colons;
    if (dots)
        --zeroGroups;

    const char* p = s;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        if (*p == ':') {
            if (zeroGroups < 1)
                return std::nullopt;
            if (pos == 0) {
                if (p[1] != ':')
                    return std::nullopt;
                ++p;
            }
            pos += 2 * std::size_t(zeroGroups);
            zeroGroups = 0;
            ++p;
            continue;
        }
        const std::optional<Number> n = readNumber(p, 16);
        if (!n || n->end > p + 4)
            return std::nullopt;
        if (*n->end == '.') {
            const std::optional<std::uint32_t> v4 = pos == 12 ? readIPv4(p, true) : std::nullopt;
            if (!v4)
                return std::nullopt;
            putIPv4(*v4, &bytes[12]);
            return bytes;
        }
        bytes[pos++] = std::uint8_t(n->value >> 8);
        bytes[pos++] = std::uint8_t(n->value);
        if (*n->end == '\0')
            break;
        if (*n->end != ':')
            return std::nullopt;
        p = n->end + 1;
    }
    return pos == bytes.size() ? std::optional(bytes) : std::nullopt;
}

std::optional<std::string> ascii(QStringView text) {
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (const QChar c : text) {
        if (c.unicode() >= 0x7f)
            return std::nullopt;
        out += char(c.unicode());
    }
    return out;
}

} // namespace

bool IpAddress::isLoopback() const {
    if (!isIPv6)
        return bytes[0] == 127;
    const auto zero = [&](int from, int to) {
        return std::all_of(bytes.begin() + from, bytes.begin() + to, [](auto b) { return !b; });
    };
    const bool one = zero(0, 15) && bytes[15] == 1;
    const bool mapped = zero(0, 10) && bytes[10] == 0xff && bytes[11] == 0xff && bytes[12] == 127;
    return one || mapped;
}

std::optional<IpAddress> parseIpAddress(const QString& text) {
    const QString simple = text.simplified();
    if (simple.isEmpty())
        return std::nullopt;
    if (simple.contains(QLatin1Char(':'))) {
        // The scope starts at the last '%' and may be any text.
        const qsizetype scope = simple.lastIndexOf(QLatin1Char('%'));
        const auto address = ascii(QStringView(simple).left(scope < 0 ? simple.size() : scope));
        if (address)
            if (const auto v6 = readIPv6(*address))
                return IpAddress{true, *v6};
    }
    const std::optional<std::string> address = ascii(simple);
    const auto v4 = address ? readIPv4(address->c_str(), false) : std::nullopt;
    if (!v4)
        return std::nullopt;
    IpAddress ip;
    putIPv4(*v4, ip.bytes.data());
    return ip;
}

bool isIpAddress(const QString& text) {
    return parseIpAddress(text).has_value();
}

bool isLoopbackAddress(const QString& text) {
    const std::optional<IpAddress> ip = parseIpAddress(text);
    return ip && ip->isLoopback();
}
