// Gallery pages of the sign-in card in its four forms and of the upgrade notice, in the sign-in
// screen at the window's size, driven against the simulated service as a user would.

#include <functional>

#include <QApplication>
#include <QElapsedTimer>

#include "app/components/qv_button.h"
#include "app/components/qv_input.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/screens/sign_in/auth_card.h"
#include "app/screens/sign_in/auth_screen.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::ScreenWorld;

namespace {

// A table of card states drives most of the shots: each entry names its picture and may hold one
// function that prepares the engine and another that operates the card. For each entry signInCard
// boots a fresh world, runs the first function, opens the sign-in window, runs the second and
// takes the shot. The small helpers fill fields and click buttons by object name, and waitUntil
// bridges the time until the simulated service has answered. The upgrade notice needs no input and
// comes from the scenario alone.
constexpr QSize kWindow(600, 720);

// Runs the event loop until the condition holds or a second has passed.
template <class Pred> void waitUntil(Pred done) {
    // The condition is tested before any event is processed, so one that already holds returns at
    // once. After 1000 ms the loop ends without reporting it, and the caller goes on with the
    // state reached so far.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Replaces the whole text of the field. The field has to exist below w, so the form holding it is
// opened first.
void type(QWidget* w, const char* field, const QString& text) {
    w->findChild<QVInput*>(QString::fromLatin1(field))->controller()->setText(text);
}

// Processes the events before returning, so a form opened by the click is in place for the next
// call.
void press(QWidget* w, const char* button) {
    w->findChild<QVButton*>(QString::fromLatin1(button))->click();
    gallery::settle();
}

// Returns without waiting for the answer. Callers wait for the outcome they need, and the loading
// picture relies on there being no wait.
void signIn(AuthCard* card, const char* email, const char* password) {
    type(card, "emailField", QString::fromLatin1(email));
    type(card, "passwordField", QString::fromLatin1(password));
    press(card, "signInButton");
}

// The sign-in screen of the world in a window of the program's size.
QWidget* signInWindow(ScreenWorld& world) {
    QWidget* window = gallery::screenWindow(new AuthScreen(
        world.get<AuthProvider>(), world.get<GlobalProvider>(), world.get<AppRouterProvider>()));
    window->show();
    gallery::settle();
    return window;
}

// Either function may be null, which skips that step. The script runs before the window exists,
// and act runs on the card once it is shown.
struct CardState {
    const char* name;
    std::function<void(qv::sim::SimEngine&)> script;
    std::function<void(AuthCard*)> act;
};

// Serves as the end condition after a press. It only means "answered" if loading has begun by the
// time press returns; before that the card counts as idle too.
bool idle(AuthCard* card) {
    return !card->isLoading();
}

void signInCard(gallery::Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    using E = qv::sim::SimEngine;
    const CardState states[] = {
        {"sign_in_password", nullptr, nullptr},
        {"sign_in_password_wrong", nullptr,
         [](AuthCard* w) {
             signIn(w, "demo@quorvane.example", "wrong");
             waitUntil([w] { return idle(w); });
         }},
        {"sign_in_password_unknown_error",
         [](E& e) {
             // Makes the login command itself fail, so the outcome doesn't depend on the
             // credentials typed below.
             e.failWith(QStringLiteral("do_platform_user_login"), QStringLiteral("platform"),
                        Json{{"platform_code", "ERR_VALIDATION"}});
         },
         [](AuthCard* w) {
             signIn(w, "demo@quorvane.example", "demo-password");
             waitUntil([w] { return idle(w); });
         }},
        {"sign_in_password_loading", [](E& e) { e.hold(QStringLiteral("do_platform_user_login")); },
         [](AuthCard* w) { signIn(w, "demo@quorvane.example", "demo-password"); }},
        {"sign_in_code", nullptr,
         [](AuthCard* w) {
             signIn(w, "mfa@quorvane.example", "demo-password");
             // Waits for the code form rather than for idle, because the change of form is what
             // the picture needs.
             waitUntil([w] { return w->loginState() == LoginState::mfa; });
         }},
        {"sign_in_code_invalid", nullptr,
         [](AuthCard* w) {
             signIn(w, "mfa@quorvane.example", "demo-password");
             // The code field belongs to the second step, so nothing is typed into it until the
             // card has reached that step.
             waitUntil([w] { return w->loginState() == LoginState::mfa; });
             type(w, "otpField", QStringLiteral("999999"));
             press(w, "otpButton");
             waitUntil([w] { return idle(w); });
         }},
        {"sign_in_sso", nullptr, [](AuthCard* w) { press(w, "ssoButton"); }},
        {"sign_in_sso_not_configured", nullptr,
         [](AuthCard* w) {
             // The first press only switches to the SSO form. The request starts with
             // ssoSignInButton.
             press(w, "ssoButton");
             type(w, "ssoEmailField", QStringLiteral("demo@quorvane.example"));
             press(w, "ssoSignInButton");
             waitUntil([w] { return idle(w); });
         }},
        {"sign_in_sso_polling",
         [](E& e) { e.hold(QStringLiteral("do_platform_user_sso_get_token")); },
         [](AuthCard* w) {
             // No wait follows these steps: the token command is held back by the script, so the
             // card is pictured while still polling.
             press(w, "ssoButton");
             type(w, "ssoEmailField", QStringLiteral("sso@quorvane.example"));
             press(w, "ssoSignInButton");
         }},
        {"sign_in_token", nullptr, [](AuthCard* w) { press(w, "tokenButton"); }},
        {"sign_in_token_empty", nullptr,
         [](AuthCard* w) {
             press(w, "tokenButton");
             // Three spaces make a string that is blank but not empty, so the picture covers input
             // that has content only before trimming.
             type(w, "tokenField", QStringLiteral("   "));
             press(w, "tokenSignInButton");
         }},
        {"sign_in_token_invalid",
         [](E& e) {
             // The failure is set on set_token, the command behind this form, and so the outcome
             // is scripted rather than left to the text typed.
             e.failWith(QStringLiteral("set_token"), QStringLiteral("sdk"),
                        Json{{"code", 3020}, {"message", "refused"}});
         },
         [](AuthCard* w) {
             press(w, "tokenButton");
             type(w, "tokenField", QStringLiteral("not-a-token"));
             press(w, "tokenSignInButton");
             waitUntil([w] { return idle(w); });
         }},
    };
    for (const CardState& state : states) {
        // A world for each state keeps a scripted failure or a held command from reaching the next
        // picture.
        ScreenWorld world(QStringLiteral("no-token"));
        world.boot();
        // Comes after the boot, so the boot runs undisturbed, and before the window, so the screen
        // meets the prepared engine from the start.
        if (state.script)
            state.script(world.engine());
        QWidget* window = signInWindow(world);
        if (state.act)
            state.act(window->findChild<AuthCard*>());
        c.shot(QString::fromLatin1(state.name), window, kWindow);
    }
}

void upgradeNotice(gallery::Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    // The scenario name is also the end of the picture's name, as in
    // "upgrade_notice_must-upgrade", so renaming a scenario renames its picture.
    for (const char* scenario : {"must-upgrade", "may-upgrade"}) {
        ScreenWorld world(QString::fromLatin1(scenario));
        world.boot();
        c.shot(QStringLiteral("upgrade_notice_%1").arg(QLatin1String(scenario)),
               signInWindow(world), kWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("sign_in_card", signInCard);
QV_GALLERY_PAGE("upgrade_notice", upgradeNotice);
