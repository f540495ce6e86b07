#pragma once
// Small helpers shared across the program.

#include <QString>
#include <QStringList>

#include "shared/enum_names.h"
#include "shared/json.h"

enum class TokenType { userToken, deviceToken, unknown };

template <> struct EnumNames<TokenType> {
    static constexpr std::array<std::string_view, 3> names{"userToken", "deviceToken", "unknown"};
};

// The token condition handled by the token-validity holder.
enum class TokenStatus { isTokenValid };

template <> struct EnumNames<TokenStatus> {
    static constexpr std::array<std::string_view, 1> names{"isTokenValid"};
};

// A dotted IPv4 text of exactly four decimal parts in 10/8, 172.16/12 or 192.168/16. Only the
// first two parts are examined.
bool isPrivateIp(const QString& ip);

// SHA-256 of the UTF-8 bytes, 64 lower-case hexadecimal digits.
QString hashPassword(const QString& password);

// By the token's exact, case-sensitive prefix.
TokenType checkTokenType(const QString& token);

// The text form of each element, in order.
QStringList listDynamicToListString(const Json& list);
