// Gallery pages of the screens before the main view: the loading screen (spinner, no service,
// another build), and the sign-in screen with its spinner, card and upgrade notice, each in the
// welcome frame at the window's size and in the language being rendered.

#include "app/components/qv_modal.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/screens/settings/language_picker.h"
#include "app/screens/sign_in/auth_screen.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "app/screens/sign_in/loading_screen.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// Each block puts a world into one starting state, builds a single screen on that world's
// providers and photographs it. The state comes from the scenario name, from a change to the
// engine before the boot, or from leaving out the boot altogether. The screens are built after
// that, so they show the state already reached.
constexpr QSize kWindow(600, 720);

// The screen works on providers of the world passed in, so that world has to stay alive until the
// shot is done. Each block keeps both in one scope.
LoadingScreen* loading(ScreenWorld& w) {
    return new LoadingScreen(w.get<GlobalProvider>(), w.get<AuthProvider>());
}

// Mind the argument order: AuthScreen takes the auth provider first, while LoadingScreen takes the
// global provider first.
AuthScreen* signIn(ScreenWorld& w) {
    return new AuthScreen(w.get<AuthProvider>(), w.get<GlobalProvider>(),
                          w.get<AppRouterProvider>());
}

void loadingScreens(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        // The world is not booted, so the screen stays at its spinner.
        ScreenWorld world;
        c.shot(QStringLiteral("loading_spinner"), loading(world), kWindow);
    }
    {
        ScreenWorld world;
        // Has to come before the boot, whose connection attempts are the ones to be refused. An
        // hour is far longer than the shot takes, so the service doesn't come back midway.
        world.engine().refuseConnections(std::chrono::hours(1));
        world.boot();
        c.shot(QStringLiteral("loading_no_service"), loading(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("build-mismatch"));
        world.boot();
        c.shot(QStringLiteral("loading_other_build"), loading(world), kWindow);
    }
}

void signInScreens(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        // Without a boot there is no sign-in state yet, and the screen shows its spinner in place
        // of the card.
        ScreenWorld world;
        c.shot(QStringLiteral("sign_in_spinner"), signIn(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("no-token"));
        world.boot();
        c.shot(QStringLiteral("sign_in_card"), signIn(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("must-upgrade"));
        world.boot();
        c.shot(QStringLiteral("sign_in_must_upgrade"), signIn(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("no-token"));
        world.boot();
        // The picker opens over an existing window, so the screen is wrapped, shown and laid out
        // first. The other shots hand over the bare screen.
        QWidget* window = gallery::screenWindow(signIn(world));
        window->show();
        gallery::settle();
        showChangeLanguageDialog(window);
        c.shot(QStringLiteral("sign_in_language_picker"), window, kWindow);
    }
    {
        ScreenWorld world;
        // The frame is shown by itself: an empty widget takes the place of the content, and the
        // final false leaves out the footer.
        auto* web = new LandingPageLayout(world.get<AuthProvider>(), new QWidget, false);
        c.shot(QStringLiteral("web_sign_in_frame_without_footer"), web, kWindow);
    }
}

} // namespace

// The two functions are registered as separate pages, and each sets the locale itself, so neither
// relies on the other having run.
QV_GALLERY_PAGE("screens_loading", loadingScreens);
QV_GALLERY_PAGE("screens_sign_in", signInScreens);
