// The sign-in card as the user meets it: each form against the simulated service, its failures
// as the user reads them, and what goes on the wire.

#include <functional>

#include <QLineEdit>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/screens/sign_in/auth_card.h"
#include "config/web_console.h"
#include "shared/errors.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qv::sim::SimReply;
using Script = std::function<void(SimEngine&)>;

// The first is the general text for a failed password sign-in. The second goes with a return to
// the password form, and the third belongs to single sign-on, whose form stays open.
constexpr const char* kUnknownError = "Unknown error, please try again.";
constexpr const char* kLoginAgain = "Please login again";
constexpr const char* kUnknownResponse = "Unknown response. Please login again";

// A refusal of the platform carries its code as a string under "platform_code", unlike an error of
// the service, which has "code" and "message".
Json platformError(const char* code) {
    return Json{{"platform_code", code}};
}

// The message is filler: the tests expect the card's own texts, which are chosen by the kind of
// error, and never this one.
Json serviceError(QuorvaneSDKError error) {
    return Json{{"code", sdkErrorCode(error)}, {"message", "refused by the service"}};
}

// The next requests of the procedure (every one: -1) fail this way.
Script failing(const char* procedure, const char* errorClass, Json data, int times = 1) {
    // Captured by value, because the script runs long after failing() has returned. The procedure
    // and class are kept as plain pointers, so callers must pass string literals or others that
    // live as long.
    return [=](SimEngine& e) {
        e.failWith(QString::fromLatin1(procedure), QString::fromLatin1(errorClass), data, times);
    };
}

// The identity cannot be loaded after the service accepted the sign-in.
Script noIdentity(int times = 1) {
    // The sign-in itself succeeds and only the request for the user's data is refused, which is a
    // separate path through the card. Pass -1 to refuse it on every attempt.
    return failing("get_platform_user_info", "platform", platformError("ERR_AUTH_REQUIRED"), times);
}

// The card is shown on its own, without the main window, so success is read from the route and not
// from a page. The helpers are public because the rows of one table call them from plain lambdas.
class SignInCard : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        scenario("no-token");
        boot();
        card = show(new AuthCard(get<AuthProvider>(), get<AppRouterProvider>()));
    }

public:
    // An empty string means that no error is on show, because the label is looked for first; tests
    // can compare with "" without a missing widget getting in the way.
    QString error() { return has(QStringLiteral("errorText")) ? textOf("errorText") : QString(); }
    AppRoute route() { return get<AppRouterProvider>().route(); }
    // This waits for the route to change and does not just read it, so it belongs inside an
    // assertion, after the step that should sign the user in.
    bool signedIn() {
        return waitUntil([&] { return route() == AppRoute::pellatineAccess; });
    }
    // The text is replaced and not appended, since the card keeps what was typed after some
    // failures and the tables sign in several times on one card.
    void signInWithPassword(const char* email, const char* password) {
        replaceText(QStringLiteral("emailField"), QString::fromLatin1(email));
        replaceText(QStringLiteral("passwordField"), QString::fromLatin1(password));
        click(QStringLiteral("signInButton"));
    }
    // A failed attempt leaves the form open, and ssoButton is the way in from the password form.
    // The check lets the same call serve for a first try and for a retry.
    void startSingleSignOn(const char* email = "sso@quorvane.example") {
        if (!has(QStringLiteral("ssoForm")))
            click(QStringLiteral("ssoButton"));
        replaceText(QStringLiteral("ssoEmailField"), QString::fromLatin1(email));
        click(QStringLiteral("ssoSignInButton"));
    }
    // Counts the requests that reached the engine, answered or not, so a poll held back by a test
    // is already in the number.
    int polls() { return count(QStringLiteral("do_platform_user_sso_get_token")); }

    // Set by SetUp once the card is shown. The test that ends the card in the middle of a poll
    // deletes it through this pointer.
    AuthCard* card = nullptr;
};

TEST_F(SignInCard, PasswordFailuresAsTheUserReadsThem) {
    struct Row {
        const char* what;
        Script script;
        const char* message;
        bool logged;
    };
    // The scripted failures are used up by one request, so each row starts clean. The override in
    // the last row is not, which is why no row may follow it. As for the log, plain refusals of
    // the platform are not written there, while errors of the service, unknown classes and
    // unreadable replies are.
    const Row rows[] = {
        {"wrong password", nullptr, "Incorrect email or password.", false},
        {"other refusal of the platform",
         failing("do_platform_user_login", "platform", platformError("ERR_USER_NOT_VERIFIED")),
         kUnknownError, false},
        {"the platform's refusal relayed by the service",
         failing("do_platform_user_login", "sdk",
                 serviceError(QuorvaneSDKError::platform_responded_error)),
         "Incorrect email or password.", true},
        {"other error of the service",
         failing("do_platform_user_login", "sdk", serviceError(QuorvaneSDKError::internal_error)),
         kUnknownError, true},
        {"identity not loadable", noIdentity(), kUnknownError, false},
        // Neither kind says anything about the password: both fields stay as typed.
        {"error of an unknown class", failing("do_platform_user_login", "generic", Json::object()),
         kUnknownError, true},
        {"unreadable reply (kept last: it stays)",
         [](SimEngine& e) {
             e.overrideHandler(QStringLiteral("do_platform_user_login"),
                               [](SimEngine&, const Json&) { return SimReply::ok(); });
         },
         kUnknownError, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A row without a script relies on the simulated service itself to refuse the wrong
        // password.
        if (row.script)
            row.script(*engine);
        // The log grows over the whole test, so it is emptied here; a line from an earlier row
        // would otherwise satisfy the check below.
        log->lines.clear();
        // Scripted rows use the right password, so the script is the only possible cause of the
        // failure. The spaces around the email must still be in the field afterwards: trimming is
        // for the wire only.
        signInWithPassword(" demo@quorvane.example ", row.script ? "demo-password" : " pw ");
        ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
        EXPECT_EQ(error(), row.message);
        EXPECT_EQ(textOf("emailField"), " demo@quorvane.example ");
        EXPECT_FALSE(textOf("passwordField").isEmpty());
        EXPECT_TRUE(has(QStringLiteral("passwordForm")));
        EXPECT_FALSE(find<QVButton>(QStringLiteral("signInButton"))->isLoading());
        EXPECT_EQ(logged(QStringLiteral("Sign-in failed")), row.logged);
        EXPECT_EQ(route(), AppRoute::signin);
    }
    // One more typed character removes the error, so an old message does not stand beside new
    // input.
    type(QStringLiteral("emailField"), QStringLiteral("x"));
    EXPECT_EQ(error(), "");
}

TEST_F(SignInCard, ThePasswordIsMaskedWithBullets) {
    // Five characters, one of them a space, so the display must be exactly five bullets: the space
    // is masked like the rest.
    replaceText(QStringLiteral("passwordField"), QStringLiteral("pw 42"));
    const QLineEdit* edit = find<QVInput>(QStringLiteral("passwordField"))->lineEdit();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->displayText(), QString(5, QChar(0x2022)));
}

TEST_F(SignInCard, PasswordSignInSendsTheTrimmedEmailAndThePasswordAsTyped) {
    // The login is refused to keep the test on the sign-in card. Only the request matters here,
    // not what follows from it.
    engine->overrideHandler(QStringLiteral("do_platform_user_login"), [](SimEngine&, const Json&) {
        return SimReply::platform("ERR_USER_EMAIL_PASSWORD_INCORRECT");
    });
    // Two spaces before the email and a space and a tab after it are cut off. The spaces in and
    // around the password are part of it and must arrive unchanged.
    signInWithPassword("  demo@quorvane.example \t", " pass word ");
    ASSERT_EQ(sent("do_platform_user_login").size(), 1u);
    EXPECT_EQ(sent("do_platform_user_login").front(),
              (Json{{"email", "demo@quorvane.example"}, {"password", " pass word "}}));
}

TEST_F(SignInCard, PasswordSignInOpensTheAccessPage) {
    replaceText(QStringLiteral("emailField"), QStringLiteral("demo@quorvane.example"));
    replaceText(QStringLiteral("passwordField"), QStringLiteral("demo-password"));
    // Submitted with Enter and not with the button, so this also covers the keyboard path through
    // the form.
    pressEnter(QStringLiteral("passwordField"));
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(get<AuthProvider>().status(), AuthStatus::loggedIn);
    EXPECT_EQ(get<AuthProvider>().userName(), QStringLiteral("Dana Demo"));
    EXPECT_EQ(error(), "");
}

TEST_F(SignInCard, OneTimeCode) {
    signInWithPassword("mfa@quorvane.example", "demo-password");
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("mfaForm")); }));
    EXPECT_EQ(error(), "");

    // The field keeps digits only: of "9a9-9b 99x9" the letters, the dash and the space are
    // dropped and six nines remain, a well-formed but wrong code.
    type(QStringLiteral("otpField"), QStringLiteral("9a9-9b 99x9"));
    EXPECT_EQ(textOf("otpField"), "999999");
    click(QStringLiteral("otpButton"));
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(error(), "Invalid code. Please try again");
    // A wrong code keeps the form and the typed digits, so the user can correct them; other
    // failures leave this form, as the next test shows.
    EXPECT_EQ(textOf("otpField"), "999999");
    EXPECT_TRUE(has(QStringLiteral("mfaForm")));

    replaceText(QStringLiteral("otpField"), QStringLiteral("123456"));
    pressEnter(QStringLiteral("otpField"));
    ASSERT_TRUE(signedIn());
    // The last request is taken because the rejected code was sent before it and is still on
    // record.
    const Json answer = sent("do_platform_user_response_mfa").back();
    EXPECT_EQ(answer["mfaType"], "totp");
    EXPECT_EQ(answer["mfaResponse"], "123456");
}

TEST_F(SignInCard, OneTimeCodeFailuresOtherThanAWrongCodeGoBackToThePasswordForm) {
    const std::pair<const char*, Script> rows[] = {
        {"expired challenge",
         failing("do_platform_user_response_mfa", "platform", platformError("ERR_MFA_EXPIRED"))},
        {"error of the service", failing("do_platform_user_response_mfa", "sdk",
                                         serviceError(QuorvaneSDKError::internal_error))},
    };
    // Both rows run on one card. That works because each failure ends on the password form, which
    // is where the next round begins.
    for (const auto& [what, script] : rows) {
        SCOPED_TRACE(what);
        signInWithPassword("mfa@quorvane.example", "demo-password");
        ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("mfaForm")); }));
        // Installed once the form is up, for the single answer that follows. The next round's code
        // would meet the service's normal reply if its own script were not set.
        script(*engine);
        type(QStringLiteral("otpField"), QStringLiteral("123456"));
        click(QStringLiteral("otpButton"));
        ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("passwordForm")); }));
        EXPECT_EQ(error(), kLoginAgain);
        // The email is kept for the next try, while the password and the code are cleared: the
        // sign-in starts over and neither may be reused.
        EXPECT_EQ(textOf("emailField"), "mfa@quorvane.example");
        EXPECT_EQ(textOf("passwordField"), "");
        EXPECT_EQ(textOf("otpField"), "");
    }
}

TEST_F(SignInCard, SingleSignOnOpensTheRedirectAndPollsEveryTwoSeconds) {
    // Three polls come back without a token and the fourth brings it. The first poll goes out at
    // once and the others after 2, 4 and 6 seconds, which gives the counts 1, 2, 3 and 4 below.
    engine->state().ssoPollsBeforeToken = 3;
    startSingleSignOn(" sso@quorvane.example ");
    EXPECT_EQ(sent("do_platform_user_sso_login").front(),
              (Json{{"email", "sso@quorvane.example"}}));
    ASSERT_EQ(links().size(), 1);
    EXPECT_TRUE(links().front().startsWith(
        QStringLiteral("https://login.quorvane.example/sso/authorize?session=")));
    EXPECT_EQ(polls(), 1);
    // While an attempt runs this button stops it and reads "Cancel"; when idle it leads back to
    // the password form and is labelled so.
    EXPECT_EQ(textOf("ssoCancelButton"), "Cancel");
    EXPECT_TRUE(find<QVButton>(QStringLiteral("ssoSignInButton"))->isLoading());

    // One millisecond short of the interval nothing is sent, and the next one triggers the second
    // poll.
    advance(1999ms);
    EXPECT_EQ(polls(), 1);
    advance(1ms);
    EXPECT_EQ(polls(), 2);
    advance(2s);
    advance(2s);
    EXPECT_EQ(polls(), 4);
    ASSERT_TRUE(signedIn());
    EXPECT_FALSE(card->isLoading());
}

TEST_F(SignInCard, EnterDuringSingleSignOnStartsNoSecondAttempt) {
    // Far more polls than the test allows time for, so the attempt is certain to be still running
    // when Enter and the button are tried.
    engine->state().ssoPollsBeforeToken = 100;
    startSingleSignOn();
    pressEnter(QStringLiteral("ssoEmailField"));
    click(QStringLiteral("ssoSignInButton"));
    advance(2s);
    EXPECT_EQ(count(QStringLiteral("do_platform_user_sso_login")), 1);
    EXPECT_EQ(links().size(), 1);
    // One poll at the start and one after two seconds. A second loop would have added its own and
    // raised the number.
    EXPECT_EQ(polls(), 2);
}

TEST_F(SignInCard, CancelEndsThePollingAtOnce) {
    engine->state().ssoPollsBeforeToken = 100;
    startSingleSignOn();
    ASSERT_EQ(polls(), 1);
    click(QStringLiteral("ssoCancelButton"));
    EXPECT_TRUE(has(QStringLiteral("passwordForm")));
    EXPECT_FALSE(card->isLoading());

    // Started again while the cancelled attempt still waits for its next poll: one loop only.
    startSingleSignOn();
    // The new attempt polls at once, which makes two. Two seconds later there are three and not
    // four, because the cancelled loop wakes without sending anything.
    EXPECT_EQ(polls(), 2);
    advance(2s);
    EXPECT_EQ(polls(), 3);

    click(QStringLiteral("ssoCancelButton"));
    // Time for five more polls passes after the second cancel, and the number must not move.
    advance(10s);
    EXPECT_EQ(polls(), 3);
}

TEST_F(SignInCard, ATokenArrivingAfterCancelStillSignsIn) {
    // With 0 the very first poll is answered with a token. The reply is held back, so it can
    // arrive after the user has cancelled.
    engine->state().ssoPollsBeforeToken = 0;
    engine->hold(QStringLiteral("do_platform_user_sso_get_token"));
    startSingleSignOn();
    ASSERT_EQ(polls(), 1);
    click(QStringLiteral("ssoCancelButton"));
    EXPECT_TRUE(has(QStringLiteral("passwordForm")));
    engine->release();
    // Cancelling stops further polls but does not discard a reply already under way: its token
    // still signs the user in.
    ASSERT_TRUE(signedIn());
    advance(10s);
    EXPECT_EQ(polls(), 1);
}

TEST_F(SignInCard, ACardGoneMidPollSendsNothingMore) {
    engine->state().ssoPollsBeforeToken = 100;
    startSingleSignOn();
    advance(2s);
    ASSERT_EQ(polls(), 2);
    // Deleted while the loop waits for its next poll, due two seconds later. The loop must notice
    // that the card is gone, or it would go on with a dead object.
    delete card;
    advance(10s);
    EXPECT_EQ(polls(), 2);
}

TEST_F(SignInCard, ARedirectToLocalContentIsNeverHandedToTheDesktop) {
    // Three schemes that would open local or inline content, and one address with no scheme at
    // all. None may be opened as a link.
    for (const char* redirect : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x",
                                 "login.quorvane.example/sso"}) {
        SCOPED_TRACE(redirect);
        // Each round replaces the handler of the one before. The redirect is captured by value
        // because the handler stays in the engine after the round has ended.
        engine->overrideHandler(
            QStringLiteral("do_platform_user_sso_login"), [redirect](SimEngine&, const Json&) {
                return SimReply::ok(
                    Json{{"ssoSessionId", "s-1"}, {"type", "oidc"}, {"redirectUri", redirect}});
            });
        // Notices add up over the rounds, so each one checks for exactly one more than before and
        // not for a fixed number.
        const int before = notices().size();
        startSingleSignOn();
        ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
        EXPECT_TRUE(links().isEmpty());
        EXPECT_EQ(notices().size(), before + 1);
    }
}

TEST_F(SignInCard, SingleSignOnFailuresStayOnTheForm) {
    struct Row {
        const char* what;
        Script script;
        const char* email;
        const char* message;
    };
    // The first row has no script: the simulated service itself turns down an account that signs
    // in with a password. Two rows fail at the login and two at the poll, and both stages must end
    // on the same form.
    const Row rows[] = {
        {"not an SSO account", nullptr, "demo@quorvane.example",
         "Your email is not configured to use SSO"},
        {"session gone",
         failing("do_platform_user_sso_get_token", "platform",
                 platformError("ERR_SSO_SESSION_INVALID")),
         "sso@quorvane.example", "Session expired. Please login again"},
        {"other refusal",
         failing("do_platform_user_sso_login", "platform", platformError("ERR_VALIDATION")),
         "sso@quorvane.example", kUnknownResponse},
        // Not a refusal of the platform: still the end of the attempt, and said so.
        {"error of the service on a poll",
         failing("do_platform_user_sso_get_token", "sdk",
                 serviceError(QuorvaneSDKError::connectivity_error)),
         "sso@quorvane.example", kUnknownResponse},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.script)
            row.script(*engine);
        startSingleSignOn(row.email);
        ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
        EXPECT_EQ(error(), row.message);
        EXPECT_TRUE(has(QStringLiteral("ssoForm")));
        // The label shows that the attempt is over: it would read "Cancel" while one was running.
        EXPECT_EQ(textOf("ssoCancelButton"), "Login with a password");
    }
}

TEST_F(SignInCard, TokenSignIn) {
    click(QStringLiteral("tokenButton"));
    // Spaces alone count as no token. The card refuses them itself, so set_token is not sent.
    type(QStringLiteral("tokenField"), QStringLiteral("   "));
    click(QStringLiteral("tokenSignInButton"));
    EXPECT_EQ(error(), "Please enter a valid token.");
    EXPECT_EQ(count(QStringLiteral("set_token")), 0);

    // The service refuses one request only. The card stays on the token form and keeps the text,
    // which lets the next click send the same token again.
    engine->failWith(QStringLiteral("set_token"), QStringLiteral("sdk"),
                     serviceError(QuorvaneSDKError::permission_error), 1);
    replaceText(QStringLiteral("tokenField"), QStringLiteral("not-a-token"));
    click(QStringLiteral("tokenSignInButton"));
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_EQ(error(), "Invalid token. Please try again");
    EXPECT_EQ(textOf("tokenField"), "not-a-token");
    EXPECT_TRUE(has(QStringLiteral("tokenForm")));

    // The platform's refusal is not the service's: back to the start.
    click(QStringLiteral("tokenSignInButton"));
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("passwordForm")); }));
    EXPECT_EQ(error(), kLoginAgain);
    EXPECT_EQ(textOf("tokenField"), "");

    // A token the simulated service knows. Spaces are put around it to show that the card trims it
    // before sending, as the last check reads from the wire.
    const QString token = engine->state().accounts.front().token;
    click(QStringLiteral("tokenButton"));
    type(QStringLiteral("tokenField"), QStringLiteral("  ") + token + QStringLiteral(" "));
    pressEnter(QStringLiteral("tokenField"));
    ASSERT_TRUE(signedIn());
    EXPECT_EQ(sent("set_token").back(), (Json{{"token", token.toStdString()}}));
}

TEST_F(SignInCard, AnIdentityThatCannotBeLoadedIsToldPerForm) {
    struct Row {
        const char* what;
        std::function<void(SignInCard&)> signIn;
        const char* message;
        const char* form;
    };
    // The same failure, reached through each form. The password form tells it as an unknown error,
    // the code and token forms return to the password form, and single sign-on keeps its own form.
    const Row rows[] = {
        {"password",
         [](SignInCard& t) { t.signInWithPassword("demo@quorvane.example", "demo-password"); },
         kUnknownError, "passwordForm"},
        {"one-time code",
         [](SignInCard& t) {
             t.signInWithPassword("mfa@quorvane.example", "demo-password");
             // A fatal assertion inside a lambda leaves only the lambda, so the loop below goes on
             // to its own checks.
             ASSERT_TRUE(t.waitUntil([&] { return t.has(QStringLiteral("mfaForm")); }));
             t.type(QStringLiteral("otpField"), QStringLiteral("123456"));
             t.click(QStringLiteral("otpButton"));
         },
         kLoginAgain, "passwordForm"},
        {"token",
         [](SignInCard& t) {
             t.click(QStringLiteral("tokenButton"));
             t.replaceText(QStringLiteral("tokenField"), t.engine->state().accounts[0].token);
             t.click(QStringLiteral("tokenSignInButton"));
         },
         kLoginAgain, "passwordForm"},
        {"single sign-on", [](SignInCard& t) { t.startSingleSignOn(); }, kUnknownResponse,
         "ssoForm"},
    };
    // The first poll already brings the token, so the single sign-on row needs no advancing of the
    // clock.
    engine->state().ssoPollsBeforeToken = 0;
    // Set once for the whole loop: -1 makes every request for the identity fail, whichever form it
    // follows.
    noIdentity(-1)(*engine);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has to start from the password form. After an attempt that stays on the single
        // sign-on form, this button is the way back.
        if (!has(QStringLiteral("passwordForm")))
            click(QStringLiteral("ssoCancelButton"));
        row.signIn(*this);
        ASSERT_TRUE(waitUntil([&] { return !card->isLoading() && error() != ""; }));
        EXPECT_EQ(error(), row.message);
        EXPECT_TRUE(has(QString::fromLatin1(row.form)));
        EXPECT_EQ(route(), AppRoute::signin);
    }
}

TEST_F(SignInCard, TypedTextSurvivesNotificationsAndALanguageChange) {
    type(QStringLiteral("emailField"), QStringLiteral("someone@quorvane.example"));
    type(QStringLiteral("passwordField"), QStringLiteral("secret"));
    click(QStringLiteral("tokenButton"));
    type(QStringLiteral("tokenField"), QStringLiteral("a-token"));

    // Setting the status and changing the language both reach the card while text is typed in two
    // forms, one of them hidden. Labels must change, typed text must not.
    get<AuthProvider>().setStatus(AuthStatus::loggedOut);
    LocaleSettings::instance().setLocaleRaw(u"de");
    settle();
    EXPECT_EQ(textOf("tokenSignInButton"), "Einloggen");
    EXPECT_EQ(textOf("tokenCancelButton"), "Mit einem Passwort anmelden");
    EXPECT_EQ(textOf("tokenField"), "a-token");
    // Back on the password form, which was hidden during the change: its fields still hold their
    // text and its label is translated too.
    click(QStringLiteral("tokenCancelButton"));
    EXPECT_EQ(textOf("emailField"), "someone@quorvane.example");
    EXPECT_EQ(textOf("passwordField"), "secret");
    EXPECT_EQ(find<QVInput>(QStringLiteral("emailField"))->shownLabel().trimmed(), "Deine E-Mail");
}

TEST_F(SignInCard, AFormFirstShownAfterALanguageChangeSpeaksThatLanguage) {
    // Only the password form is made for the first frame; the others at their first showing.
    for (const char* form : {"mfaForm", "ssoForm", "tokenForm"})
        EXPECT_EQ(card->findChild<QWidget*>(QString::fromLatin1(form)), nullptr) << form;
    // The change happens before these forms exist, so they cannot be retranslated by it. They have
    // to take their texts from the current language when they are made.
    LocaleSettings::instance().setLocaleRaw(u"de");
    settle();
    click(QStringLiteral("tokenButton"));
    EXPECT_EQ(textOf("tokenSignInButton"), "Einloggen");
    EXPECT_EQ(textOf("tokenCancelButton"), "Mit einem Passwort anmelden");
    click(QStringLiteral("tokenCancelButton"));
    click(QStringLiteral("ssoButton"));
    EXPECT_EQ(textOf("ssoSignInButton"), "Einloggen");
    EXPECT_EQ(textOf("ssoCancelButton"), "Mit einem Passwort anmelden");
}

TEST_F(SignInCard, ConsolePages) {
    click(QStringLiteral("signUpLink"));
    click(QStringLiteral("forgotPasswordLink"));
    click(QStringLiteral("tokenButton"));
    click(QStringLiteral("generateTokenLink"));
    // The links are listed in the order of the clicks above.
    EXPECT_EQ(links(), (QStringList{webConsolePage(WebConsolePage::signUp).toString(),
                                    webConsolePage(WebConsolePage::forgotPassword).toString(),
                                    webConsolePage(WebConsolePage::profileDevices).toString()}));
    // The addresses above come from the same helper the program can use, so one ending is also
    // compared with a written-out path.
    EXPECT_TRUE(links()[0].endsWith(QStringLiteral("/auth/signup")));

    // Without a browser only the token page says so.
    setLinksOpen(false);
    click(QStringLiteral("tokenCancelButton"));
    click(QStringLiteral("forgotPasswordLink"));
    // The notice is still empty after the failed link to the password page, so the one found at
    // the end can only come from the token page.
    EXPECT_EQ(lastNotice(), "");
    click(QStringLiteral("tokenButton"));
    click(QStringLiteral("generateTokenLink"));
    EXPECT_NE(lastNotice(), "");
}

} // namespace
