// The web-mode users page: the load, the current user's card, the password change, and for an
// administrator the table with adding and deleting users. The list comes from the simulated
// service (admin and operator), the signed-in user from the loopback back end.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_input.h"
#include "app/screens/sign_in/web_user_management.h"
#include "app/screens/sign_in/web_users_page.h"
#include "shared/utils.h"
#include "tests/screens/web_support.h"

namespace {

// Drives the users page with two sources behind it: the loopback back end names the signed-in
// user, while the simulated service holds the user list and takes the add, delete and password
// calls. SetUp() links to the service and prepares "admin" as the answer; a test that wants
// another user or no back end changes that before open(), which shows the dialog and waits for the
// load. The fill helpers open a form and type into it but leave submitting to the test. The tests
// then compare the calls sent, the last notice and the table's rows.
const QString kAdminPassword = QStringLiteral("admin-password-1");
const QString kNewPassword = QStringLiteral("a-fresh-password-2");
// The message is what the notices show after "Error: ", so the tests of refused calls expect
// "Error: Not allowed".
const Json kRefused{{"code", 3010}, {"message", "Not allowed"}};

class WebUsers : public qvtest::WebPageTest {
protected:
    // The base class has to run first, as it points the web provider at the back end. signedInAs()
    // sends nothing; it sets the answer that a later open() will get.
    void SetUp() override {
        WebPageTest::SetUp();
        link();
        signedInAs("admin");
    }

public:
    // Public from here on because the rows of the mid-request test call the fill helpers through a
    // WebUsers&, which C++ forbids a derived test class for protected members. The name goes into
    // the JSON unescaped, so it must not hold quotes or backslashes.
    void signedInAs(const char* name) {
        backEnd.answer("/api/me", 200, QByteArray(R"({"username":")") + name + "\"}");
    }
    // Opens the page and waits for its load.
    void open(std::size_t backEndRequests = 1) {
        // backEndRequests counts from the start of the test, not from this opening. A second
        // open() with the default 1 therefore finds the count already met if the first one reached
        // the back end, and waits just for the provider to stop loading. Pass 0 when the base
        // address is unset, since no request will arrive.
        show(new QWidget, QSize(1200, 720));
        showAuthenticationSettingsDialog(window());
        settle();
        ASSERT_TRUE(waitForBackEnd(backEndRequests));
        settle();
    }
    // Holds the names of the rows made so far, which for a long list is fewer than the users
    // listed. The management section must be on screen.
    QStringList rows() { return find<WebUserManagement>("userManagementSection")->shownNames(); }
    // A first opening that finds no administrator signed in: the card and no management.
    void expectNoManagement(const char* shownName) {
        // After open(0) there was no request to wait for, so the log line is the sign that the
        // current user has been settled.
        ASSERT_TRUE(waitUntil([&] { return logged("current user is "); }));
        EXPECT_EQ(textOf("currentUserName"), shownName);
        EXPECT_EQ(textOf("currentUserRole"), "User");
        EXPECT_FALSE(has("userManagementSection"));
        EXPECT_TRUE(has("changePasswordButton"));
    }
    void fillChangePassword(const QString& current, const QString& next,
                            const QString& confirmation) {
        click("changePasswordButton");
        type("currentPasswordField", current);
        type("newPasswordField", next);
        type("confirmNewPasswordField", confirmation);
    }
    // The same password goes into both fields, so the confirmation matches. The box is clicked
    // rather than set, so admin expects a form whose box is still clear.
    void fillAddUser(const QString& name, const QString& password, bool admin) {
        click("addUserButton");
        type("newUsernameField", name);
        type("newUserPasswordField", password);
        type("newUserConfirmField", password);
        if (admin)
            click("adminUserBox");
    }
};

// A service listing many users: the table makes a batch of rows, and more as it is scrolled.
TEST_F(WebUsers, ALongListOfUsersGetsItsRowsAsItIsScrolled) {
    // Three batches on top of the service's own two users make a list that one batch cannot hold.
    // With a batch of 50, for example, that is 152 users, 50 rows at first, and user149 as the
    // last name because the count starts at 0.
    const int batch = WebUserManagement::kRowsBatch;
    for (int n = 0; n < 3 * batch; ++n)
        engine->state().webUsers.push_back(Json{
            {"username", "user" + std::to_string(n)}, {"isAdmin", false}, {"hashedPassword", "h"}});
    const int total = int(engine->state().webUsers.size());
    open();
    ASSERT_TRUE(has("userManagementSection"));
    EXPECT_EQ(rows().size(), batch);
    QScrollBar* bar =
        find<WebUserManagement>("userManagementSection")->scrollArea()->verticalScrollBar();
    // The limit of ten rounds ends the loop if scrolling stops adding rows, so that the failure
    // appears at the assertion below instead of as a hang.
    for (int i = 0; i < 10 && rows().size() < total; ++i) {
        // The maximum is read anew in each round because added rows make the scrolled area longer.
        bar->setValue(bar->maximum());
        settle();
    }
    ASSERT_EQ(rows().size(), total);
    EXPECT_EQ(rows().back(), QStringLiteral("user%1").arg(3 * batch - 1));
}

TEST_F(WebUsers, AnAdministratorSeesTheCardAndEveryUser) {
    engine->state().webUsers.push_back(
        {{"username", "second-admin"},
         {"isAdmin", true},
         {"hashedPassword", toStd(hashPassword(QStringLiteral("second-password-1")))}});
    open();
    // One load asks each source once. The back end's answer holds just a name; whether that user
    // is an administrator comes from the entry of the same name in the service's list.
    EXPECT_EQ(requests().filter("auth_user"), QStringList{"get_all_auth_user"});
    EXPECT_EQ(backEnd.paths(), std::vector<QByteArray>{"/api/me"});
    EXPECT_TRUE(logged("current user is WebAuthCredentials(username: admin, isAdmin: true)"));
    EXPECT_EQ(textOf("webUsersTitle"), "Authentication Settings");
    EXPECT_EQ(textOf("currentUserName"), "admin");
    EXPECT_EQ(textOf("currentUserRole"), "Admin");
    EXPECT_EQ(find("currentUserCopy")->toolTip(), "Copy username");
    EXPECT_EQ(find("changePasswordButton")->width(), 280);

    ASSERT_TRUE(has("userManagementSection"));
    EXPECT_EQ(rows(), (QStringList{"admin", "operator", "second-admin"}));
    // One's own row: "You" and no delete button; every other row, another admin's too: one.
    EXPECT_TRUE(has("user-admin-you"));
    EXPECT_FALSE(has("user-admin-delete"));
    EXPECT_FALSE(has("user-operator-you"));
    EXPECT_TRUE(has("user-operator-delete"));
    EXPECT_FALSE(has("user-second-admin-you"));
    EXPECT_TRUE(has("user-second-admin-delete"));
    EXPECT_EQ(find<QVChip>("user-second-admin-role")->text(), "Admin");
    EXPECT_EQ(find<QVChip>("user-admin-role")->text(), "Admin");
    EXPECT_EQ(find<QVChip>("user-operator-role")->text(), "User");
    EXPECT_EQ(find("user-operator-delete")->toolTip(), "Delete user");
    EXPECT_GE(find("usersTable")->width(), 952);

    click("webUsersBack");
    EXPECT_FALSE(has("webUsersModal"));
}

TEST_F(WebUsers, AUserWhoIsNoAdministratorSeesOnlyTheCard) {
    signedInAs("operator");
    open();
    expectNoManagement("operator");
}

TEST_F(WebUsers, TheBackEndOutOfReachShowsUnknown) {
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
    // Without an address the list still loads from the service, but nobody can be matched to it,
    // so the card falls back to "unknown" and the role "User".
    open(0);
    expectNoManagement("unknown");
    EXPECT_EQ(backEnd.connections, 0);
}

TEST_F(WebUsers, ANameThatIsNotListedShowsUnknown) {
    // The back end does answer here, but the name has no entry in the list. The card shows
    // "unknown" rather than the unmatched name.
    signedInAs("ghost");
    open();
    expectNoManagement("unknown");
}

TEST_F(WebUsers, AListThatFailsStopsTheLoad) {
    engine->failWith("get_all_auth_user", "sdk", kRefused, 1);
    // open() would wait for a back end request that does not come: the list is asked for first,
    // and its failure ends the load before the current user is looked up. The log line is awaited
    // instead.
    show(new QWidget, QSize(1200, 720));
    showAuthenticationSettingsDialog(window());
    ASSERT_TRUE(waitUntil([&] { return logged("Loading the web users failed"); }));
    settle();
    EXPECT_EQ(backEnd.connections, 0);
    EXPECT_EQ(textOf("currentUserName"), "unknown");
    EXPECT_EQ(lastNotice(), "");
}

TEST_F(WebUsers, CopyingNamesTheFieldInTheCardAndTheEnglishWordInTheTable) {
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
    LocaleSettings::instance().setLocaleRaw(u"de");
    open(0);
    // With no back end the card shows the translated word for an unknown user, and that shown text
    // is what gets copied.
    click("currentUserCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "unbekannt");
    EXPECT_EQ(lastNotice(), "Benutzername in die Zwischenablage kopiert");

    // The second opening has a back end again, so admin is recognised and the table with its copy
    // buttons appears.
    WebAuthenticationProvider::setBaseUrl(backEnd.url());
    open();
    click("user-operator-copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "operator");
    EXPECT_EQ(lastNotice(), "Username in die Zwischenablage kopiert");
}

} // namespace

namespace {

TEST_F(WebUsers, APasswordChangeSendsTheTypedPasswordsDigests) {
    open();
    // A failing check: its notice, nothing sent, the dialog and its input stay.
    fillChangePassword("wrong-password", kNewPassword, kNewPassword);
    click("changePasswordSubmit");
    EXPECT_EQ(lastNotice(), "Current password is incorrect");
    EXPECT_TRUE(has("changePasswordModal"));
    EXPECT_EQ(textOf("newPasswordField"), kNewPassword);

    // The other two fields still hold what was typed before the failed check, so correcting this
    // one is enough. kAdminPassword has to be the password behind admin's digest in the service's
    // list, or the check would fail again.
    replaceText("currentPasswordField", kAdminPassword);
    click("changePasswordSubmit");
    // The dialog closes on success, which makes its absence the sign that the call was answered.
    ASSERT_TRUE(waitUntil([&] { return !has("changePasswordModal"); }));
    ASSERT_EQ(sent("change_current_auth_user_password").size(), 1u);
    EXPECT_EQ(sent("change_current_auth_user_password")[0],
              (Json{{"username", "admin"},
                    {"oldPasswordHash", toStd(hashPassword(kAdminPassword))},
                    {"newPasswordHash", toStd(hashPassword(kNewPassword))}}));
    EXPECT_EQ(count("get_all_auth_user"), 2); // reloaded
    EXPECT_EQ(lastNotice(), "Password changed successfully!");
    // The form was emptied.
    click("changePasswordButton");
    EXPECT_EQ(textOf("currentPasswordField"), "");
    EXPECT_EQ(textOf("newPasswordField"), "");
    EXPECT_EQ(textOf("confirmNewPasswordField"), "");
}

TEST_F(WebUsers, PasswordFieldsAreMaskedWithBullets) {
    open();
    fillChangePassword(kAdminPassword, kNewPassword, kNewPassword);
    for (const char* field :
         {"currentPasswordField", "newPasswordField", "confirmNewPasswordField"}) {
        SCOPED_TRACE(field);
        const QLineEdit* edit = find<QVInput>(field)->lineEdit();
        // displayText() is what the field paints and text() what it holds, so the expected string
        // is one bullet (U+2022) for each character typed.
        EXPECT_EQ(edit->displayText(), QString(edit->text().size(), QChar(0x2022)));
    }
    // The first dialog has to be closed before the button for adding a user is clicked.
    pressEscape();
    fillAddUser("carol", kNewPassword, false);
    for (const char* field : {"newUserPasswordField", "newUserConfirmField"}) {
        SCOPED_TRACE(field);
        const QLineEdit* edit = find<QVInput>(field)->lineEdit();
        EXPECT_EQ(edit->displayText(), QString(kNewPassword.size(), QChar(0x2022)));
    }
}

TEST_F(WebUsers, ARefusedChangeIsShownAndKeepsTheDialog) {
    open();
    engine->failWith("change_current_auth_user_password", "sdk", kRefused, 1);
    fillChangePassword(kAdminPassword, kNewPassword, kNewPassword);
    click("changePasswordSubmit");
    // A refusal leaves the dialog open, so the notice is the one change that can be waited for.
    ASSERT_TRUE(waitUntil([&] { return lastNotice() == "Error: Not allowed"; })) << lastNotice();
    EXPECT_TRUE(has("changePasswordModal"));
    EXPECT_EQ(textOf("currentPasswordField"), kAdminPassword);
    // The single call is the load at opening: a refused change does not reload the list.
    EXPECT_EQ(count("get_all_auth_user"), 1);
}

TEST_F(WebUsers, WithoutACurrentUserAFilledFormSendsNothing) {
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
    open(0);
    fillChangePassword(kAdminPassword, kNewPassword, kNewPassword);
    click("changePasswordSubmit");
    // The form is filled correctly, so what stops the submit is the missing current user. It stops
    // without a notice, and the dialog stays.
    EXPECT_EQ(sent("change_current_auth_user_password").size(), 0u);
    EXPECT_EQ(lastNotice(), "");
    EXPECT_TRUE(has("changePasswordModal"));
}

TEST_F(WebUsers, TheFormsOutliveTheirDialogsUntilCancel) {
    open();
    // The form is not submitted in this test, so the new password may stay empty.
    fillChangePassword(kAdminPassword, "", "");
    auto* current = find<QVInput>("currentPasswordField");
    EXPECT_TRUE(current->isTextHidden());
    EXPECT_EQ(static_cast<QVIconButton*>(current->eyeButton())->glyph(), MaterialIcon::visibility);
    click(current->eyeButton());
    // Shown in clear, and the eye is crossed out.
    EXPECT_FALSE(current->isTextHidden());
    EXPECT_EQ(static_cast<QVIconButton*>(current->eyeButton())->glyph(),
              MaterialIcon::visibilityOff);
    // Escape closes the dialog but keeps the form: the text and the state of the eye are both back
    // at the next opening. Cancel, further down, resets the two of them.
    pressEscape();
    ASSERT_FALSE(has("changePasswordModal"));

    click("changePasswordButton");
    EXPECT_EQ(textOf("currentPasswordField"), kAdminPassword);
    EXPECT_FALSE(find<QVInput>("currentPasswordField")->isTextHidden());
    click("changePasswordCancel");
    click("changePasswordButton");
    EXPECT_EQ(textOf("currentPasswordField"), "");
    EXPECT_TRUE(find<QVInput>("currentPasswordField")->isTextHidden());
    pressEscape();

    // The same for the new user's form, its box included.
    fillAddUser("carol", "", /*admin=*/true);
    // The icon follows the box: the administrator's glyph while it is ticked, and the plain person
    // once Cancel has cleared it.
    EXPECT_EQ(find<QVIcon>("adminUserIcon")->glyph(), MaterialIcon::adminPanelSettings);
    pressEscape();
    click("addUserButton");
    EXPECT_EQ(textOf("newUsernameField"), "carol");
    EXPECT_TRUE(find<QVCheckbox>("adminUserBox")->value());
    click("addUserCancel");
    click("addUserButton");
    EXPECT_EQ(textOf("newUsernameField"), "");
    EXPECT_FALSE(find<QVCheckbox>("adminUserBox")->value());
    EXPECT_EQ(find<QVIcon>("adminUserIcon")->glyph(), MaterialIcon::personOutline);
}

TEST_F(WebUsers, AddingAUser) {
    open();
    // The name is compared trimmed and without regard to case, so "  ADMIN " collides with the
    // listed "admin" and the add is stopped before anything is sent.
    fillAddUser("  ADMIN ", kNewPassword, false);
    click("addUserSubmit");
    EXPECT_EQ(lastNotice(), "Username already exists");
    EXPECT_EQ(sent("add_auth_user").size(), 0u);

    // The passwords from the first attempt are still in the form. The spaces around the name are
    // dropped before sending, so both the call and the notice carry "carol".
    replaceText("newUsernameField", " carol ");
    click("adminUserBox");
    click("addUserSubmit");
    ASSERT_TRUE(waitUntil([&] { return !has("addUserModal"); }));
    ASSERT_EQ(sent("add_auth_user").size(), 1u);
    EXPECT_EQ(sent("add_auth_user")[0],
              (Json{{"user",
                     {{"username", "carol"},
                      {"isAdmin", true},
                      {"hashedPassword", toStd(hashPassword(kNewPassword))}}}}));
    EXPECT_EQ(lastNotice(), "User carol added successfully!");
    EXPECT_EQ(rows(), (QStringList{"admin", "operator", "carol"}));
    EXPECT_EQ(find<QVChip>("user-carol-role")->text(), "Admin");
    EXPECT_TRUE(has("user-carol-delete"));
}

TEST_F(WebUsers, ANameListedTwiceIsTwoRowsKeptInPlace) {
    // The second operator has the other role, which is what lets the test tell the two entries
    // apart.
    engine->state().webUsers.push_back(
        {{"username", "operator"},
         {"isAdmin", true},
         {"hashedPassword", toStd(hashPassword(QStringLiteral("other-password-1")))}});
    open();
    EXPECT_EQ(rows(), (QStringList{"admin", "operator", "operator"}));
    const auto section = find<WebUserManagement>("userManagementSection");
    const auto operators = [&] {
        return section->findChildren<QWidget*>(QStringLiteral("user-operator"));
    };
    // The widgets themselves are kept, so that the comparison at the end can tell updated rows
    // from rebuilt ones with the same content.
    const QList<QWidget*> before = operators();
    ASSERT_EQ(before.size(), 2);
    QStringList roles;
    for (QWidget* row : before)
        roles << row->findChild<QVChip*>(QStringLiteral("user-operator-role"))->text();
    // Sorted because the order in which findChildren() returns the rows is not what is being
    // tested.
    roles.sort();
    EXPECT_EQ(roles, (QStringList{"Admin", "User"})) << "each row shows its own entry";

    // Adding a user changes the list while it holds the repeated name. A table that found its rows
    // by name alone could mix up or drop one of the two operators here.
    fillAddUser("carol", kNewPassword, false);
    click("addUserSubmit");
    ASSERT_TRUE(waitUntil([&] { return !has("addUserModal"); }));
    EXPECT_EQ(rows(), (QStringList{"admin", "operator", "operator", "carol"}));
    EXPECT_EQ(operators(), before) << "the rows are updated in place";
}

TEST_F(WebUsers, ARefusedAddIsShownAndKeepsTheDialog) {
    open();
    engine->failWith("add_auth_user", "sdk", kRefused, 1);
    fillAddUser("carol", kNewPassword, false);
    click("addUserSubmit");
    ASSERT_TRUE(waitUntil([&] { return lastNotice() == "Error: Not allowed"; })) << lastNotice();
    EXPECT_TRUE(has("addUserModal"));
    EXPECT_EQ(textOf("newUsernameField"), "carol");
    // The new user gets no row until the service has accepted the call.
    EXPECT_EQ(rows(), (QStringList{"admin", "operator"}));
}

TEST_F(WebUsers, DeletingAUserAsksFirst) {
    open();
    click("user-operator-delete");
    ASSERT_TRUE(has("deleteUserModal"));
    EXPECT_EQ(textOf("deleteUserModal"), "Confirm Delete");
    EXPECT_EQ(textOf("deleteUserText"), "Are you sure you want to delete user: operator");
    click("deleteUserCancel");
    EXPECT_FALSE(has("deleteUserModal"));
    EXPECT_EQ(sent("delete_auth_user").size(), 0u);

    // A refusal keeps the row and says why.
    engine->failWith("delete_auth_user", "sdk", kRefused, 1);
    click("user-operator-delete");
    click("deleteUserConfirm");
    ASSERT_TRUE(waitUntil([&] { return lastNotice() == "Error: Not allowed"; })) << lastNotice();
    EXPECT_EQ(rows(), (QStringList{"admin", "operator"}));

    // The refusal was set for one call, so the same two clicks now go through.
    click("user-operator-delete");
    click("deleteUserConfirm");
    // The question closes on the confirming click, before the outcome is awaited, whereas the add
    // and password dialogs stay open until their call succeeds.
    EXPECT_FALSE(has("deleteUserModal"));
    ASSERT_TRUE(waitUntil([&] { return lastNotice() == "User operator deleted"; })) << lastNotice();
    EXPECT_EQ(sent("delete_auth_user").back(), (Json{{"username", "operator"}}));
    EXPECT_EQ(rows(), QStringList{"admin"});
}

TEST_F(WebUsers, APageClosedMidRequestShowsNothingOfTheOutcome) {
    struct Row {
        const char* procedure;
        std::function<void(WebUsers&)> start;
    };
    const Row rows[] = {
        {"add_auth_user",
         [](WebUsers& t) {
             t.fillAddUser("carol", kNewPassword, false);
             t.click("addUserSubmit");
         }},
        {"change_current_auth_user_password",
         [](WebUsers& t) {
             t.fillChangePassword(kAdminPassword, kNewPassword, kNewPassword);
             t.click("changePasswordSubmit");
         }},
        {"delete_auth_user",
         [](WebUsers& t) {
             t.click("user-operator-delete");
             t.click("deleteUserConfirm");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.procedure);
        open();
        // Held after open(), so that the page has loaded normally. The request is still recorded
        // while its answer is kept back, which lets the wait below see that it is under way.
        engine->hold(QString::fromLatin1(row.procedure));
        row.start(*this);
        ASSERT_TRUE(waitUntil([&] { return sent(row.procedure).size() == 1; }));
        qv::shell_ports::alerts().closeAllDialogs(); // as a lost link does
        settle();
        ASSERT_FALSE(has("webUsersModal"));
        // The answer arrives once the page is gone. On an open page each of these calls would end
        // in a success notice, so an empty notice shows that the outcome was dropped.
        engine->release(QString::fromLatin1(row.procedure));
        settle();
        EXPECT_EQ(lastNotice(), "");
    }
}

TEST_F(WebUsers, NoDigestIsShownOrLogged) {
    open();
    fillChangePassword(kAdminPassword, kNewPassword, kNewPassword);
    click("changePasswordSubmit");
    ASSERT_TRUE(waitUntil([&] { return lastNotice() == "Password changed successfully!"; }));
    fillAddUser("carol", kNewPassword, true);
    click("addUserSubmit");
    // Three rows are admin, operator and the new carol, so both operations have finished before
    // the texts are collected.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }));
    // The operator's digest belongs here although nothing is done to that user: the page received
    // it with the list. The passwords themselves are looked for as well.
    const QStringList secrets = {hashPassword(kAdminPassword), hashPassword(kNewPassword),
                                 hashPassword(QStringLiteral("operator-password-1")),
                                 kAdminPassword, kNewPassword};
    const QString everything = log->lines.join('\n') + visibleTexts().join('\n');
    // An empty log would let the search below pass without having checked any logging.
    ASSERT_FALSE(log->lines.isEmpty());
    for (const QString& secret : secrets)
        EXPECT_FALSE(everything.contains(secret)) << secret;
}

} // namespace
