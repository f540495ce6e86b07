#pragma once
// The runtime behind the generated accessors, and a view of the table for its tests.

#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include <QString>
#include <QStringList>
#include <QStringView>

#include "i18n/app_locale.h"

namespace qv::i18n {

inline constexpr int kLocaleCount = static_cast<int>(enumCount<AppLocale>());

// A field of a parameter record that the caller must fill: it has no default.
template <class T> struct Required {
    Required(T v) : value(std::move(v)) {}
    T value;
};

namespace data {
struct TextSpan {
    const char16_t* chars; // null: the locale lacks the key
    int length;
};
struct KeyInfo {
    TextSpan fullKey;
    int firstParameter; // into kParameterNames, the key's parameters in English order
    int parameterCount;
};
// A piece of a template: a literal, or the value of parameter `slot` when slot >= 0.
struct Segment {
    TextSpan text;
    int slot;
};
struct Entry {
    TextSpan text;
    int firstSegment;
    int segmentCount;
};

extern const int kKeyCount;
extern const TextSpan kParameterNames[];
extern const KeyInfo kKeys[];
extern const Segment kSegments[];
extern const Entry kEntries[];  // locale-major: kEntries[locale * kKeyCount + key]
extern const int kSortedKeys[]; // key indices by full key, for the lookup
} // namespace data

// The locale's own text of a key, or the English one.
QString plainText(AppLocale locale, int key);
// The template filled in one pass; values come in English parameter order and are inserted as
// they are, never scanned for parameters themselves.
QString fillText(AppLocale locale, int key, std::span<const QString> values);
inline QString fillText(AppLocale locale, int key, std::initializer_list<QString> values) {
    return fillText(locale, key, std::span<const QString>(values.begin(), values.size()));
}

int keyCount();
QString fullKey(int key);
std::optional<int> keyIndex(QStringView fullKey);
QStringList parameterNames(int key);
// The locale's own text (a template unfilled); nothing where the locale falls back to English.
std::optional<QString> ownText(AppLocale locale, int key);

} // namespace qv::i18n
