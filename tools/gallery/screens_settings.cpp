// Gallery pages of the settings: the dialog after its load (German labels wrap), the restart
// prompt over it, the private-DNS warning and the DNS row locked by a route.

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>

#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/desktop/run_on_boot.h"
#include "app/providers/global_provider.h"
#include "app/screens/settings/settings_dialog.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);

// Lets the real timers of the dialog run (its load starts 10 ms after it is shown).
void wait(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        gallery::settle(1);
}

void tapAt(QWidget* w) {
    const QPointF at(w->rect().center());
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, {});
    QApplication::sendEvent(w, &release);
    gallery::settle(10);
}

QWidget* settingsWindow() {
    QWidget* window = gallery::screenWindow(new QWidget);
    window->resize(kWindow);
    window->show();
    showSettingsDialog(window);
    wait(150);
    return window;
}

void settings(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    QTemporaryDir config;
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
        tapAt(window->findChild<QWidget*>(QStringLiteral("debugLogSwitch")));
        c.shot(QStringLiteral("settings_restart_prompt"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = settingsWindow();
        auto* dns = window->findChild<QVInput*>(QStringLiteral("dnsField"));
        dns->lineEdit()->setFocus(Qt::MouseFocusReason);
        dns->controller()->setText(QStringLiteral("192.168.1.1"));
        window->findChild<QWidget*>(QStringLiteral("portBox"))->setFocus(Qt::MouseFocusReason);
        wait(50);
        c.shot(QStringLiteral("settings_dns_warning"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        QWidget* window = settingsWindow();
        QuorvaneRoute route;
        route.id = 1;
        route.status = UserRouteStatus::ROUTE_ACTIVE;
        world.get<GlobalProvider>().putRoute(route);
        auto* dns = window->findChild<QVInput*>(QStringLiteral("dnsField"));
        dns->controller()->setText(QStringLiteral("256.1.1.1"));
        wait(50);
        c.shot(QStringLiteral("settings_dns_locked"), window, kWindow);
    }
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace

QV_GALLERY_PAGE("settings", settings);
