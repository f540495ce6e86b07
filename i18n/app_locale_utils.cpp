#include "i18n/app_locale_utils.h"

#include <QRegularExpression>

const AppLocaleUtils& AppLocaleUtils::instance() {
    static const AppLocaleUtils utils;
    return utils;
}

AppLocaleUtils::AppLocaleUtils() {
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
    // The whole text: a bare "$" would also accept a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([a-z]{2,3})(?:[_-]([A-Za-z]{4}))?(?:[_-]([A-Z]{2}|[0-9]{3}))?")));
    const auto m = pattern.match(raw.toString());
    if (!m.hasMatch())
        return baseLocale();
    auto group = [&m](int n) -> std::optional<QString> {
        if (m.capturedStart(n) < 0)
            return std::nullopt;
        return m.captured(n);
    };
    return match(group(1), group(2), group(3));
}

AppLocale AppLocaleUtils::findDeviceLocale(const QLocale& device) const {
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
    if (sameLanguage.size() == 1)
        return sameLanguage.front();
    if (!sameLanguage.isEmpty()) {
        for (AppLocale locale : sameLanguage) {
            if (countryCode(locale) == country)
                return locale;
        }
        return sameLanguage.front();
    }
    for (AppLocale locale : locales_) {
        if (countryCode(locale) == country)
            return locale;
    }
    return baseLocale();
}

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
