#pragma once
// The five languages of the interface and their codes.

#include <optional>

#include <QString>

#include "shared/enum_names.h"

// The interface's languages, in the order in which they are offered everywhere; en is the base.
enum class AppLocale { en, de, es, fr, it };

template <> struct EnumNames<AppLocale> {
    static constexpr std::array<std::string_view, 5> names{"en", "de", "es", "fr", "it"};
};

QString languageCode(AppLocale locale);
// None of the five locales carries a script or a country; the matching rules still consult them.
std::optional<QString> scriptCode(AppLocale locale);
std::optional<QString> countryCode(AppLocale locale);
