// Gallery pages of the settings: the dialog after its load (German labels wrap), the restart
// prompt over it, the private-DNS warning and the DNS row locked by a route.

#include <QLineEdit>

#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/desktop/run_on_boot.h"
#include "app/providers/global_provider.h"
#include "app/screens/settings/settings_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_steps.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

// Four blocks boot a signed-in world, open the settings dialog over a blank window and bring it
// into one state through its controls or through a provider. The whole page runs with
// XDG_CONFIG_HOME pointing at a temporary folder, set before RunOnBoot is initialised and dropped
// at the end. The dialog's controls are reached by object name from the window.
constexpr QSize kWindow(600, 720);

// Call this with a booted ScreenWorld alive. The wait gives the dialog time to load its values, so
// that later input isn't made on a half-filled form.
QWidget* settingsWindow() {
    QWidget* window = gallery::screenWindow(new QWidget);
    window->resize(kWindow);
    window->show();
    showSettingsDialog(window);
    gallery::waitFor(150);
    return window;
}

void settings(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    // The folder is deleted when this object goes out of scope, so it is declared at function
    // level to outlast all four blocks.
    QTemporaryDir config;
    // Has to precede RunOnBoot::init, so that paths taken from this variable lead to the temporary
    // folder and not to the user's own configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    RunOnBoot::init(QStringLiteral("Quorvane ZEBN"), QStringLiteral("/opt/qv/quorvane-zebn"));
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("settings_loaded"), settingsWindow(), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = settingsWindow();
        gallery::tap(window->findChild<QWidget*>(QStringLiteral("debugLogSwitch")));
        c.shot(QStringLiteral("settings_restart_prompt"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = settingsWindow();
        auto* dns = window->findChild<QVInput*>(QStringLiteral("dnsField"));
        // The field gets the focus first so that it can lose it again below, as when a user types
        // an address and clicks elsewhere.
        dns->lineEdit()->setFocus(Qt::MouseFocusReason);
        dns->controller()->setText(QStringLiteral("192.168.1.1"));
        window->findChild<QWidget*>(QStringLiteral("portBox"))->setFocus(Qt::MouseFocusReason);
        gallery::waitFor(50);
        c.shot(QStringLiteral("settings_dns_warning"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = settingsWindow();
        // The active route is put straight into the provider after the dialog has loaded, so the
        // DNS row is locked while it is on display.
        QuorvaneRoute route;
        route.id = 1;
        route.status = UserRouteStatus::ROUTE_ACTIVE;
        world.get<GlobalProvider>().putRoute(route);
        auto* dns = window->findChild<QVInput*>(QStringLiteral("dnsField"));
        // Not a valid IPv4 address, since 256 is above the largest octet, 255. The text is set
        // through the controller, without keyboard input.
        dns->controller()->setText(QStringLiteral("256.1.1.1"));
        gallery::waitFor(50);
        c.shot(QStringLiteral("settings_dns_locked"), window, kWindow);
    }
    // Happens while the temporary folder still exists, so the variable isn't left naming a deleted
    // one.
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace

QV_GALLERY_PAGE("settings", settings);
