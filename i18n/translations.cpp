/*
 * Keeps one process-wide text locale and a root accessor for each locale; t() picks the accessor
 * by the current locale at each call. Lookup by full key yields nothing for an unknown key, and
 * the English text where the locale has none of its own.
 */
#include "i18n/translations.h"

namespace {
AppLocale& currentTextLocale() {
    static AppLocale locale = AppLocale::en;
    return locale;
}
} // namespace

const Translations& t() {
    return Translations::of(currentTextLocale());
}

void qv::i18n::setCurrentTextLocale(AppLocale locale) {
    currentTextLocale() = locale;
}

const Translations& Translations::of(AppLocale locale) {
    // Indexed by the enum's number, so this order must follow AppLocale's.
    static const Translations roots[qv::i18n::kLocaleCount] = {
        Translations(AppLocale::en), Translations(AppLocale::de), Translations(AppLocale::es),
        Translations(AppLocale::fr), Translations(AppLocale::it)};
    return roots[static_cast<int>(locale)];
}

std::optional<TranslatedText> Translations::operator[](QStringView fullKey) const {
    const std::optional<int> key = qv::i18n::keyIndex(fullKey);
    if (!key)
        return std::nullopt;
    const AppLocale source = qv::i18n::ownText(locale_, *key) ? locale_ : AppLocale::en;
    return TranslatedText(source, *key);
}
