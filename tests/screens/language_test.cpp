// The language picker and the one retranslation: a choice turns every shown text into the new
// language at once (open dialogs and the notice bar included), is stored for the next start,
// and redraws the views below the caller a moment later.
#include "app/main_app.h"
#include "app/providers/support/main_shell_actions.h"
#include "app/screens/common/hover_container.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/settings/language_picker.h"
#include "app/utils/alerts.h"
#include "i18n/text_table.h"
#include "tests/support/screen_fixture.h"

using namespace std::chrono_literals;

namespace {

class Language : public qvtest::ScreenTest {
protected:
    // The German of an English text of the table that German words differently, if any.
    static std::optional<QString> german(const QString& english) {
        for (int key = 0; key < qv::i18n::keyCount(); ++key)
            if (qv::i18n::parameterNames(key).isEmpty() &&
                qv::i18n::plainText(AppLocale::en, key) == english) {
                const QString de = qv::i18n::plainText(AppLocale::de, key);
                return de == english ? std::nullopt : std::optional<QString>(de);
            }
        return std::nullopt;
    }
    // Every shown English text of the table reads German now, and no longer English.
    void expectAllGerman(const QStringList& before) {
        const QStringList after = visibleTexts();
        int translated = 0;
        for (const QString& text : before)
            if (const auto de = german(text)) {
                ++translated;
                EXPECT_TRUE(after.contains(*de)) << text.toStdString();
                EXPECT_FALSE(after.contains(text)) << text.toStdString();
            }
        EXPECT_GT(translated, 0);
    }
    void chooseDeutsch() {
        ASSERT_TRUE(has(QStringLiteral("languagePicker")));
        EXPECT_EQ(textOf(QStringLiteral("selectRow-1")), "Deutsch");
        click(QStringLiteral("selectRow-1"));
        EXPECT_FALSE(has(QStringLiteral("languagePicker")));
    }
};

} // namespace

TEST_F(Language, DeutschInTheFooterPickerTurnsTheWelcomeFrameGerman) {
    scenario("no-token");
    showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("authCard")); }));
    showAlert(t().error.please_firstly_disconnect());
    settle();
    const QStringList before = visibleTexts();
    ASSERT_TRUE(before.contains("Change language"));
    QPointer<QWidget> page = find<MainApp>(QStringLiteral("mainApp"))->page();

    click(QStringLiteral("LayoutCentered.changeLanguage"));
    // The rows are the languages' own names, in the same order in every language.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(textOf(QStringLiteral("selectRow-%1").arg(i)),
                  QStringList({"English", "Deutsch", "Español", "Français", "Italiano"})[i]);
    chooseDeutsch();
    expectAllGerman(before);
    EXPECT_EQ(textOf(QStringLiteral("LayoutCentered.changeLanguage")), "Sprache ändern");
    EXPECT_EQ(lastNotice(), "Bitte trennen Sie zuerst die Verbindung");
    EXPECT_EQ(textOf(QStringLiteral("landingTagline")), "Become Pellatine");
    EXPECT_EQ(find<MainApp>(QStringLiteral("mainApp"))->page(), page.data()); // nothing reopened
}

TEST_F(Language, DeutschFromTheUserMenuTurnsTheOpenDialogAndTheMenuGerman) {
    scenario("signed-in");
    showMainWindow();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("pellatineAccessPage")); }));
    click(QStringLiteral("QVTopbar.user"));
    click(QStringLiteral("QVTopbarMenu.settings"));
    ASSERT_TRUE(has(QStringLiteral("settingsDialog")));
    const QStringList before = visibleTexts();
    ASSERT_TRUE(before.contains("Application settings"));

    // Over the open dialog, as the user menu's entry opens it.
    qv::spawn(MainShellActions::handleUserMenu(UserMenuChoice::changeLanguage),
              QStringLiteral("test"));
    settle();
    chooseDeutsch();
    expectAllGerman(before);
    EXPECT_EQ(textOf(QStringLiteral("settingsDialog")), "Anwendungseinstellungen");

    find<QVModalHost>(QStringLiteral("QVModalHost"))->closeAll();
    settle();
    click(QStringLiteral("QVTopbar.user"));
    EXPECT_EQ(find(QStringLiteral("QVTopbarMenu.signOut"))->accessibleName(), "Abmelden");
}

TEST_F(Language, TheChoiceIsStoredForTheNextStart) {
    show(new QWidget);
    showChangeLanguageDialog(window());
    settle();
    chooseDeutsch();
    EXPECT_EQ(QuorvanePreferences::getLanguage(), "de");
    // The next start reads it from the file.
    QuorvanePreferences::close();
    QuorvanePreferences::init(dir.file(QStringLiteral("preferences.ini")));
    LocaleSettings::instance().setLocaleRaw(u"en");
    LocaleSettings::instance().setLocaleRaw(QuorvanePreferences::getLanguage());
    EXPECT_EQ(LocaleSettings::instance().currentLocale(), AppLocale::de);
}

TEST_F(Language, EscapeClosesThePickerAndChangesNothing) {
    show(new QWidget);
    showChangeLanguageDialog(window());
    settle();
    pressEscape();
    EXPECT_FALSE(has(QStringLiteral("languagePicker")));
    EXPECT_EQ(LocaleSettings::instance().currentLocale(), AppLocale::en);
    EXPECT_FALSE(QuorvanePreferences::contains(QStringLiteral("language")));
}

TEST_F(Language, InGermanThePickerSpeaksGermanAndMarksDeutsch) {
    LocaleSettings::instance().setLocaleRaw(u"de");
    show(new QWidget);
    showChangeLanguageDialog(window());
    settle();
    EXPECT_EQ(textOf(QStringLiteral("languagePicker")), "Sprache ändern");
    auto marked = [&](int i) {
        auto* row = find<HoverContainer>(QStringLiteral("selectRow-%1").arg(i));
        return static_cast<QLabel*>(row->child())->palette().color(QPalette::WindowText) ==
               QColor(qv::theme::kToolkitBlue);
    };
    EXPECT_TRUE(marked(1));
    EXPECT_FALSE(marked(0));
}

TEST_F(Language, ViewsBelowTheCallerAreRedrawnAMomentAfterTheChoice) {
    auto* caller = show(new QWidget);
    auto* below = new QWidget(caller);
    int redraws = 0;
    // A view that does not watch the language itself.
    new qv::RefreshOnChange(below, [&] { ++redraws; });
    int callerRedraws = 0;
    new qv::RefreshOnChange(caller, [&] { ++callerRedraws; });
    showChangeLanguageDialog(caller);
    settle();
    click(QStringLiteral("selectRow-3")); // Français; the current one would redraw as well
    EXPECT_EQ(redraws, 0);
    advance(49ms);
    EXPECT_EQ(redraws, 0);
    advance(1ms);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(callerRedraws, 0); // the caller itself is not marked
    EXPECT_EQ(QuorvanePreferences::getLanguage(), "fr");
}
