/*
 * Checks the process-wide preference store against a real ini file in a temporary directory: its
 * defaults, the keys it writes, what it reads back and how it treats foreign or unreadable
 * entries. The fixture opens the store before each test and closes it afterwards. A restart is
 * played by closing and opening it on the same path, so values have to come back from the file.
 * The last test works without the fixture, because it needs a store that is not open.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "app/desktop/quorvane_preferences.h"
#include "tests/support/temp_dir.h"

namespace {

class Preferences : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.file("config")));
        QuorvanePreferences::init(path);
    }
    void TearDown() override { QuorvanePreferences::close(); }

    // A file that cannot be opened gives an empty text, so the checks on its content fail instead
    // of reading nothing unnoticed.
    QString rawFile() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void restart() {
        QuorvanePreferences::close();
        QuorvanePreferences::init(path);
    }

    qvtest::TempDir dir;
    // Built from dir, which therefore has to be declared first: members are initialised in the
    // order of their declaration.
    QString path = dir.file("config/preferences.ini");
};

TEST_F(Preferences, FreshStoreAnswersTheDefaults) {
    EXPECT_FALSE(QuorvanePreferences::getKillSwitch());
    EXPECT_FALSE(QuorvanePreferences::getAutoReconnect());
    // The one switch here whose default is on.
    EXPECT_TRUE(QuorvanePreferences::getIpv6ManualMode());
    // Reading a default must not write it into the store.
    EXPECT_FALSE(QuorvanePreferences::contains("SET_IPV6_MANUAL_MODE_PREF_KEY"));
    // The default language depends on the machine running the test, so only membership in the five
    // languages can be checked.
    const QString language = QuorvanePreferences::getLanguage();
    EXPECT_TRUE(QStringList({"en", "de", "es", "fr", "it"}).contains(language))
        << language.toStdString();
}

TEST_F(Preferences, ValuesArePrefixedOnDiskAndSurviveARestart) {
    QuorvanePreferences::setKillSwitch(true);
    QuorvanePreferences::setAutoReconnect(true);
    QuorvanePreferences::setLanguage("de");
    // False is the opposite of the default, so a lost value would show up as true after the
    // restart.
    QuorvanePreferences::setIpv6ManualMode(false);

    // Read while the store is still open: the setters must have reached the disk without waiting
    // for close.
    const QString raw = rawFile();
    EXPECT_TRUE(raw.contains("quorvane_kill_switch=true")) << raw.toStdString();
    EXPECT_TRUE(raw.contains("quorvane_auto_reconnect=true"));
    EXPECT_TRUE(raw.contains("quorvane_language=de"));
    EXPECT_TRUE(raw.contains("quorvane_SET_IPV6_MANUAL_MODE_PREF_KEY=false"));

    restart();
    EXPECT_TRUE(QuorvanePreferences::getKillSwitch());
    EXPECT_TRUE(QuorvanePreferences::getAutoReconnect());
    EXPECT_EQ(QuorvanePreferences::getLanguage(), "de");
    EXPECT_FALSE(QuorvanePreferences::getIpv6ManualMode());

    QuorvanePreferences::setKillSwitch(false);
    restart();
    EXPECT_FALSE(QuorvanePreferences::getKillSwitch());
}

TEST_F(Preferences, KeysWithoutThePrefixAreNotOursAndBadValuesGiveTheDefault) {
    // Taken from the empty store, as the fallback that the hand-written file must lead to again.
    const QString deviceLanguage = QuorvanePreferences::getLanguage();
    QuorvanePreferences::close();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The two keys without the prefix must be passed over, and "banana" is no boolean, so auto
        // reconnect falls back to false. The 0 is readable and must beat the default of true.
        f.write("[General]\nkill_switch=true\nlanguage=fr\n"
                "quorvane_auto_reconnect=banana\nquorvane_SET_IPV6_MANUAL_MODE_PREF_KEY=0\n");
    }
    QuorvanePreferences::init(path);
    EXPECT_FALSE(QuorvanePreferences::getKillSwitch());
    EXPECT_EQ(QuorvanePreferences::getLanguage(), deviceLanguage);
    EXPECT_FALSE(QuorvanePreferences::getAutoReconnect());
    EXPECT_FALSE(QuorvanePreferences::getIpv6ManualMode());
}

TEST(PreferencesLifecycle, UseBeforeInitIsAProgrammingError) {
    // An earlier test may have left the store open, and when this test runs alone nothing was
    // opened; close has to cope with both.
    QuorvanePreferences::close();
    EXPECT_FALSE(QuorvanePreferences::isInitialised());
    EXPECT_THROW(QuorvanePreferences::getKillSwitch(), std::logic_error);
    EXPECT_THROW(QuorvanePreferences::setLanguage("de"), std::logic_error);
}

} // namespace
