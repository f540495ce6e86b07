/*
 * Maps a raw text or a device locale to one of the supported locales. Both paths reduce their
 * input to a language and an optional script and country, then hand these to match, which tries an
 * exact match, the language, the country and at last the base locale, so there is always a result.
 * The list is filled once in the constructor, and its order settles ties.
 */
#include "i18n/app_locale_utils.h"

#include <optional>

const AppLocaleUtils& AppLocaleUtils::instance() {
    static const AppLocaleUtils utils;
    return utils;
}

AppLocaleUtils::AppLocaleUtils() {
    // Relies on the enum's values running from 0 without gaps.
    for (std::size_t i = 0; i < enumCount<AppLocale>(); ++i)
        locales_.append(static_cast<AppLocale>(i));
}

QList<QLocale> AppLocaleUtils::supportedLocales() const {
    QList<QLocale> result;
    for (AppLocale locale : locales_)
        result.append(QLocale(languageCode(locale)));
    return result;
}

AppLocale AppLocaleUtils::parseLocaleRaw(QStringView raw) const {
    // The whole text is language[{_|-}Script][{_|-}REGION]: two or three lower-case letters,
    // four letters, then two capitals or three digits. Read by hand: a regular expression here
    // would be the only one the program compiles, and its engine costs half a megabyte.
    const auto run = [raw](qsizetype from, auto accepts) {
        // Counts the whole run, not just the length wanted, so "de_CHE" gives 3 capitals and is no
        // region.
        qsizetype end = from;
        while (end < raw.size() && accepts(raw[end]))
            ++end;
        return end - from;
    };
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const auto letter = [&](QChar c) { return lower(c) || upper(c); };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const auto separator = [raw](qsizetype at) {
        return at < raw.size() && (raw[at] == u'_' || raw[at] == u'-');
    };
    const qsizetype language = run(0, lower);
    if (language < 2 || language > 3)
        return baseLocale();
    qsizetype at = language;
    std::optional<QString> script;
    std::optional<QString> country;
    // In "fr-Latn" the separator is at 2 and four letters follow, so at moves to 7, the end. In
    // "de_CH" only two follow, so at stays at 2 for the region test.
    if (separator(at) && run(at + 1, letter) == 4) {
        script = raw.mid(at + 1, 4).toString();
        at += 5;
    }
    if (separator(at)) {
        const qsizetype n = run(at + 1, upper) == 2 ? 2 : run(at + 1, digit) == 3 ? 3 : 0;
        if (n) {
            country = raw.mid(at + 1, n).toString();
            at += 1 + n;
        }
    }
    // Leftover text voids the whole: "de_CH.UTF-8" stops at 5 of 11 and gives en, not de.
    if (at != raw.size())
        return baseLocale();
    return match(raw.left(language).toString(), script, country);
}

AppLocale AppLocaleUtils::findDeviceLocale(const QLocale& device) const {
    // An empty code becomes no value, since match would take an empty text as different from an
    // absent one.
    auto code = [](QString text) -> std::optional<QString> {
        if (text.isEmpty())
            return std::nullopt;
        return text;
    };
    std::optional<QString> script;
    if (device.script() != QLocale::AnyScript)
        script = code(QLocale::scriptToCode(device.script()));
    std::optional<QString> country;
    if (device.territory() != QLocale::AnyTerritory)
        country = code(QLocale::territoryToCode(device.territory()));
    return match(code(QLocale::languageToCode(device.language())), script, country);
}

AppLocale AppLocaleUtils::match(const std::optional<QString>& language,
                                const std::optional<QString>& script,
                                const std::optional<QString>& country) const {
    for (AppLocale locale : locales_) {
        if (languageCode(locale) == language && scriptCode(locale) == script &&
            countryCode(locale) == country)
            return locale;
    }
    QList<AppLocale> sameLanguage;
    for (AppLocale locale : locales_) {
        if (languageCode(locale) == language)
            sameLanguage.append(locale);
    }
    // A single locale of the language wins whatever the script or country asked for: "de_CH" gives
    // de, though de carries no country.
    if (sameLanguage.size() == 1)
        return sameLanguage.front();
    if (!sameLanguage.isEmpty()) {
        for (AppLocale locale : sameLanguage) {
            if (countryCode(locale) == country)
                return locale;
        }
        return sameLanguage.front();
    }
    // Two absent countries compare equal, so a language outside the list that comes without a
    // country takes the first locale, en.
    for (AppLocale locale : locales_) {
        if (countryCode(locale) == country)
            return locale;
    }
    return baseLocale();
}

// The comparison is case-sensitive: "DE" comes back as "DE".
QString AppLocaleUtils::languageName(QStringView languageCode) {
    if (languageCode == u"en")
        return QStringLiteral("English");
    if (languageCode == u"de")
        return QStringLiteral("Deutsch");
    if (languageCode == u"es")
        return QStringLiteral("Espa\u00F1ol");
    if (languageCode == u"fr")
        return QStringLiteral("Fran\u00E7ais");
    if (languageCode == u"it")
        return QStringLiteral("Italiano");
    return languageCode.toString();
}
