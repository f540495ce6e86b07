// Gallery pages of the main window: the main view on the access page, with the user menu open,
// with the refusal notice, on another feature's page (Access still selected), and the list and
// language pickers over it; every screen the boot leads to at the window's smallest and start
// sizes.

#include <algorithm>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>

#include "app/components/qv_icon.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_topbar.h"
#include "app/main_app.h"
#include "app/main_app_on_desktop.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/support/main_shell_actions.h"
#include "app/screens/common/select_dialog.h"
#include "app/screens/settings/language_picker.h"
#include "i18n/locale_settings.h"
#include "tools/gallery/gallery.h"
#include "tools/gallery/screen_world.h"

using gallery::Context;
using gallery::ScreenWorld;

namespace {

constexpr QSize kWindow(600, 720);

// The program's window on the route the boot reached.
MainAppOnDesktop* mainWindow() {
    auto* window = new MainAppOnDesktop;
    window->resize(kWindow);
    window->show();
    gallery::settle();
    return window;
}

void mainView(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        c.shot(QStringLiteral("main_view_access"), mainWindow(), kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = mainWindow();
        window->shell()->topbar()->openMenu();
        c.shot(QStringLiteral("main_view_user_menu"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("route-active"));
        world.boot();
        MainAppOnDesktop* window = mainWindow();
        MainShellActions::selectSideBarEntry(AppRoute::pellatineServices);
        c.shot(QStringLiteral("main_view_services_refused"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        world.get<AppRouterProvider>().navigateTo(AppRoute::platformAccess);
        c.shot(QStringLiteral("main_view_platform_page_access_selected"), mainWindow(), kWindow);
    }
}

void pickers(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = mainWindow();
        showChangeLanguageDialog(window->shell());
        c.shot(QStringLiteral("language_picker"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = mainWindow();
        const QStringList countries = {QStringLiteral("Automatic"),
                                       QStringLiteral("Austria"),
                                       QStringLiteral("Germany"),
                                       QStringLiteral("France"),
                                       QStringLiteral("Italy"),
                                       QStringLiteral("Spain"),
                                       QStringLiteral("Sweden"),
                                       QStringLiteral("Switzerland"),
                                       QStringLiteral("United States of America"),
                                       QStringLiteral("Canada"),
                                       QStringLiteral("Japan")};
        QVModal* modal = showSelectDialog(
            window, [](int) {}, countries, c.tr("Exit country", "Ausgangsland"), 2);
        gallery::settle();
        // The row under the mouse.
        if (QWidget* row = modal->findChild<QWidget*>(QStringLiteral("selectRow-4"))) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row, &enter);
        }
        c.shot(QStringLiteral("list_picker_long_marked_and_hovered"), window, kWindow);
    }
    {
        ScreenWorld world(QStringLiteral("signed-in"));
        world.boot();
        MainAppOnDesktop* window = mainWindow();
        showSelectDialog(
            window, [](int) {}, {}, c.tr("Data source", "Datenquelle"));
        c.shot(QStringLiteral("list_picker_empty"), window, kWindow);
    }
}

// Whether a turning loading icon shows anywhere in the window.
bool loading(QWidget* window) {
    const QList<QVLoadingIcon*> icons = window->findChildren<QVLoadingIcon*>();
    return std::any_of(icons.begin(), icons.end(),
                       [window](QVLoadingIcon* icon) { return icon->isVisibleTo(window); });
}

// Every screen the boot leads to, at the window's minimum size and at its start size: nothing may
// be cut off at either.
void windowSizes(Context& c) {
    LocaleSettings::instance().setLocaleRaw(c.language());
    const char* scenarios[] = {"no-token", "signed-in", "platform-active", "services-active",
                               "lumivoss-active"};
    for (const char* scenario : scenarios)
        for (const QSize size : {MainAppOnDesktop::kMinimumSize, MainAppOnDesktop::kStartSize}) {
            ScreenWorld world(QString::fromLatin1(scenario));
            world.boot();
            auto* window = new MainAppOnDesktop;
            window->resize(size);
            window->show();
            // The page as its content shows, not while it still loads.
            if (!gallery::settleUntil([window] { return !loading(window); }))
                qWarning("%s: the page was still loading", scenario);
            c.shot(QStringLiteral("window_%1_%2x%3")
                       .arg(QLatin1String(scenario))
                       .arg(size.width())
                       .arg(size.height()),
                   window, size);
        }
}

} // namespace

QV_GALLERY_PAGE("screens_main_view", mainView);
QV_GALLERY_PAGE("screens_window_sizes", windowSizes);
QV_GALLERY_PAGE("screens_pickers", pickers);
