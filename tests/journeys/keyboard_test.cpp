// The program without a mouse: the sign-in forms, the settings dialog and the rule editor are
// filled and submitted with Tab, typing and Enter alone; and every control the journeys press
// tells assistive tools its name (its visible text, or the tool tip of an icon button).
#include "tests/journeys/journey_fixture.h"

#include <QAccessible>
#include <QApplication>

#include "app/components/qv_button.h"
#include "app/components/qv_icon_button.h"
#include "tests/screens/platform_access_support.h"

namespace {

using namespace std::chrono_literals;

// Tab, typing and Enter on whatever has the keyboard, over either fixture: Base gives the window
// (top) and what runs after each key (afterKey).
template <class Base> class WithKeyboard : public Base {
protected:
    virtual QWidget* top() = 0;
    virtual void afterKey() = 0;

    static QWidget* focused() { return QApplication::focusWidget(); }
    static bool focusIn(const QString& name) {
        for (QWidget* w = focused(); w; w = w->parentWidget())
            if (w->objectName() == name)
                return true;
        return false;
    }
    void activate() {
        top()->activateWindow();
        QApplication::setActiveWindow(top());
        afterKey();
    }
    void press(Qt::Key key) {
        QTest::keyClick(focused() ? focused() : top(), key);
        afterKey();
    }
    void typeText(const QString& text) {
        ASSERT_TRUE(focused());
        QTest::keyClicks(focused(), text);
        afterKey();
    }
    // Tab until the keyboard is in the control; a failure when a whole round never reaches it.
    void tabTo(const QString& name) {
        ASSERT_TRUE(this->has(name)) << name.toStdString() << " is not shown";
        for (int i = 0; i < 80 && !focusIn(name); ++i)
            press(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(name)) << "Tab never reaches " << name.toStdString() << "; it is in "
                                   << (focused() ? focused()->objectName().toStdString() : "none");
    }
    void tabToAndEnter(const QString& name) {
        ASSERT_NO_FATAL_FAILURE(tabTo(name));
        press(Qt::Key_Return);
    }
};

class KeyboardJourney : public WithKeyboard<qvtest::JourneyTest> {
protected:
    QWidget* top() override { return window.get(); }
    void afterKey() override {
        qvtest::pumpEvents();
        clock.settle();
    }
    void startAt(const char* scenario, const char* page) {
        startService({QString::fromLatin1(scenario)});
        startProgram();
        ASSERT_TRUE(find(QString::fromLatin1(page)));
        activate();
    }
    // As tabTo, once the control has come.
    void tabTo(const QString& name) {
        waitUntil([&] { return has(name); });
        WithKeyboard::tabTo(name);
    }
    void tabToAndEnter(const QString& name) {
        ASSERT_NO_FATAL_FAILURE(tabTo(name));
        press(Qt::Key_Return);
    }
};

// --- sign-in ------------------------------------------------------------------------------------

struct SignIn {
    const char* form;
    const char* opener;             // the link that shows the form (nullptr: shown first)
    const char* field;              // its first field
    std::vector<std::string> typed; // one text a field, Tab between them, then Enter
    const char* codeField;          // the one-time code's form, when the account asks for one
};

void PrintTo(const SignIn& s, std::ostream* os) {
    *os << s.form;
}

class KeyboardSignIn : public KeyboardJourney, public ::testing::WithParamInterface<SignIn> {};

TEST_P(KeyboardSignIn, ReachesThePageWithTabTypingAndEnter) {
    const SignIn& s = GetParam();
    startAt("no-token", "authCard");
    if (s.opener) {
        ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QString::fromLatin1(s.opener)));
    }
    ASSERT_NO_FATAL_FAILURE(tabTo(QString::fromLatin1(s.field)));
    for (std::size_t i = 0; i < s.typed.size(); ++i) {
        if (i > 0)
            press(Qt::Key_Tab);
        typeText(QString::fromStdString(s.typed[i]));
    }
    press(Qt::Key_Return);
    if (s.codeField) {
        ASSERT_NO_FATAL_FAILURE(tabTo(QString::fromLatin1(s.codeField)));
        typeText(QStringLiteral("123456"));
        press(Qt::Key_Return);
    }
    // Single sign-on polls for its token.
    for (int i = 0; i < 20 && !has(QStringLiteral("pellatineAccessPage")); ++i) {
        clock.advance(1s);
        waitUntil([&] { return has(QStringLiteral("pellatineAccessPage")); }, 500ms);
    }
    EXPECT_TRUE(find(QStringLiteral("pellatineAccessPage")));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, KeyboardSignIn,
    ::testing::Values(
        SignIn{
            "password", nullptr, "emailField", {"demo@quorvane.example", "demo-password"}, nullptr},
        SignIn{
            "code", nullptr, "emailField", {"mfa@quorvane.example", "demo-password"}, "otpField"},
        SignIn{"token",
               "tokenButton",
               "tokenField",
               {std::string(Config::USER_TOKEN_PREFIX) + "_demo_7Hn2kQ9vXc4LmP0s"},
               nullptr},
        SignIn{"sso", "ssoButton", "ssoEmailField", {"sso@quorvane.example"}, nullptr}),
    [](const auto& info) { return std::string(info.param.form); });

// --- settings and the rule editor ---------------------------------------------------------------

TEST_F(KeyboardJourney, TheSettingsDialogIsWorkedFromTheKeyboard) {
    startAt("signed-in", "pellatineAccessPage");
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("QVTopbar.user")));
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("QVTopbarMenu.settings")));
    ASSERT_TRUE(find(QStringLiteral("settingsDialog")));
    clock.advance(100ms);
    ASSERT_TRUE(waitUntil([&] { return received("set_ipv6_manual_mode"); }));
    qvtest::pumpUntilIdle(1s);

    std::size_t mark = journal.size();
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("runOnBootSwitch")));
    EXPECT_TRUE(waitUntil([&] {
        return QFile::exists(dir.file(QStringLiteral("config/autostart/quorvane-zebn.desktop")));
    }));

    // Tab into the field selects what it holds: typing replaces it, Tab sends it.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("dnsField")));
    typeText(QStringLiteral("8.8.8.8"));
    press(Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return received("set_dns_server", mark); }));
    EXPECT_EQ(sent("set_dns_server", mark).back(), (Json{{"dnsServer", "8.8.8.8"}}));

    // An arrow steps to the next port, which asks for the restart; Enter on Cancel keeps "Auto".
    mark = journal.size();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("portBox")));
    press(Qt::Key_Down);
    clock.advance(100ms);
    ASSERT_TRUE(find(QStringLiteral("restartPrompt")));
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("restartCancel")));
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("restartPrompt")); }));
    EXPECT_EQ(qobject_cast<QComboBox*>(find(QStringLiteral("portBox")))->currentText(), "Auto");

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("portBox")));
    press(Qt::Key_Down);
    clock.advance(100ms);
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("restartConfirm")));
    ASSERT_TRUE(waitUntil([&] { return received("do_restart_service", mark); }));
    ASSERT_EQ(sent("do_set_sdk_config", mark).size(), 1u);
    EXPECT_EQ(sent("do_set_sdk_config", mark)[0]["sdkNodePort"], Json(3001));
}

// The rules panel on the in-process service: the page itself opens only in its own mode.
class KeyboardRuleEditor : public WithKeyboard<qvtest::PlatformAccessScreenTest> {
protected:
    QWidget* top() override { return window(); }
    void afterKey() override { settle(); }
};

TEST_F(KeyboardRuleEditor, ARuleIsCreatedWithTabTypingAndEnter) {
    showPanel();
    activate();
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("createRuleButton")));
    ASSERT_TRUE(has(QStringLiteral("ruleEditorDialog")));

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("ruleNameField")));
    typeText(QStringLiteral("Office"));
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("dataSourceButton")));
    advance(100ms);
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("selectRow-0")));
    advance(100ms);
    ASSERT_FALSE(has(QStringLiteral("selectDialog")));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("sourceFilterField")));
    typeText(QStringLiteral("src 10.0.0.0/8"));
    // Tab leaves a field of several lines rather than typing a tab into it.
    press(Qt::Key_Tab);
    EXPECT_EQ(fieldText("sourceFilterField"), "src 10.0.0.0/8");
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("destinationFilterField")));
    typeText(QStringLiteral("tcp;any;!80"));
    ASSERT_NO_FATAL_FAILURE(tabToAndEnter(QStringLiteral("saveRuleButton")));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("ruleEditorDialog")); }));
    const auto stored = sent("do_set_platform_route_constraint");
    ASSERT_EQ(stored.size(), 1u);
    const Json& rule = stored[0]["platformrouteConstraint"];
    EXPECT_EQ(rule["filterName"], "Office");
    EXPECT_EQ(rule["dataSourceFilter"], "src 10.0.0.0/8");
    EXPECT_EQ(rule["destinationFilters"].size(), 1u);
    ASSERT_EQ(sent("get_parse_dest_filter").size(), 1u);
    EXPECT_EQ(sent("get_parse_dest_filter")[0]["destination_filters"],
              Json::array({"tcp;any;!80"}));
}

// --- names --------------------------------------------------------------------------------------

// What assistive tools read as the control's name.
QString accessibleName(QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    return face ? face->text(QAccessible::Name) : QString();
}

// What the name must be: a button's visible label, or for one without, its tool tip.
QString expectedName(QWidget* w) {
    if (auto* b = qobject_cast<QVButton*>(w); b && !b->label().isEmpty())
        return b->label();
    if (qobject_cast<QVIconButton*>(w))
        return w->toolTip();
    return {};
}

class Names : public KeyboardJourney {
protected:
    // Every shown control of these names: a name, and the one it must have where one is known.
    void expectNamed(const QStringList& names) {
        for (const QString& name : names) {
            QWidget* w = find(name);
            if (!w)
                continue;
            const QString spoken = accessibleName(w);
            const QString wanted = expectedName(w);
            EXPECT_FALSE(spoken.isEmpty()) << name.toStdString() << " has no accessible name";
            // The visible label, to which a name may add what the control acts on ("Pu1 node,
            // Automatic" among five "Automatic" selectors).
            if (!wanted.isEmpty()) {
                EXPECT_TRUE(spoken == wanted || spoken.contains(wanted))
                    << name.toStdString() << ": " << spoken.toStdString();
            }
        }
    }
};

TEST_F(Names, EveryControlTheJourneysPressHasAnAccessibleName) {
    startAt("signed-in", "pellatineAccessPage");
    expectNamed({"QVTopbar.user", "connectButton", "selectTargetCountryButton",
                 "customizeNodesButton", "mapToggleButton", "autoRetryBox", "killSwitchBox",
                 "sideBar-pellatineAccess", "sideBar-pellatineServices"});
    click(QStringLiteral("customizeNodesButton"));
    expectNamed({"node-pu1", "node-pu2", "node-slave", "node-master", "node-vant"});
    click(QStringLiteral("node-master"));
    expectNamed({"selectRow-0", "selectRow-1"});
    QTest::keyClick(focused() ? focused() : window.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !has(QStringLiteral("selectDialog")); }));

    click(QStringLiteral("QVTopbar.user"));
    expectNamed({"QVTopbarMenu.settings", "QVTopbarMenu.changeLanguage", "QVTopbarMenu.reportBug"});
    click(QStringLiteral("QVTopbarMenu.settings"));
    expectNamed({"runOnBootSwitch", "debugLogSwitch", "datetimeLogSwitch", "refreshPeriodBox",
                 "portBox", "dnsField", "ipv6Switch"});
    click(QStringLiteral("debugLogSwitch"));
    expectNamed({"restartConfirm", "restartCancel"});
    click(QStringLiteral("restartCancel"));
    QVModalHost::of(window.get())->closeAll();
    qvtest::pumpEvents();

    click(QStringLiteral("QVTopbar.user"));
    click(QStringLiteral("QVTopbarMenu.reportBug"));
    ASSERT_TRUE(find(QStringLiteral("logView")));
    expectNamed({"logCopyButton", "logReloadButton", "logSendEmailButton"});
    QVModalHost::of(window.get())->closeAll();
    qvtest::pumpEvents();

    click(QStringLiteral("sideBar-pellatineServices"));
    ASSERT_TRUE(find(QStringLiteral("pellatineServicePage")));
    const QString wiki = QStringLiteral("service-65f0bb0000000000000000b1-");
    expectNamed({wiki + "connect", wiki + "open", wiki + "info"});
}

TEST_F(Names, TheSignInControlsHaveAccessibleNames) {
    startAt("no-token", "authCard");
    expectNamed({"emailField", "passwordField", "signInButton", "ssoButton", "tokenButton",
                 "LayoutCentered.changeLanguage"});
}

} // namespace
