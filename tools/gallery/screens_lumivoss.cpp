// Gallery pages of the gateway page in the program's window: the column idle and connected with
// router capture, and the data-source dialog.

#include "app/main_app_on_desktop.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/screens/lumivoss/data_source_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// The window size, also passed to shot() for every picture below.
constexpr QSize kWindow(600, 720);

// The program's window on the gateway page, its settings and lists loaded.
MainAppOnDesktop* lumivossWindow(ScreenWorld& world) {
    // Call it only after world.boot(). The window is shown and moved to the page first; the two
    // fetches then run to their end one after the other, constraints before data, and the last
    // settle lets the widgets take up the results.
    auto* window = new MainAppOnDesktop;
    window->resize(kWindow);
    window->show();
    world.get<AppRouterProvider>().navigateTo(AppRoute::lumivoss, /*forced=*/true);
    gallery::settle(20);
    auto& lumivoss = world.get<LumivossProvider>();
    world.run(lumivoss.fetchRouteConstraints());
    world.run(lumivoss.fetchData());
    gallery::settle(20);
    return window;
}

// Every state gets a world of its own in a separate block, so the connection made for the second
// picture does not reach the third.
void lumivossPage(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("lumivoss_idle"), lumivossWindow(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = lumivossWindow(world);
        auto& lumivoss = world.get<LumivossProvider>();
        // Capture is switched on before connecting, so the connection starts with it.
        lumivoss.setRouterTrafficCapture(true);
        world.run(lumivoss.connectOrDisconnect(window));
        // The route is optional: with one present, the engine is told to report it active, and the
        // settle below lets that reach the page. Without one the status step is skipped.
        if (const auto& route = lumivoss.lumivossConstraint().quorvaneRoute)
            world.engine().setRouteStatus(route->id, QStringLiteral("ROUTE_ACTIVE"));
        gallery::settle(20);
        c.shot(QStringLiteral("lumivoss_connected"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = lumivossWindow(world);
        showDataSourceDialog(window, world.get<LumivossProvider>());
        gallery::settle(20);
        c.shot(QStringLiteral("lumivoss_data_source_dialog"), window, kWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("screens_lumivoss", lumivossPage);
