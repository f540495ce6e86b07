// Journeys of the program as a whole: its language, and a link lost with a dialog open.
#include "tests/journeys/journey_fixture.h"

namespace {

using namespace std::chrono_literals;

// Drives the whole program by the object names of its widgets and compares the texts they show
// with the strings kept here for each language. Each test starts the service first, then the
// program, and waits for a page before touching it. The lost-link test runs once for each
// Language, with German stored beforehand; the other two pick Deutsch by clicking, and one of
// these quits and starts again to see the choice read back.
struct Language {
    const char* code; // nullptr: never chosen
    const char* selectCountry;
    const char* lostLink;
};

const Language kEnglish{
    nullptr, "Select target country",
    "Error: Lost connection to quorvaned service (maybe it crashed).\nPlease relaunch "
    "the app."};
const Language kGerman{"de", "Ziel-Land auswählen",
                       "Fehler: Verbindung zum Quorvaned-Dienst verloren (möglicherweise ist er "
                       "abgestürzt).\nBitte starten Sie die App neu."};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of Language.
// The null code needs its own word, as a null char pointer must not be streamed.
void PrintTo(const Language& l, std::ostream* os) {
    *os << (l.code ? l.code : "en");
}

class ProgramJourney : public qvtest::JourneyTest {
protected:
    // To be called before startProgram(), with a code that is not null; a test that wants no
    // stored choice leaves the call out.
    void storeLanguage(const char* code) {
        // Where the program keeps its preferences, as a choice made on an earlier run.
        QuorvanePreferences::init(dir.file(QStringLiteral("config/quorvane-zebn/preferences.ini")));
        QuorvanePreferences::setLanguage(QString::fromLatin1(code));
        QuorvanePreferences::close();
    }
    // The caller has opened the picker already. The row's text is checked before the click, so a
    // new order of languages fails here instead of choosing another one.
    void chooseDeutsch() {
        ASSERT_TRUE(find(QStringLiteral("languagePicker")));
        ASSERT_EQ(textOf(QStringLiteral("selectRow-1")), "Deutsch");
        click(QStringLiteral("selectRow-1"));
    }
};

class LostLink : public ProgramJourney, public ::testing::WithParamInterface<Language> {};

TEST_P(LostLink, TheOpenDialogClosesAndTheProgramReturnsToItsPage) {
    const Language& l = GetParam();
    if (l.code)
        storeLanguage(l.code);
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(textOf(QStringLiteral("selectTargetCountryButton")),
              QString::fromUtf8(l.selectCountry));
    click(QStringLiteral("QVTopbar.user"));
    click(QStringLiteral("QVTopbarMenu.settings"));
    ASSERT_TRUE(find(QStringLiteral("settingsDialog")));

    command("close-link");
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("loadingScreen")); }));
    // Not waited for: once the loading screen shows, the dialog has to be gone.
    EXPECT_FALSE(has(QStringLiteral("settingsDialog")));
    EXPECT_TRUE(waitForText(QStringLiteral("loadingErrorText"), QString::fromUtf8(l.lostLink)));

    // The reboot is due 5 s later: not before.
    clock.advance(4900ms);
    EXPECT_TRUE(has(QStringLiteral("loadingScreen")));
    // 4900 + 100 = 5000 ms, just when the reboot is due.
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("pellatineAccessPage")); }));
    EXPECT_FALSE(has(QStringLiteral("loadingScreen")));
    EXPECT_EQ(textOf(QStringLiteral("selectTargetCountryButton")),
              QString::fromUtf8(l.selectCountry));
}

INSTANTIATE_TEST_SUITE_P(Journey, LostLink, ::testing::Values(kEnglish, kGerman),
                         [](const auto& info) {
                             // The two cases end in /en and /de. Names must differ within the
                             // suite, so a third language needs a suffix of its own.
                             return std::string(info.param.code ? "de" : "en");
                         });

TEST_F(ProgramJourney, DeutschFromTheUserMenuTurnsTheOpenPageGermanAndStaysForTheNextStart) {
    startService({QStringLiteral("signed-in")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(textOf(QStringLiteral("selectTargetCountryButton")), kEnglish.selectCountry);
    click(QStringLiteral("QVTopbar.user"));
    click(QStringLiteral("QVTopbarMenu.changeLanguage"));
    chooseDeutsch();
    EXPECT_TRUE(waitForText(QStringLiteral("selectTargetCountryButton"),
                            QString::fromUtf8(kGerman.selectCountry)));

    // The next start happens in this same test process, where the locale singleton outlives the
    // quit.
    quitProgram();
    LocaleSettings::instance().setLocaleRaw(u"en"); // only the stored choice may bring it back
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("pellatineAccessPage")));
    EXPECT_EQ(textOf(QStringLiteral("selectTargetCountryButton")),
              QString::fromUtf8(kGerman.selectCountry));
}

TEST_F(ProgramJourney, DeutschFromTheSignInFooterTurnsTheSignInGerman) {
    startService({QStringLiteral("no-token")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("authCard")));
    EXPECT_EQ(textOf(QStringLiteral("LayoutCentered.changeLanguage")), "Change language");
    click(QStringLiteral("LayoutCentered.changeLanguage"));
    chooseDeutsch();
    EXPECT_TRUE(waitForText(QStringLiteral("LayoutCentered.changeLanguage"),
                            QStringLiteral("Sprache ändern")));
}

} // namespace
