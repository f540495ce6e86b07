// Texts with parameters, and the lookup by full key.

#include <gtest/gtest.h>

#include <stdexcept>

#include <QLocale>

#include "i18n/translations.h"
#include "i18n_test_util.h"

using qvtest::u8;

namespace {

// These are bound during static initialisation, before a test runs, so Translations::of has to
// work that early. Each root stays with its own locale, whatever the current locale is.
const auto& en = Translations::of(AppLocale::en);
const auto& de = Translations::of(AppLocale::de);
const auto& es = Translations::of(AppLocale::es);
const auto& fr = Translations::of(AppLocale::fr);
const auto& it = Translations::of(AppLocale::it);

// Integers must not follow the formatting of whichever locale is the default.
class GermanDefaultLocale : public ::testing::Test {
protected:
    // The default locale belongs to the whole process, which is why TearDown has to undo this.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    // A default-constructed QLocale takes the default in force at that moment. The fixture is
    // constructed before SetUp runs, so this holds the earlier default.
    QLocale saved_;
};

// Every parameter of a multi-parameter text must be named by the caller.
using CurrentInfoCountryArgs = Translations::PellatineAccessTexts::CurrentInfoCountryArgs;
// Designated initialisers normally let a member be left out, which then gets its default. For this
// concept to be false, country must have a type that cannot be made from nothing.
template <class A>
concept OnlyInfo = requires {
    A{.info = QString()};
};
// Keeps the negative check honest: if info or country were renamed, OnlyInfo would be false for
// the wrong reason, but this would be false too and stop the build. The order matters as well,
// since designated initialisers must follow the order of declaration.
template <class A>
concept Both = requires {
    A{.info = QString(), .country = QString()};
};
static_assert(Both<CurrentInfoCountryArgs> && !OnlyInfo<CurrentInfoCountryArgs>);

} // namespace

TEST(Templates, ValuesAreInsertedAsTheyAreInOnePass) {
    // Holds what a formatter might act on: a percent sign, a QString::arg mark, names in braces, a
    // backslash followed by n, and a brace that is never closed. All of it has to come out as
    // plain text.
    const QString hostile = QStringLiteral("50% {x} %1 {message} \\n {");
    EXPECT_EQ(u8(en.error.error_message(hostile)), "Error: 50% {x} %1 {message} \\n {");
    EXPECT_EQ(u8(de.error.error_message(QStringLiteral("unknown"))), "Fehler: unknown");
    // Each value looks like a mark for the other parameter. Replacing {info} first and {country}
    // afterwards would also hit the inserted text and give "Current: %1 {info} (%1 {info})", so
    // this passes only if inserted values are not scanned again.
    EXPECT_EQ(u8(en.pellatine_access.current_info_country(
                  {.info = QStringLiteral("{country}"), .country = QStringLiteral("%1 {info}")})),
              "Current: {country} (%1 {info})");
    EXPECT_EQ(u8(fr.pellatine_access.current_info_country(
                  {.info = QStringLiteral("a"), .country = QStringLiteral("b")})),
              "Actuel : a (b)");
    EXPECT_EQ(u8(fr.error.error_please_try_again_later(QStringLiteral("ERR_NODE_NOT_FOUND"))),
              "ERR_NODE_NOT_FOUND. Veuillez réessayer plus tard !");
    // Empty values leave the pieces around them untouched.
    EXPECT_EQ(u8(en.common.version_version(QString())), "Version ");
    // Both spaces around the empty value stay, hence two in a row.
    EXPECT_EQ(u8(en.authentication_settings.user_username_deleted(QString())), "User  deleted");
    EXPECT_EQ(u8(en.pellatine_access.current_info(QString())), "(Current: )");
    // Line breaks and text beyond the basic plane pass through unchanged.
    EXPECT_EQ(u8(it.common.version_version(QStringLiteral("1\n\u00E8 \U0001F600"))),
              "Versione 1\nè 😀");
}

TEST(Templates, EachLocalePlacesItsParameters) {
    // The caller names the values and the locale's text decides where they go: Spanish puts the
    // version before the product name, Italian after it.
    EXPECT_EQ(
        u8(es.landing_page.you_are_using_quorvane_zebn_version_currentversion_but(
            {.currentVersion = QStringLiteral("1.2.0"), .latestVersion = QStringLiteral("1.3.0")})),
        "Estás utilizando la versión 1.2.0 de Quorvane ZEBN, pero la última versión es "
        "1.3.0. Por favor, actualiza la aplicación.");
    EXPECT_EQ(
        u8(it.landing_page.you_are_using_quorvane_zebn_version_currentversion_but(
            {.currentVersion = QStringLiteral("1.2.0"), .latestVersion = QStringLiteral("1.3.0")})),
        "Stai utilizzando la versione Quorvane ZEBN 1.2.0, ma l'ultima versione è la 1.3.0. "
        "Si prega di aggiornare l'applicazione.");
    EXPECT_EQ(u8(de.audit_log.route_route_details(42)), "Routen-42 Details");
    EXPECT_EQ(u8(fr.audit_log.route_route_details(42)), "Détails de la route 42");
    // A text from one accessor can serve as the value for another.
    EXPECT_EQ(u8(de.status.status_status(de.status.connected())), "Status: Verbunden");
}

TEST_F(GermanDefaultLocale, IntegersAreDecimalWithoutGrouping) {
    // Shows that the fixture took effect and that this default does group thousands. Without it
    // the checks below could pass under a default that never groups.
    ASSERT_EQ(u8(QLocale().toString(1234)), "1.234");
    EXPECT_EQ(u8(en.anonymisation_platform.total_number_of_active_routes_activeroutes(1234)),
              "Total number of active routes: 1234");
    EXPECT_EQ(u8(en.audit_log.last_hour_hours(24)), "Last 24 Hours");
    EXPECT_EQ(u8(de.anonymisation_platform.retrying_in_seconds(7)),
              "Erneuter Versuch in 7 Sekunden");
    // Zero and negative numbers get no wording of their own; the digits and the sign are simply
    // inserted.
    EXPECT_EQ(u8(es.anonymisation_platform.retrying_in_seconds(0)), "Reintentando en 0s");
    EXPECT_EQ(u8(en.audit_log.last_day_days(-1)), "Last -1 Days");
    // The lookup by key takes an integer too, and has to format it just as the typed accessors do.
    EXPECT_EQ(u8((*de[u"audit_log.last_hour_hours"])({{u"hour", 1000000}})),
              "Letzte 1000000 Stunden");
}

TEST(Lookup, FindsEveryKindOfKeyAndFallsBackToEnglish) {
    const auto cancel = de[u"common.cancel"];
    // A lookup can come back empty, so this has to hold before the result is dereferenced.
    ASSERT_TRUE(cancel);
    EXPECT_FALSE(cancel->isTemplate());
    EXPECT_EQ(u8((*cancel)()), "Abbrechen");
    EXPECT_EQ(u8(cancel->fullKey()), "common.cancel");

    // Keys without a typed accessor, in groups without one too.
    EXPECT_EQ(u8(de[u"common.skip_for_now"]->toString()), "Skip for now");
    // Names the locale the text came from, not the root that was asked: German has no text for
    // this key, so it reads en.
    EXPECT_EQ(de[u"common.skip_for_now"]->locale(), AppLocale::en);
    EXPECT_EQ(u8(es[u"landing_page.token.enter_token"]->toString()), "Enter token");
    EXPECT_EQ(u8(en[u"my_account.follow_us_on"]->toString()), "Follow us on:");

    // French lacks this text, so the entry found is the English template, and its locale and its
    // wording below are English as well.
    const auto retrying = fr[u"anonymisation_platform.retrying_in_seconds"];
    ASSERT_TRUE(retrying);
    EXPECT_TRUE(retrying->isTemplate());
    EXPECT_EQ(retrying->parameterNames(), QStringList{QStringLiteral("second")});
    EXPECT_EQ(retrying->locale(), AppLocale::en);
    EXPECT_EQ(u8((*retrying)({{u"second", 7}})), "Retrying in 7s");

    const auto publicIp = it[u"pellatine_access.status_info.your_public_ip_address_is_publicip"];
    ASSERT_TRUE(publicIp);
    EXPECT_EQ(publicIp->parameterNames(), QStringList{QStringLiteral("publicIp")});
    // Without arguments a template reads as its raw text, marks included. The expected value is
    // taken from the Italian cell itself; the pieces of the key are adjacent literals, which the
    // compiler joins into one.
    EXPECT_EQ(u8(publicIp->toString()),
              u8(*qv::i18n::ownText(AppLocale::it, *qv::i18n::keyIndex(u"pellatine_access."
                                                                       u"status_info.your_"
                                                                       u"public_ip_address_"
                                                                       u"is_publicip"))));

    const auto two = en[u"pellatine_access.current_info_country"];
    // Arguments are matched by name, so giving country before info changes nothing, and the
    // "{info}" inside a value is left alone here too.
    EXPECT_EQ(u8((*two)({{u"country", u"{info}"}, {u"info", u"x"}})), "Current: x ({info})");
}

TEST(Lookup, NothingForKeysTheTableDoesNotHold) {
    for (const auto* root : {&en, &de, &es, &fr, &it}) {
        // Keys match exactly or not at all. The list tries a different case, spaces at either end,
        // a group without a key, a key without its group, an extra part and a doubled dot.
        for (const char16_t* key :
             {u"common.nope", u"Common.ok", u"common.ok ", u" common.ok", u"landing_page.token",
              u"common", u"", u"common.ok.x", u"ok", u"common..ok"})
            EXPECT_FALSE((*root)[QStringView(key)]) << u8(QString::fromUtf16(key));
    }
}

TEST(Lookup, WrongArgumentsAreRefused) {
    const auto deleted = en[u"authentication_settings.user_username_deleted"];
    // Four ways to be refused: a parameter left out, a name the text does not have, the same name
    // twice, and a value for a text without parameters. The final line shows that the same entry
    // still works after the refusals.
    EXPECT_THROW((*deleted)(), std::invalid_argument);
    EXPECT_THROW((*deleted)({{u"user", u"a"}}), std::invalid_argument);
    EXPECT_THROW((*deleted)({{u"username", u"a"}, {u"username", u"b"}}), std::invalid_argument);
    EXPECT_THROW((*en[u"common.ok"])({{u"x", 1}}), std::invalid_argument);
    EXPECT_EQ(u8((*deleted)({{u"username", u"a"}})), "User a deleted");
}
