// The web-mode sign-in page: what it sends, what a refusal shows, the button while the back end
// has not answered, and the page as the shell shows it.
#include "app/components/qv_error_text.h"
#include "app/main_app.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/screens/sign_in/web_auth_page.h"
#include "tests/screens/web_support.h"

namespace {

class WebSignIn : public qvtest::WebPageTest {
protected:
    void open() {
        show(new WebAuthPage(web(), get<AuthProvider>(), [this] { ++loggedIn; }));
    }
    Json lastBody() const { return json::parse(QString::fromUtf8(backEnd.received.back().body)); }
    int loggedIn = 0;
};

TEST_F(WebSignIn, ARefusalKeepsTheFieldsAndASuccessClearsTheMessage) {
    backEnd.answer("/api/login", 401, R"({"message":"Account locked"})");
    open();
    EXPECT_FALSE(has("webAuthError"));
    type("usernameField", " admin ");
    type("passwordField", " pw ");
    click("loginButton");
    ASSERT_TRUE(waitForBackEnd(1));
    settle();
    EXPECT_EQ(backEnd.received.back().path, "/api/login");
    // The name is trimmed, the password is sent as typed.
    EXPECT_EQ(lastBody(), (Json{{"username", "admin"}, {"password", " pw "}}));
    EXPECT_TRUE(has("webAuthError"));
    EXPECT_EQ(textOf("webAuthError"), "Account locked");
    EXPECT_EQ(textOf("usernameField"), " admin ");
    EXPECT_EQ(textOf("passwordField"), " pw ");
    EXPECT_EQ(loggedIn, 0);

    // Enter in the password field signs in as the button does.
    backEnd.answer("/api/login", 200, "{}");
    pressEnter("passwordField");
    ASSERT_TRUE(waitForBackEnd(2));
    settle();
    EXPECT_EQ(loggedIn, 1);
    EXPECT_FALSE(has("webAuthError"));
    EXPECT_TRUE(web().isAuthenticated());
}

TEST_F(WebSignIn, TheButtonIsInertUntilTheBackEndAnswers) {
    backEnd.answer("/api/login", 401, "{}");
    backEnd.hold();
    open();
    click("loginButton");
    ASSERT_TRUE(waitUntil([&] { return backEnd.received.size() == 1; }));
    auto* button = find<QVButton>("loginButton");
    EXPECT_TRUE(button->isLoading());
    qvtest::ChangeCount changes(&web());
    click("loginButton");
    EXPECT_EQ(changes.count(), 0); // no second sign-in started
    backEnd.release();
    ASSERT_TRUE(waitUntil([&] { return !web().isLoading(); }));
    settle();
    EXPECT_FALSE(button->isLoading());
    // A refusal without a message of its own.
    EXPECT_EQ(textOf("webAuthError"), "Invalid username or password");
    EXPECT_EQ(backEnd.received.size(), 1u);
}

TEST_F(WebSignIn, WithoutAnAddressNothingIsSent) {
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
    open();
    type("usernameField", "admin");
    click("loginButton");
    ASSERT_TRUE(waitUntil([&] { return has("webAuthError"); }));
    EXPECT_EQ(textOf("webAuthError"), "Connection error. Please try again.");
    EXPECT_EQ(backEnd.connections, 0);
    // The texts of the back end's answers are not translated; the page's own are.
    LocaleSettings::instance().setLocaleRaw(u"de");
    settle();
    EXPECT_EQ(textOf("webAuthError"), "Connection error. Please try again.");
    EXPECT_NE(textOf("webAuthIntro"), "Enter your local credentials to access this page");
}

TEST_F(WebSignIn, TheShellShowsItAndASignInStartsTheBoot) {
    scenario("signed-in");
    MainAppOnDesktop* main = showMainWindow(/*start=*/false);
    get<AppRouterProvider>().navigateTo(AppRoute::webAuthLogin, true);
    settle();
    ASSERT_TRUE(has("webAuthPage"));
    backEnd.answer("/api/login", 200, "{}");
    type("usernameField", "admin");
    type("passwordField", "admin-password-1");
    click("loginButton");
    ASSERT_TRUE(waitUntil([&] { return has("pellatineAccessPage"); }));
    EXPECT_EQ(main->findChild<MainApp*>()->shownRoute(), AppRoute::pellatineAccess);
}

} // namespace
