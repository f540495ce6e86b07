/*
 * Splits the text at its dots and checks each part digit by digit, so signs and blanks are
 * refused.
 */
#include "app/utils/ipv4.h"

#include <QStringList>

bool isValidIPv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // "1..2.3" fails on its empty part; three digits at most keep value within 999.
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
    }
    return true;
}
