// Gallery pages of the Anonymisation Platform Services page in the program's window at 1200 px:
// the services table with online, offline and connected services, and the route editor with its
// privacy panel open.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QScrollBar>

#include "app/components/qv_collapsible.h"
#include "app/main_app_on_desktop.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/screens/platform_services/service_route_editor.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// Two blocks boot a world, open the services page through servicesWindow and photograph it. The
// first connects one service, marks its route active and uses the same window twice, at the top of
// the table and scrolled to the end. The second opens the route editor of that same service and
// unfolds a panel. The order matters: the constraints have to be fetched before a service can be
// looked up, and a route has to be started before its status can be set.
constexpr QSize kWindow(1200, 720);
// This one id serves as the key of the constraint, as the service to connect and as part of the
// edit button's object name, so it has to match a service of the "signed-in" scenario.
const QString kConnected = QStringLiteral("65f0bb0000000000000000b2");

MainAppOnDesktop* servicesWindow(ScreenWorld& world) {
    auto* window = new MainAppOnDesktop;
    window->resize(kWindow);
    window->show();
    gallery::settle();
    world.get<AppRouterProvider>().navigateTo(AppRoute::platformServices);
    gallery::settle();
    // The route constraints come in here, and the page code below relies on them when it looks up
    // kConnected.
    world.run(world.get<PlatformServicesProvider>().fetchRouteConstraints());
    world.run(world.get<PlatformServicesProvider>().fetchData());
    gallery::settle(20);
    return window;
}

// Takes a QString because the name of an edit button is put together at run time. A missing button
// is skipped, and the events are processed all the same.
void press(QWidget* window, const QString& name) {
    if (auto* button = window->findChild<QAbstractButton*>(name))
        button->click();
    gallery::settle(20);
}

void servicesPage(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = servicesWindow(world);
        PlatformServicesProvider& services = world.get<PlatformServicesProvider>();
        // The result is null when the service has no constraint, and the connection is then left
        // out.
        const QuorvaneAnonServiceConstraint* rule = services.serviceConstraints().find(kConnected);
        if (rule)
            world.run(services.connectOrDisconnect(kConnected, nullptr, rule->quorvaneServices));
        gallery::settle(40);
        // The constraint is looked up again instead of reusing the earlier pointer, because the
        // connection may have changed the entry. Both the entry and its route have to exist before
        // the route's id is read.
        if (const auto* started = services.serviceConstraints().find(kConnected);
            started && started->route)
            world.engine().setRouteStatus(started->route->id, QStringLiteral("ROUTE_ACTIVE"));
        gallery::settle(40);
        // The window is needed again for the scrolled picture, so this one is taken with snap. The
        // last picture of each block uses shot.
        c.snap(QStringLiteral("platform_services_table_online_offline_connected"), window);
        // The offline service is the last row: the table scrolled to its end.
        for (auto* scroll : window->findChildren<QAbstractScrollArea*>())
            if (scroll->verticalScrollBar()->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the table repaint at its new scroll position before the picture.
        gallery::settle(5);
        c.shot(QStringLiteral("platform_services_table_scrolled_to_the_offline_service"), window,
               kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = servicesWindow(world);
        // With the id filled in, the name is "service-65f0bb0000000000000000b2-edit". The editor
        // looked for next exists only once this click has opened it.
        press(window, QStringLiteral("service-%1-edit").arg(kConnected));
        // The shot shows the panel fully open.
        if (auto* editor = window->findChild<ServiceRouteEditor*>())
            editor->panel(1)->setOpen(true, /*animated=*/false);
        // The panel was opened without animation, so only the new layout has to be processed here.
        gallery::settle(20);
        c.shot(QStringLiteral("platform_services_editor_privacy_open"), window, kWindow);
    }
}

} // namespace

// The page function has internal linkage, which lets another gallery file use the name
// servicesPage too. It is registered here, where it is visible.
QV_GALLERY_PAGE("screens_platform_services", servicesPage);
