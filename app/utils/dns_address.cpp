#include "app/utils/dns_address.h"

#include <QStringList>

#include "app/utils/ipv4.h"

std::optional<QString> canonicalIPv4(const QString& text) {
    if (!isValidIPv4(text))
        return std::nullopt;
    QStringList parts = text.split(QLatin1Char('.'));
    for (QString& part : parts)
        part = QString::number(part.toInt());
    return parts.join(QLatin1Char('.'));
}
