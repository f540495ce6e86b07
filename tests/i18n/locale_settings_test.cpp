// The current locale, its change signals, and t() following it.

#include <gtest/gtest.h>

#include <vector>

#include "i18n/locale_settings.h"
#include "i18n_test_util.h"

using qvtest::u8;

namespace {

// Collects what one LocaleSettings emits, so a test can compare which locales were announced and
// applied, and in what order. The expectations in the slots run during the emission, so a locale
// that became current only after its signal would fail there and not in the test body.
struct Recorder {
    std::vector<AppLocale> changed;
    std::vector<AppLocale> applied;
    // Both signals see the new locale already current, the change announced first.
    std::vector<int> order;

    // The slots hold this and a reference to settings, so a recorder has to stay where it was
    // built and settings must not emit once it has gone. The tests declare it after the settings
    // for that reason.
    explicit Recorder(LocaleSettings& settings) {
        QObject::connect(&settings, &LocaleSettings::localeChanged, [this, &settings](AppLocale l) {
            EXPECT_EQ(settings.currentLocale(), l);
            changed.push_back(l);
            order.push_back(0);
        });
        QObject::connect(&settings, &LocaleSettings::localeApplied, [this, &settings](AppLocale l) {
            EXPECT_EQ(settings.currentLocale(), l);
            applied.push_back(l);
            order.push_back(1);
        });
    }
};

} // namespace

TEST(LocaleSettings, EnglishUntilSet) {
    LocaleSettings settings;
    EXPECT_EQ(settings.currentLocale(), AppLocale::en);
    EXPECT_EQ(u8(settings.translations().common.cancel()), "Cancel");
}

TEST(LocaleSettings, ARealChangeIsAnnouncedAndApplied) {
    LocaleSettings settings;
    Recorder record(settings);
    EXPECT_EQ(settings.setLocaleRaw(u"de"), AppLocale::de);
    EXPECT_EQ(settings.currentLocale(), AppLocale::de);
    EXPECT_EQ(record.changed, std::vector<AppLocale>{AppLocale::de});
    EXPECT_EQ(record.applied, std::vector<AppLocale>{AppLocale::de});
    EXPECT_EQ(record.order, (std::vector<int>{0, 1}));
    EXPECT_EQ(u8(settings.translations().common.cancel()), "Abbrechen");

    // An unknown stored value falls back to English, which is a change again.
    EXPECT_EQ(settings.setLocaleRaw(u"pt_BR"), AppLocale::en);
    // The lists are never cleared, so de from the first call is still in front of en.
    EXPECT_EQ(record.changed, (std::vector<AppLocale>{AppLocale::de, AppLocale::en}));
    EXPECT_EQ(record.applied.size(), 2u);
}

TEST(LocaleSettings, SettingTheCurrentLocaleAgainOnlyApplies) {
    LocaleSettings settings;
    // Set before the recorder connects, so the step from English to French is not logged.
    settings.setLocaleRaw(u"fr");
    Recorder record(settings);
    EXPECT_EQ(settings.setLocaleRaw(u"fr"), AppLocale::fr);
    EXPECT_EQ(settings.setLocaleRaw(u"fr-Latn"), AppLocale::fr);
    settings.setLocale(AppLocale::fr);
    EXPECT_TRUE(record.changed.empty());
    // One entry for each of the three calls above: "fr", "fr-Latn", which also reads as French,
    // and the typed setter.
    EXPECT_EQ(record.applied, (std::vector<AppLocale>(3, AppLocale::fr)));

    LocaleSettings fresh;
    Recorder first(fresh);
    fresh.setLocaleRaw(u"xx"); // English, already current
    EXPECT_TRUE(first.changed.empty());
    EXPECT_EQ(first.applied, std::vector<AppLocale>{AppLocale::en});
}

TEST(LocaleSettings, RootAccessorIsLookedUpAtEveryRead) {
    // t() reads this shared instance, so the test saves its locale first and puts it back at the
    // end for the tests that follow.
    auto& settings = LocaleSettings::instance();
    const AppLocale before = settings.currentLocale();
    settings.setLocaleRaw(u"de");
    EXPECT_EQ(u8(t().common.cancel()), "Abbrechen");
    // The addresses are compared: t() hands out the same object as Translations::of, not a copy.
    EXPECT_EQ(&t(), &Translations::of(AppLocale::de));
    settings.setLocaleRaw(u"it");
    EXPECT_EQ(u8(t().common.cancel()), "Annulla");
    EXPECT_EQ(u8((*t()[u"common.cancel"])()), "Annulla");
    // The checks above are EXPECT, not ASSERT, so a failed one still lets the test reach this
    // line.
    settings.setLocale(before);
}
