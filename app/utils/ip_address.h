#pragma once
// IP address literals read exactly as QHostAddress reads them from a string, without QtNetwork:
// stored rules and the service may hold any form it took, so the same forms are taken here.
// That is, after simplified(): IPv6 with an optional "%scope" (any text), an IPv4 tail allowed;
// else IPv4 in the liberal inet_aton forms ("127.1", "0x7f.1", "017.0.0.1", "2130706433").

#include <array>
#include <cstdint>
#include <optional>

#include <QString>

struct IpAddress {
    bool isIPv6 = false;
    // IPv4 in the first four, IPv6 all sixteen; network order.
    std::array<std::uint8_t, 16> bytes{};

    // 127.0.0.0/8, ::1 and the IPv4-mapped ::ffff:127.0.0.0/104.
    bool isLoopback() const;
};

std::optional<IpAddress> parseIpAddress(const QString& text);
bool isIpAddress(const QString& text);
bool isLoopbackAddress(const QString& text);
