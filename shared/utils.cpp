/*
 * Classifies addresses and tokens, hashes passwords and turns JSON lists into texts. The functions
 * share no state and can be called in any order; only the list conversion throws on input of the
 * wrong kind, the classifiers answer false or unknown.
 */
#include "shared/utils.h"

#include <QCryptographicHash>

#include "config/config.h"

namespace {
// Plain decimal digits only: no sign, no blanks, no hexadecimal.
bool decimalPart(const QString& part, int* out) {
    // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot overflow.
    if (part.isEmpty() || part.size() > 9)
        return false;
    int value = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // For "172" the value goes 1, 17, 172.
        value = value * 10 + (c.unicode() - '0');
    }
    *out = value;
    return true;
}
} // namespace

bool isPrivateIp(const QString& ip) {
    if (ip.isEmpty())
        return false;
    // Empty pieces are kept by the split, so "10..0.1" still has four parts and is turned down by
    // decimalPart.
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i)
        if (!decimalPart(parts[i], &n[i]))
            return false;
    if (n[0] == 10)
        return true;
    // 172.16 to 172.31 are private; 172.32 is not.
    if (n[0] == 172)
        return n[1] >= 16 && n[1] <= 31;
    if (n[0] == 192)
        return n[1] == 168;
    return false;
}

QString hashPassword(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

TokenType checkTokenType(const QString& token) {
    if (token.startsWith(QLatin1String(Config::USER_TOKEN_PREFIX), Qt::CaseSensitive))
        return TokenType::userToken;
    if (token.startsWith(QLatin1String(Config::DEVICE_TOKEN_PREFIX), Qt::CaseSensitive))
        return TokenType::deviceToken;
    return TokenType::unknown;
}

QStringList listDynamicToListString(const Json& list) {
    if (!list.is_array())
        throw JsonTypeError("list", "list", json::typeName(list));
    return json::textForms(list);
}
