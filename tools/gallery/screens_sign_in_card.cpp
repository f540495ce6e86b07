// Gallery pages of the sign-in card in its four forms and of the upgrade notice, driven against
// the simulated service as a user would.

#include <memory>

#include <QApplication>
#include <QElapsedTimer>

#include "app/components/qv_button.h"
#include "app/components/qv_input.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/sign_in/auth_card.h"
#include "app/screens/sign_in/need_to_upgrade_card.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace {

using qv::sim::SimEngine;

// Runs the event loop until the condition holds or a second has passed.
template <class Pred> void waitUntil(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QCoro::Task<> runInto(QCoro::Task<> task, bool* done) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    *done = true;
}

// Fresh holders linked to a simulated service in the given scenario.
class World {
public:
    explicit World(const char* scenario) {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        qv::sim::applyScenario(engine, QString::fromLatin1(scenario));
        finish(RPCClient::instance().start(qv::sim::SimTransport::factory(engine)()));
    }
    ~World() {
        RPCClient::instance().reset();
        gallery::settle();
        qv::Registry::instance().reset();
    }
    void finish(QCoro::Task<> task) {
        bool done = false;
        qv::spawn(runInto(std::move(task), &done), QStringLiteral("gallery step"));
        waitUntil([&] { return done; });
    }
    SimEngine engine;
};

void type(QWidget* w, const char* field, const QString& text) {
    w->findChild<QVInput*>(QString::fromLatin1(field))->controller()->setText(text);
}

void press(QWidget* w, const char* button) {
    w->findChild<QVButton*>(QString::fromLatin1(button))->click();
    gallery::settle();
}

AuthCard* card() {
    return new AuthCard(qv::get<AuthProvider>(), qv::get<AppRouterProvider>());
}

void signInCard(gallery::Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    World world("no-token");
    c.shot(QStringLiteral("sign_in_password"), card());
    {
        AuthCard* w = card();
        type(w, "emailField", QStringLiteral("demo@quorvane.example"));
        type(w, "passwordField", QStringLiteral("wrong"));
        press(w, "signInButton");
        waitUntil([w] { return !w->isLoading(); });
        c.shot(QStringLiteral("sign_in_password_wrong"), w);
    }
    {
        world.engine.failWith(QStringLiteral("do_platform_user_login"), QStringLiteral("platform"),
                              Json{{"platform_code", "ERR_VALIDATION"}}, 1);
        AuthCard* w = card();
        type(w, "emailField", QStringLiteral("demo@quorvane.example"));
        type(w, "passwordField", QStringLiteral("demo-password"));
        press(w, "signInButton");
        waitUntil([w] { return !w->isLoading(); });
        c.shot(QStringLiteral("sign_in_password_unknown_error"), w);
    }
    {
        world.engine.hold(QStringLiteral("do_platform_user_login"));
        AuthCard* w = card();
        type(w, "emailField", QStringLiteral("demo@quorvane.example"));
        type(w, "passwordField", QStringLiteral("demo-password"));
        press(w, "signInButton");
        c.shot(QStringLiteral("sign_in_password_loading"), w);
        world.engine.release();
    }
    {
        AuthCard* w = card();
        type(w, "emailField", QStringLiteral("mfa@quorvane.example"));
        type(w, "passwordField", QStringLiteral("demo-password"));
        press(w, "signInButton");
        waitUntil([w] { return w->loginState() == LoginState::mfa; });
        c.snap(QStringLiteral("sign_in_code"), w);
        type(w, "otpField", QStringLiteral("999999"));
        press(w, "otpButton");
        waitUntil([w] { return !w->isLoading(); });
        c.shot(QStringLiteral("sign_in_code_invalid"), w);
    }
    {
        AuthCard* w = card();
        press(w, "ssoButton");
        c.snap(QStringLiteral("sign_in_sso"), w);
        type(w, "ssoEmailField", QStringLiteral("demo@quorvane.example"));
        press(w, "ssoSignInButton");
        waitUntil([w] { return !w->isLoading(); });
        c.shot(QStringLiteral("sign_in_sso_not_configured"), w);
    }
    {
        world.engine.hold(QStringLiteral("do_platform_user_sso_get_token"));
        AuthCard* w = card();
        press(w, "ssoButton");
        type(w, "ssoEmailField", QStringLiteral("sso@quorvane.example"));
        press(w, "ssoSignInButton");
        c.shot(QStringLiteral("sign_in_sso_polling"), w);
        world.engine.release();
    }
    {
        AuthCard* w = card();
        press(w, "tokenButton");
        c.snap(QStringLiteral("sign_in_token"), w);
        type(w, "tokenField", QStringLiteral("   "));
        press(w, "tokenSignInButton");
        c.shot(QStringLiteral("sign_in_token_empty"), w);
    }
}

void upgradeNotice(gallery::Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    for (const char* scenario : {"must-upgrade", "may-upgrade"}) {
        World world(scenario);
        world.finish(qv::get<AuthProvider>().checkVersion());
        c.shot(QStringLiteral("upgrade_notice_%1").arg(QLatin1String(scenario)),
               new NeedToUpgradeCard(qv::get<AuthProvider>(), qv::get<GlobalProvider>(),
                                     qv::get<AppRouterProvider>()));
    }
}

} // namespace

QV_GALLERY_PAGE("sign_in_card", signInCard);
QV_GALLERY_PAGE("upgrade_notice", upgradeNotice);
