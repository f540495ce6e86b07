// The table as built: its shape, the cells a locale lacks, parameters, and exact texts.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include <QRegularExpression>

#include "i18n/text_table.h"
#include "i18n/translations.h"
#include "i18n_test_util.h"

using qvtest::u8;

namespace {

const AppLocale kAll[] = {AppLocale::en, AppLocale::de, AppLocale::es, AppLocale::fr,
                          AppLocale::it};

// Cuts at the last dot, so nested groups stay whole: "landing_page.token.enter_token" gives
// "landing_page.token", not "landing_page".
QString groupOf(const QString& fullKey) {
    return fullKey.left(fullKey.lastIndexOf(u'.'));
}

// Returns the names in braces, sorted so that the order in which a locale places them does not
// matter. Duplicates are kept, so a text that used one name twice would differ from a list that
// has it once.
QStringList namesIn(const QString& text) {
    static const QRegularExpression mark(QStringLiteral("\\{([A-Za-z0-9]+)\\}"));
    QStringList names;
    for (auto it = mark.globalMatch(text); it.hasNext();)
        names.append(it.next().captured(1));
    names.sort();
    return names;
}

} // namespace

TEST(TextTable, GroupsInLookupOrderWithTheirKeyCounts) {
    // A list and not a map, because the order of the groups is part of what is checked.
    const std::vector<std::pair<std::string, int>> expected = {
        {"common", 37},
        {"app", 9},
        {"report_a_bug", 15},
        {"error", 29},
        {"warning", 7},
        {"status", 8},
        {"status.notification", 3},
        {"audit_log", 72},
        {"landing_page", 12},
        {"landing_page.token", 10},
        {"landing_page.mfa", 4},
        {"landing_page.sso", 6},
        {"pellatine_access", 17},
        {"pellatine_access.status_info", 3},
        {"pellatine_access.advanced", 16},
        {"pellatine_services", 24},
        {"my_account", 3},
        {"settings", 7},
        {"settings.port", 4},
        {"authentication_settings", 45},
        {"no_translate", 14},
        {"anonymisation_platform", 55},
        {"data_consumption", 3},
        {"accessibility", 14},
    };
    std::vector<std::pair<std::string, int>> runs;
    for (int key = 0; key < qv::i18n::keyCount(); ++key) {
        const std::string group = u8(groupOf(qv::i18n::fullKey(key)));
        // A new run starts whenever the group differs from that of the key before. A group whose
        // keys were split over two places would therefore appear twice and not match.
        if (runs.empty() || runs.back().first != group)
            runs.emplace_back(group, 0);
        ++runs.back().second;
    }
    EXPECT_EQ(runs, expected);
    // The sum of the 24 counts above.
    EXPECT_EQ(qv::i18n::keyCount(), 417);
}

TEST(TextTable, EveryKeyHasEnglishAndLocalesLackExactlyTheDashCells) {
    // The cells with no text of their own: six keys missing in each of the four other locales make
    // 24, and three single cells make 27. The lambda is called on the spot so that the finished
    // set can be const.
    const std::set<std::pair<AppLocale, std::string>> lacking = [] {
        std::set<std::pair<AppLocale, std::string>> cells;
        for (AppLocale locale : {AppLocale::de, AppLocale::es, AppLocale::fr, AppLocale::it}) {
            for (const char* key : {"common.skip_for_now", "landing_page.token.enter_token",
                                    "landing_page.token.invalid_token_please_try_again",
                                    "landing_page.token.please_login_again",
                                    "landing_page.token.request_for_new_token",
                                    "landing_page.token.please_enter_a_valid_token"})
                cells.insert({locale, key});
        }
        cells.insert({AppLocale::de, "anonymisation_platform.status"});
        cells.insert({AppLocale::fr, "anonymisation_platform.retrying"});
        cells.insert({AppLocale::fr, "anonymisation_platform.retrying_in_seconds"});
        return cells;
    }();
    // A set drops duplicates, so this also shows that no cell was listed twice.
    ASSERT_EQ(lacking.size(), 27u);

    std::map<AppLocale, int> present;
    for (int key = 0; key < qv::i18n::keyCount(); ++key) {
        const QString full = qv::i18n::fullKey(key);
        const auto english = qv::i18n::ownText(AppLocale::en, key);
        // English is what a lacking cell falls back to, so it must be there and not be empty. This
        // stops the test, since the text is dereferenced further down.
        ASSERT_TRUE(english && !english->isEmpty()) << u8(full);
        for (AppLocale locale : kAll) {
            const auto own = qv::i18n::ownText(locale, key);
            const bool lacks = lacking.count({locale, u8(full)}) != 0;
            // Works in both directions: a listed cell that has a text fails, and so does a missing
            // text that is not listed.
            EXPECT_EQ(!own, lacks) << u8(full) << " in " << enumName(locale);
            // The entry starts at zero on first use, and adding zero still creates it, so each
            // locale appears in the map even if it had no texts.
            present[locale] += own ? 1 : 0;
            // Through the lookup a lacking cell reads English, any other its own text.
            const auto found = Translations::of(locale)[full];
            ASSERT_TRUE(found) << u8(full);
            EXPECT_EQ(u8(found->toString()), u8(own ? *own : *english)) << u8(full);
            EXPECT_EQ(found->locale(), own ? locale : AppLocale::en);
        }
    }
    // These follow from the lacking cells: 417 keys less 7 for German, 6 for Spanish and Italian,
    // and 8 for French.
    EXPECT_EQ(present, (std::map<AppLocale, int>{{AppLocale::en, 417},
                                                 {AppLocale::de, 410},
                                                 {AppLocale::es, 411},
                                                 {AppLocale::fr, 409},
                                                 {AppLocale::it, 411}}));
}

TEST(TextTable, EveryLocaleUsesExactlyTheEnglishParameterNames) {
    int parameterised = 0;
    for (int key = 0; key < qv::i18n::keyCount(); ++key) {
        const QString full = qv::i18n::fullKey(key);
        QStringList english = qv::i18n::parameterNames(key);
        // The set drops repeated names, so equal sizes mean that each name is listed once.
        EXPECT_EQ(english.size(), QSet<QString>(english.begin(), english.end()).size());
        // Only this copy is sorted, to compare with namesIn; the filling below asks the entry for
        // its names again.
        english.sort();
        EXPECT_EQ(namesIn(*qv::i18n::ownText(AppLocale::en, key)), english) << u8(full);
        parameterised += english.isEmpty() ? 0 : 1;
        for (AppLocale locale : kAll) {
            const auto own = qv::i18n::ownText(locale, key);
            // A lacking cell would be read in English through the lookup, which the English round
            // already covers.
            if (!own)
                continue;
            EXPECT_EQ(namesIn(*own), english) << u8(full) << " in " << enumName(locale);
            if (english.isEmpty())
                continue;
            // Filled with markers and the markers put back, the locale's template comes out whole.
            const auto text = Translations::of(locale)[full];
            const QStringList names = text->parameterNames();
            // Control characters enclose the index, so a marker cannot be mistaken for digits that
            // belong to the text.
            auto marker = [](int i) { return QChar(1) + QString::number(i) + QChar(2); };
            QString filled;
            // The arguments are written as a braced list, whose length is fixed in the source,
            // hence one branch for each count. Texts without parameters were skipped above and the
            // last branch takes exactly three; a text with four would need another branch.
            if (names.size() == 1)
                filled = (*text)({{names[0], marker(0)}});
            else if (names.size() == 2)
                filled = (*text)({{names[0], marker(0)}, {names[1], marker(1)}});
            else
                filled =
                    (*text)({{names[0], marker(0)}, {names[1], marker(1)}, {names[2], marker(2)}});
            for (int i = 0; i < names.size(); ++i) {
                // Each parameter has to appear exactly once, neither dropped nor repeated.
                EXPECT_EQ(filled.count(marker(i)), 1) << u8(full);
                // Putting the name back in braces undoes the filling, so after the loop the result
                // has to equal the raw text of the cell. A piece lost or moved between the
                // parameters would show there.
                filled.replace(marker(i), u'{' + names[i] + u'}');
            }
            EXPECT_EQ(u8(filled), u8(*own)) << u8(full) << " in " << enumName(locale);
        }
    }
    // Counts keys, not cells: it is raised once per key, outside the loop over the locales.
    EXPECT_EQ(parameterised, 33);
}

TEST(TextTable, ExactTextsWithTheirCharacters) {
    const auto& en = Translations::of(AppLocale::en);
    const auto& de = Translations::of(AppLocale::de);
    const auto& es = Translations::of(AppLocale::es);
    const auto& fr = Translations::of(AppLocale::fr);
    const auto& it = Translations::of(AppLocale::it);

    // These texts hold accents, ligatures and inverted marks, which a wrong encoding on the way
    // into the table would spoil.
    EXPECT_EQ(u8(es.landing_page.forgot_your_password()), "¿Olvidaste tu contraseña?");
    EXPECT_EQ(u8(fr.landing_page.token.generate_token()), "Générer un jeton.");
    EXPECT_EQ(u8(fr.error.error_you_have_duplicated_nodes()),
              "Erreur : Vous avez des nœuds en double");
    EXPECT_EQ(u8(de.audit_log.close()), "Schließen");
    EXPECT_EQ(u8(de.settings.port.connection_port()), "Verbindungshafen");
    // The key is looked up exactly as it stands in the table, with its cut end: "as_soon_as_pos"
    // is how it finishes.
    EXPECT_EQ(
        u8(it[u"report_a_bug.quorvane_team_will_reponse_to_your_email_as_soon_as_pos"]->toString()),
        "Il team di Quorvane risponderà alla tua email il prima possibile. Grazie.");
    EXPECT_EQ(u8(it[u"my_account.follow_us_on"]->toString()), "Seguici su:");
    EXPECT_EQ(u8(en[u"warning.private_dns_detected__service_will_be_opened_using_its"]->toString()),
              "Private DNS detected \u2014 Service will be opened using its IPs");
    // The line breaks are real characters here, including two in a row, and not a backslash and an
    // n.
    EXPECT_EQ(u8(en[u"error.please_run_this_command_in_a_terminal_sudo_systemctl_re"]->toString()),
              "Please run this command in a terminal:\nsudo systemctl restart quorvaned\n\nThen, "
              "re-open this application");
    EXPECT_EQ(u8(es.common.ok()), "Aceptar");
    EXPECT_EQ(u8(fr.common.cancel()), "Annuler");
    EXPECT_EQ(u8(it.landing_page.password()), "Password");

    // The filter help: twelve lines in every locale, of these lengths in UTF-16 units.
    const std::map<AppLocale, qsizetype> lengths = {{AppLocale::en, 391},
                                                    {AppLocale::de, 452},
                                                    {AppLocale::es, 403},
                                                    {AppLocale::fr, 420},
                                                    {AppLocale::it, 404}};
    for (const auto& [locale, length] : lengths) {
        const QString help =
            Translations::of(locale)
                .anonymisation_platform.format_protocolsaddressesports_n_example_tcpany80n_prot();
        // A single escape read wrongly would change the length, so the number guards the long text
        // without repeating it here.
        EXPECT_EQ(help.size(), length) << enumName(locale);
        // split keeps empty parts, so blank lines count among the twelve.
        EXPECT_EQ(help.split(u'\n').size(), 12) << enumName(locale);
    }
}

TEST(TextTable, AccessorsFallBackToEnglishWhereALocaleLacksTheKey) {
    EXPECT_EQ(u8(Translations::of(AppLocale::de).anonymisation_platform.status()), "Status");
    EXPECT_EQ(u8(Translations::of(AppLocale::fr).anonymisation_platform.retrying()), "Retrying");
    // The fallback holds for a text with a parameter too: the value goes into the English
    // template.
    EXPECT_EQ(u8(Translations::of(AppLocale::fr).anonymisation_platform.retrying_in_seconds(7)),
              "Retrying in 7s");
    for (AppLocale locale : kAll) {
        const auto& root = Translations::of(locale);
        EXPECT_EQ(u8(root.common.skip_for_now()), "Skip for now");
        EXPECT_EQ(u8(root.landing_page.token.enter_token()), "Enter token");
        // The root keeps its own locale even where its texts come from English, unlike the locale
        // of an entry found by key.
        EXPECT_EQ(root.locale(), locale);
    }
}

TEST(TextTable, PlainTextsShareTheTableConstant) {
    const auto& de = Translations::of(AppLocale::de);
    // Equal addresses mean that both strings share one buffer. Both temporaries live until the
    // comparison is done, so a text built anew at each call would show two different addresses.
    EXPECT_EQ(de.common.cancel().constData(), de.common.cancel().constData());
    // A fallback shares the buffer of the English text as well and makes no copy of it.
    EXPECT_EQ(de.common.skip_for_now().constData(),
              Translations::of(AppLocale::en).common.skip_for_now().constData());
}
