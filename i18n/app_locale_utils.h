#pragma once
// The supported locales, their names and the matching of the system locale.

#include <optional>

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

#include "i18n/app_locale.h"

class AppLocaleUtils {
public:
    static const AppLocaleUtils& instance();

    AppLocale baseLocale() const { return AppLocale::en; }
    // en, de, es, fr, it.
    const QList<AppLocale>& locales() const { return locales_; }

    // The toolkit locales of the five, built from the language code alone.
    QList<QLocale> supportedLocales() const;

    // The locale a raw text such as "de", "de_CH" or "fr-Latn" names; en for anything else.
    AppLocale parseLocaleRaw(QStringView raw) const;

    // The locale matching the device's (callers pass QLocale::system()); en when none does.
    AppLocale findDeviceLocale(const QLocale& device) const;

    // The search shared by both: an exact match, then by language, then by country.
    AppLocale match(const std::optional<QString>& language, const std::optional<QString>& script,
                    const std::optional<QString>& country) const;

    // A language's own name ("Deutsch"); the code itself when it has none.
    static QString languageName(QStringView languageCode);

private:
    AppLocaleUtils();
    QList<AppLocale> locales_;
};
