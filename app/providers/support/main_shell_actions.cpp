/*
 * Turns the global holder's state and the router's current page into the side bar, and carries out
 * the taps on it and on the user menu. Errors of navigation and sign-out end here as alerts.
 * Opening the profile page runs in the background, while a sign-out is awaited.
 */
#include "app/providers/support/main_shell_actions.h"

#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/sign_out.h"
#include "app/utils/alerts.h"
#include "app/utils/link_handler.h"
#include "app/utils/shell_ports.h"
#include "config/web_console.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace {} // namespace

namespace MainShellActions {

std::vector<SideBarEntry> sideBarEntries() {
    const GlobalProvider& global = qv::get<GlobalProvider>();
    // The mode has one value, so at most one entry gets a dot, and none does while no route is
    // active.
    const bool active = global.isAnyRouteActive();
    const ApplicationMode mode = global.applicationMode();
    return {
        {AppRoute::pellatineAccess, QStringLiteral("Access"),
         QStringLiteral("assets/icons/icon_bulb.png"),
         active && mode == ApplicationMode::pellatineAccess},
        {AppRoute::pellatineServices, QStringLiteral("Services"),
         QStringLiteral("assets/icons/icon_ghost.png"),
         active && mode == ApplicationMode::pellatineServices},
    };
}

AppRoute selectedSideBarRoute() {
    const AppRoute current = qv::get<AppRouterProvider>().route();
    // A page without an entry, such as the sign-in screen, falls through to Access.
    return current == AppRoute::pellatineServices ? AppRoute::pellatineServices
                                                  : AppRoute::pellatineAccess;
}

void selectSideBarEntry(AppRoute tapped) {
    if (tapped == selectedSideBarRoute())
        return;
    try {
        // Only a NavigateError becomes an alert; any other exception goes on to the caller.
        qv::get<AppRouterProvider>().navigateTo(tapped);
    } catch (const NavigateError& e) {
        showAlert(e.message);
    }
}

QCoro::Task<> handleUserMenu(UserMenuChoice choice) {
    switch (choice) {
    case UserMenuChoice::myAccount:
        // The url is a parameter, not a capture: the coroutine keeps its own copy of a parameter,
        // while captures would vanish with the temporary lambda at the end of this statement.
        qv::spawn([](QString url) -> QCoro::Task<> { co_await LinkHandler::openLink(url); }(
                                      webConsolePage(WebConsolePage::profile).toString()),
                  QStringLiteral("opening the profile page"));
        break;
    case UserMenuChoice::settings:
        qv::shell_ports::dialogs().showSettings();
        break;
    case UserMenuChoice::changeLanguage:
        qv::shell_ports::dialogs().showChangeLanguage();
        break;
    case UserMenuChoice::reportBug:
        qv::shell_ports::dialogs().showLogs();
        break;
    case UserMenuChoice::signOut:
        co_await signOutFromMenu();
        break;
    }
}

QCoro::Task<> signOutFromMenu() {
    try {
        // SignOut::run() throws when the routes cannot be stopped, before it touches the sign-in
        // status or the page.
        co_await SignOut::run();
    } catch (...) {
        showHolderError(std::current_exception());
    }
}

} // namespace MainShellActions
