// Gallery pages of the Pellatine Access page in the program's window: disconnected, waiting for a
// start, connected with the node customisation open, counting down to a reconnection, and the
// wide window with the map and the running chain labelled.

#include "app/main_app_on_desktop.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "i18n/locale_settings.h"
#include "runtime/async.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);
constexpr QSize kWideWindow(1200, 720);

// The program's window on the route the boot reached, its page fetched.
MainAppOnDesktop* mainWindow(ScreenWorld& world, QSize size = kWindow) {
    auto* window = new MainAppOnDesktop;
    window->resize(size);
    window->show();
    gallery::settle();
    world.run(world.get<PellatineAccessProvider>().fetchData());
    gallery::settle();
    return window;
}

std::int64_t accessRoute(ScreenWorld& world) {
    const auto& routes = world.get<GlobalProvider>().routes();
    return routes.empty() ? 0 : routes.begin()->first;
}

void accessPage(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("pellatine_access_inactive"), mainWindow(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = mainWindow(world);
        world.engine().hold(QStringLiteral("do_route_start"));
        qv::spawn(world.get<PellatineAccessProvider>().connectOrDisconnect(),
                  QStringLiteral("gallery connect"));
        gallery::settle();
        c.shot(QStringLiteral("pellatine_access_waiting"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("route-active"));
        world.boot();
        MainAppOnDesktop* window = mainWindow(world);
        world.get<PellatineAccessProvider>().toggleCustomNodes();
        gallery::settle();
        c.shot(QStringLiteral("pellatine_access_connected_customisation_open"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("route-active"));
        world.boot();
        MainAppOnDesktop* window = mainWindow(world);
        world.engine().startReconnection(accessRoute(world), 3, std::chrono::milliseconds(12200));
        gallery::settle(20);
        c.shot(QStringLiteral("pellatine_access_reconnect_countdown"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("route-active"));
        world.boot();
        c.shot(QStringLiteral("pellatine_access_wide_map_running_chain"),
               mainWindow(world, kWideWindow), kWideWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("screens_pellatine_access", accessPage);
