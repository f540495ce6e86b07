// The screens' controls as a screen reader meets them: reached only through QAccessible, each has
// the role a user expects and a name in the current language, and a language change renames it.
#include <QAccessible>
#include <QMetaEnum>

#include <QTableView>

#include "app/components/qv_table.h"
#include "i18n/locale_settings.h"
#include "tests/support/screen_fixture.h"

namespace {

// A control by its objectName, then the objectNames of the children inside it ("a/b").
struct Control {
    const char* path;
    QAccessible::Role role;
    const char* en;
    const char* de;
};

// Where the controls are shown: the program's window in a scenario, then taps that open them.
struct Screen {
    // It becomes the last part of the test's name through the generator at the end of the suite,
    // so each entry needs its own value made of ASCII letters, digits or underscores.
    const char* what;
    const char* scenario;
    const char* page;
    // Clicked in order once the page is there, so a later entry may name a control that an earlier
    // one brings up: "settings" first taps "QVTopbar.user", then "QVTopbarMenu.settings".
    std::vector<const char*> taps;
    std::vector<Control> controls;
    // Made anew at each opening (the user menu): shut with Escape and opened again in German.
    bool reopen = false;
};

// GoogleTest finds this overload by the argument's type and uses it wherever it prints the
// parameter, which would otherwise appear as raw bytes.
void PrintTo(const Screen& s, std::ostream* os) {
    *os << s.what;
}

// Roles are compared as text so that a failure shows two role names instead of two numbers. A
// value with no key in the enum gives a null key and falls back to its hexadecimal digits, so two
// different roles still give different strings.
QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

// Shared by the parameterised suite below and by the plain TEST_F cases, which is why it carries
// no parameter itself.
class AccessibleNames : public qvtest::ScreenTest {
protected:
    // What a reader says the control is: on Linux a menu's name is its current value, and the
    // label beside it reaches the bus as its "labelled by".
    static QString nameOf(QAccessibleInterface* face) {
        if (face->role() != QAccessible::ComboBox)
            return face->text(QAccessible::Name);
        // Each relation is a pair of an interface and its relation flags, and the first one
        // supplies the name. A menu with no label yields an empty string, which then fails against
        // the expected name instead of crashing on an empty list.
        const auto labels = face->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    // Only the first part is looked up on the screen; every further part is searched among the
    // descendants of the widget found so far. "emailField/QVInput.edit" thus gives the edit inside
    // that one field, although "passwordField" holds a child of the same name. A missing part
    // gives nullptr, so callers can poll this while a page is still filling.
    QWidget* at(const QString& path) {
        const QStringList parts = path.split(QLatin1Char('/'));
        if (!has(parts.first()))
            return nullptr;
        QWidget* w = find(parts.first());
        for (qsizetype i = 1; w && i < parts.size(); ++i)
            w = w->findChild<QWidget*>(parts[i]);
        return w;
    }
    // The ASSERT macros return from this function alone, so a caller has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE, or it would carry on with a screen that never opened.
    void open(const char* scenarioName, const char* page, const std::vector<const char*>& taps) {
        scenario(scenarioName);
        showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return has(QString::fromLatin1(page)); })) << page;
        for (const char* tap : taps) {
            // Waited for before every click, because a control may exist only after the previous
            // tap has taken effect.
            ASSERT_TRUE(waitUntil([&] { return has(QString::fromLatin1(tap)); })) << tap;
            click(QString::fromLatin1(tap));
        }
    }
    // A control that is missing or has no accessible interface ends the whole check, since there
    // is nothing left to query. A wrong role or name is only recorded, and the remaining controls
    // are still compared.
    void expectNames(const std::vector<Control>& controls, bool german) {
        for (const Control& c : controls) {
            SCOPED_TRACE(c.path);
            // A table's rows come with the page's first answers.
            QWidget* w = nullptr;
            // The result of the wait is not used: the lambda leaves the widget in w, and the
            // assertion below reports a timeout as a null pointer.
            waitUntil([&] { return (w = at(QString::fromLatin1(c.path))) != nullptr; });
            ASSERT_NE(w, nullptr);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(roleName(face->role()), roleName(c.role));
            // Decoded as UTF-8 because the German names hold umlauts, as in "Sprache ändern"; the
            // object names are plain ASCII, so Latin-1 is enough for them.
            EXPECT_EQ(nameOf(face), QString::fromUtf8(german ? c.de : c.en));
        }
    }
};

class ScreenNames : public AccessibleNames, public ::testing::WithParamInterface<Screen> {};

TEST_P(ScreenNames, HaveTheirRoleAndTheirNameInEnglishAndThenInGerman) {
    const Screen& s = GetParam();
    ASSERT_NO_FATAL_FAILURE(open(s.scenario, s.page, s.taps));
    {
        SCOPED_TRACE("en");
        expectNames(s.controls, false);
    }
    // The language changes while the screen is open, so without a reopen the same controls must
    // take their new names in place. The names are read only after settle().
    LocaleSettings::instance().setLocaleRaw(u"de");
    settle();
    // Escape has to come first, so that the taps open a new menu instead of acting on the one
    // still showing.
    if (s.reopen) {
        pressEscape();
        for (const char* tap : s.taps)
            click(QString::fromLatin1(tap));
    }
    {
        SCOPED_TRACE("de");
        expectNames(s.controls, true);
    }
}

using R = QAccessible::Role;

// Each Screen runs as a test of its own, with a name ending in its "what", such as "signIn".
// Entries that leave out the last value keep reopen false; only "userMenu" sets it.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenNames,
    ::testing::Values(
        Screen{"signIn",
               "no-token",
               "authCard",
               {},
               {{"emailField/QVInput.edit", R::EditableText, "Your email", "Deine E-Mail"},
                {"passwordField/QVInput.edit", R::EditableText, "Password", "Passwort"},
                {"passwordField/QVInput.eye", R::Button, "Show password", "Passwort anzeigen"},
                {"signInButton", R::Button, "Login", "Einloggen"},
                {"signUpLink", R::Link, "Sign up", "Registrieren"},
                {"forgotPasswordLink", R::Link, "Forgot your password?", "Passwort vergessen?"},
                {"LayoutCentered.changeLanguage", R::Link, "Change language", "Sprache ändern"}}},
        Screen{
            "access",
            "signed-in",
            "pellatineAccessPage",
            {},
            {{"autoRetryBox", R::CheckBox, "Auto retry on connection lost (preserve connectivity)",
              "Automatischer Wiederholungsversuch bei Verbindungsverlust (Verbindung "
              "beibehalten)"},
             {"killSwitchBox", R::CheckBox, "Kill switch mode (preserve anonymity)",
              "Kill-Switch-Modus (Anonymität bewahren)"},
             {"startOnBootBox", R::CheckBox, "Start on App Open.",
              "Beim Öffnen der Anwendung starten."}}},
        Screen{"userMenu",
               "signed-in",
               "pellatineAccessPage",
               {"QVTopbar.user"},
               {{"QVTopbarMenu.myAccount", R::MenuItem, "My account", "Mein Konto"},
                {"QVTopbarMenu.settings", R::MenuItem, "Settings", "Einstellungen"},
                {"QVTopbarMenu.changeLanguage", R::MenuItem, "Change language", "Sprache ändern"},
                {"QVTopbarMenu.reportBug", R::MenuItem, "Report a bug", "Fehler melden"},
                {"QVTopbarMenu.signOut", R::MenuItem, "Sign out", "Abmelden"}},
               true},
        Screen{"settings",
               "signed-in",
               "pellatineAccessPage",
               {"QVTopbar.user", "QVTopbarMenu.settings"},
               {{"debugLogSwitch", R::CheckBox, "Enable debug log", "Debug-Protokoll aktivieren"},
                {"portBox", R::ComboBox, "Connection port", "Verbindungshafen"}}},
        // Every row has the same buttons: each names the row it acts on.
        Screen{"platformRules",
               "platform-active",
               "anonymisationPlatformPage",
               {},
               {{"rule-2-connect", R::Button, "Connect Research hosts through Asia",
                 "Verbinden: Research hosts through Asia"},
                {"rule-1-edit", R::Button, "Edit Office traffic via Germany",
                 "Bearbeiten: Office traffic via Germany"},
                {"rule-2-delete", R::Button, "Delete Research hosts through Asia",
                 "Löschen: Research hosts through Asia"},
                {"rule-1-refresh", R::Button, "Restart route Office traffic via Germany",
                 "Route neu starten: Office traffic via Germany"}}},
        Screen{"platformServices",
               "services-active",
               "anonymisationServicePage",
               {},
               {{"service-65f0bb0000000000000000b1-connect", R::Button, "Connect Intranet wiki",
                 "Verbinden: Intranet wiki"},
                {"service-65f0bb0000000000000000b2-edit", R::Button, "Edit Git server",
                 "Bearbeiten: Git server"},
                {"service-65f0bb0000000000000000b1-open", R::Button, "Open Intranet wiki",
                 "Öffnen: Intranet wiki"},
                {"service-65f0bb0000000000000000b2-refresh", R::Button, "Restart route Git server",
                 "Route neu starten: Git server"}}}),
    [](const auto& info) { return std::string(info.param.what); });

// The list picker says which row is the chosen one, and a press through the bus chooses as a tap.
TEST_F(AccessibleNames, TheLanguagePickerSaysWhichLanguageIsChosen) {
    ASSERT_NO_FATAL_FAILURE(open("no-token", "authCard", {"LayoutCentered.changeLanguage"}));
    // The row is looked up by its object name at every call, so after the picker has been closed
    // and opened again the answer comes from the new row and not from a kept pointer.
    const auto rowFace = [&](int i) {
        return QAccessible::queryAccessibleInterface(find(QStringLiteral("selectRow-%1").arg(i)));
    };
    // Returns the indexes of all selected rows, not just the first, so comparing with a
    // one-element list fails both when nothing is selected and when two rows are. On the way it
    // checks that each of the five rows is a selectable list item.
    const auto selectedRows = [&] {
        QList<int> selected;
        for (int i = 0; i < 5; ++i) {
            QAccessibleInterface* row = rowFace(i);
            EXPECT_EQ(roleName(row->role()), roleName(R::ListItem));
            EXPECT_TRUE(row->state().selectable);
            if (row->state().selected)
                selected << i;
        }
        return selected;
    };
    EXPECT_EQ(selectedRows(), QList<int>{0});
    // The list is reached as the accessible parent of a row, which also checks that the rows hang
    // under it in the tree a reader walks.
    QAccessibleInterface* list = rowFace(0)->parent();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(roleName(list->role()), roleName(R::List));
    EXPECT_EQ(list->text(QAccessible::Name), "Change language");

    QAccessibleInterface* deutsch = rowFace(1);
    EXPECT_EQ(deutsch->text(QAccessible::Name), "Deutsch");
    ASSERT_NE(deutsch->actionInterface(), nullptr);
    // Goes through the accessible action and not through click(), so it covers the path a screen
    // reader takes. It must choose the row, close the picker and switch the language, as the
    // checks after it require.
    deutsch->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_FALSE(has(QStringLiteral("languagePicker")));
    EXPECT_EQ(textOf(QStringLiteral("LayoutCentered.changeLanguage")), "Sprache ändern");

    click(QStringLiteral("LayoutCentered.changeLanguage"));
    // The mark has moved from row 0 to row 1, and row 0 has lost it.
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(rowFace(1)->parent()->text(QAccessible::Name), "Sprache ändern");
}

} // namespace

namespace {

// The start-on-boot column on the bus: a row without the mark says so, as one with it does.
TEST_F(AccessibleNames, TheStartOnBootColumnSaysYesOrNoInEveryRow) {
    const struct {
        const char* scenario;
        const char* page;
        const char* table;
        // Passed to cellAt() as it stands, so inserting or moving a column ahead of it in the
        // table means changing this number.
        int column;
        std::vector<std::pair<const char*, bool>> rows; // key, starts on boot
    } tables[] = {
        {"platform-active",
         "anonymisationPlatformPage",
         "platformRulesTable",
         9,
         {{"1", false}, {"2", true}}},
        {"services-active",
         "anonymisationServicePage",
         "servicesTable",
         10,
         {{"65f0bb0000000000000000b1", false}, {"65f0bb0000000000000000b2", false}}},
    };
    // Both tables run in one test, each opening its own scenario, so the language set for one must
    // be put back before the next.
    for (const auto& c : tables) {
        SCOPED_TRACE(c.table);
        ASSERT_NO_FATAL_FAILURE(open(c.scenario, c.page, {}));
        QVTable* table = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QWidget* w = at(QString::fromLatin1(c.table));
            // The object name may belong to the QVTable itself or to a widget that contains one,
            // and either is accepted.
            table = w ? (qobject_cast<QVTable*>(w) ? qobject_cast<QVTable*>(w)
                                                   : w->findChild<QVTable*>())
                      : nullptr;
            // The table can exist before its rows do, so the wait also covers the row count: here
            // at least two.
            return table && table->rowCount() >= int(c.rows.size());
        }));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table->view());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->tableInterface(), nullptr);
        for (const char* language : {"en", "de"}) {
            LocaleSettings::instance().setLocaleRaw(QString::fromLatin1(language));
            settle();
            for (const auto& [key, boot] : c.rows) {
                SCOPED_TRACE(std::string(language) + " " + key);
                // The row is found through its key, so the test doesn't depend on the order in
                // which the rows are shown. A key that isn't displayed gives -1, which the next
                // assertion stops before it reaches cellAt().
                const int row = int(table->displayedKeys().indexOf(QString::fromLatin1(key)));
                ASSERT_GE(row, 0);
                QAccessibleInterface* cell = view->tableInterface()->cellAt(row, c.column);
                ASSERT_NE(cell, nullptr);
                const bool german = QLatin1String(language) == QLatin1String("de");
                // Rule "2" starts on boot, so its cell must read "Yes" and then "Ja"; rule "1"
                // doesn't, so it must read "No" and then "Nein", never an empty text.
                const char* expected = boot ? (german ? "Ja" : "Yes") : (german ? "Nein" : "No");
                EXPECT_EQ(cell->text(QAccessible::Name), QString::fromLatin1(expected));
            }
        }
        // The locale object is shared, so without this the next table would be opened in German.
        LocaleSettings::instance().setLocaleRaw(u"en");
        settle();
    }
}

} // namespace
