/*
 * Backs the main window's side bar and user menu. The dialogs and the web console address are
 * installed from outside into function-local statics, which start out empty and are read only when
 * a choice needs them. Side bar state is worked out afresh from the registry's providers on each
 * call, so nothing here can go stale. Navigation and sign-out failures end as messages to the user
 * instead of reaching the caller.
 */
#include "app/providers/main_shell_actions.h"

#include "app/providers/app_router_provider.h"
#include "app/providers/feature_mechanisms.h"
#include "app/providers/global_provider.h"
#include "app/providers/registry.h"
#include "app/providers/sign_out.h"
#include "app/utils/alerts.h"
#include "app/utils/link_handler.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace {

MainShellActions::Dialogs& dialogs() {
    static MainShellActions::Dialogs installed;
    return installed;
}

QUrl& webConsole() {
    static QUrl base;
    return base;
}

// A dialog that was not installed makes its menu choice do nothing; calling an empty std::function
// would throw.
void open(const std::function<void()>& dialog) {
    if (dialog)
        dialog();
}

} // namespace

namespace MainShellActions {

void setDialogs(Dialogs installed) {
    dialogs() = std::move(installed);
}

void setWebConsoleUrl(QUrl base) {
    webConsole() = std::move(base);
}

// Works on a copy, so the stored base keeps its own path: a base path of "/app" gives
// "/app/dashboard/profile/". An empty base comes back empty, which handleUserMenu tests for.
QUrl profilePageUrl() {
    QUrl url = webConsole();
    if (url.isEmpty())
        return url;
    url.setPath(url.path() + QStringLiteral("/dashboard/profile/"));
    return url;
}

// An entry is lit only while a route is active and the mode matches, so at most one is lit.
std::vector<SideBarEntry> sideBarEntries() {
    const GlobalProvider& global = qv::get<GlobalProvider>();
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

// Every route other than Services counts as Access.
AppRoute selectedSideBarRoute() {
    const AppRoute current = qv::get<AppRouterProvider>().route();
    return current == AppRoute::pellatineServices ? AppRoute::pellatineServices
                                                  : AppRoute::pellatineAccess;
}

void selectSideBarEntry(AppRoute tapped) {
    if (tapped == selectedSideBarRoute())
        return;
    try {
        qv::get<AppRouterProvider>().navigateTo(tapped);
    } catch (const NavigateError& e) {
        showAlert(e.message);
    }
}

QCoro::Task<> handleUserMenu(UserMenuChoice choice) {
    switch (choice) {
    case UserMenuChoice::myAccount:
        if (profilePageUrl().isEmpty()) {
            logger().warning(QStringLiteral("No web console to open the profile page on"));
            break;
        }
        // Spawned, so the menu's task does not wait for the link to open. The address is a
        // parameter, not a capture: the coroutine frame keeps its parameters, while captures would
        // die with the temporary lambda.
        qv::spawn([](QString url) -> QCoro::Task<> { co_await LinkHandler::openLink(url); }(
                                      profilePageUrl().toString()),
                  QStringLiteral("opening the profile page"));
        break;
    case UserMenuChoice::settings:
        open(dialogs().showSettings);
        break;
    case UserMenuChoice::changeLanguage:
        open(dialogs().showChangeLanguage);
        break;
    case UserMenuChoice::reportBug:
        open(dialogs().showLogs);
        break;
    case UserMenuChoice::signOut:
        co_await signOutFromMenu();
        break;
    }
}

QCoro::Task<> signOutFromMenu() {
    try {
        co_await SignOut::run();
    } catch (...) {
        // Not rethrown, so the awaiting handleUserMenu finishes normally.
        showHolderError(std::current_exception());
    }
}

} // namespace MainShellActions
