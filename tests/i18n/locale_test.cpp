// Choosing a locale from a raw text and from the device's locale.

#include <gtest/gtest.h>

#include <QLocale>

#include "i18n/app_locale_utils.h"
#include "i18n_test_util.h"

using qvtest::u8;

// The rows pin down the accepted form: a language of two small letters, then optionally a script
// of four letters in either case, then optionally a region of two capitals or three digits, each
// led by "-" or "_". Only the language decides the result, so "de_CH" and "de_Latn-419" both give
// German. Whatever fails the form gives English, even when it begins with a known language, as
// "de_de" does.
TEST(AppLocaleUtils, RawTextsSelectTheirLocale) {
    const struct {
        const char16_t* raw;
        AppLocale expected;
    } cases[] = {
        {u"de", AppLocale::de},
        {u"de_CH", AppLocale::de},
        {u"de-AT", AppLocale::de},
        {u"fr-Latn", AppLocale::fr},
        {u"fr_Latn_FR", AppLocale::fr},
        {u"es-419", AppLocale::es},
        {u"de_Latn-419", AppLocale::de},
        {u"de-latn", AppLocale::de},
        {u"it", AppLocale::it},
        {u"en", AppLocale::en},
        {u"es", AppLocale::es},
        // Not matching the form, or naming a language the interface does not speak.
        {u"DE", AppLocale::en},
        {u"German", AppLocale::en},
        {u"", AppLocale::en},
        {u"pt", AppLocale::en},
        {u"pt_BR", AppLocale::en},
        {u"en_US_x", AppLocale::en},
        {u"de_de", AppLocale::en},
        {u" de", AppLocale::en},
        {u"de\n", AppLocale::en},
        {u"deu", AppLocale::en},
        {u"zh-Hant-TW", AppLocale::en},
        {u"xx", AppLocale::en},
        // A part of the wrong length, a separator with nothing after it, two in a row.
        {u"de_ABCDE", AppLocale::en},
        {u"de_DEU", AppLocale::en},
        {u"de_41", AppLocale::en},
        {u"de_4190", AppLocale::en},
        {u"de_CH1", AppLocale::en},
        {u"de-", AppLocale::en},
        {u"de_Latn_", AppLocale::en},
        {u"de__DE", AppLocale::en},
        {u"d", AppLocale::en},
    };
    const auto& utils = AppLocaleUtils::instance();
    for (const auto& c : cases) {
        // All rows fail at this one line, so the raw text goes into the message to tell them
        // apart.
        EXPECT_EQ(utils.parseLocaleRaw(QStringView(c.raw)), c.expected)
            << u8(QString::fromUtf16(c.raw));
    }
}

// Region and script play no part here: fr_CA gives French although only the language matches. A
// language outside the five, and the C locale, give English.
TEST(AppLocaleUtils, DeviceLocaleMatchesByLanguage) {
    // The device locales are built by name, so the result does not depend on the machine running
    // the test.
    const struct {
        QLocale device;
        AppLocale expected;
    } cases[] = {
        {QLocale(QStringLiteral("de_DE")), AppLocale::de},
        {QLocale(QStringLiteral("de_CH")), AppLocale::de},
        {QLocale(QStringLiteral("fr_CA")), AppLocale::fr},
        {QLocale(QStringLiteral("es_419")), AppLocale::es},
        {QLocale(QStringLiteral("it_IT")), AppLocale::it},
        {QLocale(QStringLiteral("en_GB")), AppLocale::en},
        {QLocale(QStringLiteral("pt_BR")), AppLocale::en},
        {QLocale(QStringLiteral("sr_Latn_RS")), AppLocale::en},
        {QLocale::c(), AppLocale::en},
    };
    const auto& utils = AppLocaleUtils::instance();
    for (const auto& c : cases)
        EXPECT_EQ(utils.findDeviceLocale(c.device), c.expected) << u8(c.device.name());
}

TEST(AppLocaleUtils, SupportedLocalesAndTheirNames) {
    const auto& utils = AppLocaleUtils::instance();
    EXPECT_EQ(utils.baseLocale(), AppLocale::en);
    // List equality includes the order, so English has to come first and the others have to follow
    // in this sequence.
    EXPECT_EQ(utils.locales(), (QList<AppLocale>{AppLocale::en, AppLocale::de, AppLocale::es,
                                                 AppLocale::fr, AppLocale::it}));
    QStringList codes;
    QStringList names;
    for (const QLocale& locale : utils.supportedLocales()) {
        // The code is appended before the name is looked up, because the next line reads it back
        // from the end of the list. The names are thus checked for the codes that supportedLocales
        // really yields.
        codes.append(QLocale::languageToCode(locale.language()));
        names.append(AppLocaleUtils::languageName(codes.back()));
    }
    EXPECT_EQ(u8(codes.join(u',')), "en,de,es,fr,it");
    EXPECT_EQ(u8(names.join(u',')), "English,Deutsch,Español,Français,Italiano");
    // A code without a known name comes back as it was given.
    EXPECT_EQ(u8(AppLocaleUtils::languageName(u"pt")), "pt");
    for (AppLocale locale : utils.locales()) {
        // The supported locales consist of a language alone, so neither a script nor a country may
        // be set.
        EXPECT_FALSE(scriptCode(locale));
        EXPECT_FALSE(countryCode(locale));
    }
}
