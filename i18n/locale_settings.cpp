/*
 * Keeps the current locale and announces each set; only the object from instance() also switches
 * the locale that t() reads.
 */
#include "i18n/locale_settings.h"

LocaleSettings::LocaleSettings(const AppLocaleUtils& utils, QObject* parent)
    : QObject(parent), utils_(utils) {}

LocaleSettings& LocaleSettings::instance() {
    static LocaleSettings& settings = []() -> LocaleSettings& {
        static LocaleSettings s;
        s.drivesTexts_ = true;
        return s;
    }();
    return settings;
}

const Translations& LocaleSettings::translationsOf(AppLocale locale) const {
    return Translations::of(locale);
}

AppLocale LocaleSettings::setLocaleRaw(QStringView raw) {
    const AppLocale locale = utils_.parseLocaleRaw(raw);
    setLocale(locale);
    return locale;
}

void LocaleSettings::setLocale(AppLocale locale) {
    if (locale != current_) {
        // The stored locale and the text locale both change before the signal, so slots already
        // read the new texts.
        current_ = locale;
        if (drivesTexts_)
            qv::i18n::setCurrentTextLocale(locale);
        emit localeChanged(locale);
    }
    emit localeApplied(locale);
}
