/*
 * Looks up interface texts in constant tables by locale and key index. A text is either taken
 * whole or put together from its segments, and a locale without its own entry falls back to
 * English, except in ownText, which reports the gap. Key indices must lie between 0 and keyCount()
 * - 1.
 */
#include "i18n/text_table.h"

#include <algorithm>

namespace qv::i18n {
namespace {

// Wraps the table's characters without copying them; they stay valid because the tables last as
// long as the program.
QString raw(const data::TextSpan& span) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(span.chars), span.length);
}

QStringView view(const data::TextSpan& span) {
    return QStringView(span.chars, span.length);
}

const data::Entry& entryOf(AppLocale locale, int key) {
    // With 100 keys, key 7 of de (locale 1) is entry 107; the fallback is entry 7, because en is
    // locale 0.
    const data::Entry& own = data::kEntries[static_cast<int>(locale) * data::kKeyCount + key];
    if (own.text.chars != nullptr)
        return own;
    return data::kEntries[key];
}

} // namespace

QString plainText(AppLocale locale, int key) {
    return raw(entryOf(locale, key).text);
}

QString fillText(AppLocale locale, int key, std::span<const QString> values) {
    const data::Entry& entry = entryOf(locale, key);
    const QString* given = values.data();
    const int count = static_cast<int>(values.size());
    // Measures first, so that one allocation holds the result. A slot past the given values counts
    // as 0 here and adds nothing below.
    qsizetype length = 0;
    for (int i = 0; i < entry.segmentCount; ++i) {
        const data::Segment& s = data::kSegments[entry.firstSegment + i];
        length += s.slot < 0 ? s.text.length : (s.slot < count ? given[s.slot].size() : 0);
    }
    QString result;
    result.reserve(length);
    for (int i = 0; i < entry.segmentCount; ++i) {
        const data::Segment& s = data::kSegments[entry.firstSegment + i];
        if (s.slot < 0)
            result.append(view(s.text));
        else if (s.slot < count)
            result.append(given[s.slot]);
    }
    return result;
}

int keyCount() {
    return data::kKeyCount;
}

QString fullKey(int key) {
    return raw(data::kKeys[key].fullKey);
}

std::optional<int> keyIndex(QStringView fullKey) {
    const int* begin = data::kSortedKeys;
    const int* end = data::kSortedKeys + data::kKeyCount;
    // The binary search needs kSortedKeys in this same case-sensitive order.
    const int* it = std::lower_bound(begin, end, fullKey, [](int key, QStringView wanted) {
        return view(data::kKeys[key].fullKey).compare(wanted, Qt::CaseSensitive) < 0;
    });
    // The search stops at the first key not below the wanted one, which may be a different key.
    if (it == end || view(data::kKeys[*it].fullKey) != fullKey)
        return std::nullopt;
    return *it;
}

QStringList parameterNames(int key) {
    const data::KeyInfo& info = data::kKeys[key];
    QStringList names;
    for (int i = 0; i < info.parameterCount; ++i)
        names.append(raw(data::kParameterNames[info.firstParameter + i]));
    return names;
}

std::optional<QString> ownText(AppLocale locale, int key) {
    const data::Entry& own = data::kEntries[static_cast<int>(locale) * data::kKeyCount + key];
    if (own.text.chars == nullptr)
        return std::nullopt;
    return raw(own.text);
}

} // namespace qv::i18n
