// Gallery pages of the Pellatine Services page in the program's window: the list with an idle,
// a connected and an offline service, and the info dialog of a service.

#include "app/main_app_on_desktop.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/screens/pellatine_services/service_info_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);

// The program's window on the services page with an idle, a connected and an offline service.
MainAppOnDesktop* servicesWindow(ScreenWorld& world) {
    Json& served = world.engine().state().services;
    served = Json::array({served[0], served[1], served[5]});
    auto* window = new MainAppOnDesktop;
    window->resize(kWindow);
    window->show();
    world.get<AppRouterProvider>().navigateTo(AppRoute::pellatineServices, /*forced=*/true);
    gallery::settle(20);
    auto& services = world.get<PellatineServicesProvider>();
    world.run(services.fetchData(false));
    const QuorvaneTenantAccess first = services.services().front();
    world.run(services.connectOrDisconnect(first));
    const auto& routes = world.get<GlobalProvider>().routes();
    if (!routes.empty())
        world.engine().setRouteStatus(routes.begin()->first, QStringLiteral("ROUTE_ACTIVE"));
    gallery::settle(20);
    return window;
}

void servicesPage(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("pellatine_services_list"), servicesWindow(world), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = servicesWindow(world);
        auto& services = world.get<PellatineServicesProvider>();
        showServiceInfoDialog(window, services, services.services().at(1));
        gallery::settle(20);
        c.shot(QStringLiteral("pellatine_services_info_dialog"), window, kWindow);
    }
}

} // namespace

QV_GALLERY_PAGE("screens_pellatine_services", servicesPage);
