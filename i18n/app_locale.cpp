/*
 * Reads the language code from the enum's name table; script and country stay empty.
 */
#include "i18n/app_locale.h"

QString languageCode(AppLocale locale) {
    return enumQName(locale);
}

std::optional<QString> scriptCode(AppLocale) {
    return std::nullopt;
}

std::optional<QString> countryCode(AppLocale) {
    return std::nullopt;
}
