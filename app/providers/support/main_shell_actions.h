#pragma once
// What the main shell does beyond drawing: the side bar's entries and selection, the user menu's
// handler and its sign-out. The dialogs are the UI's, opened through its dialog port
// (app/utils/shell_ports.h).

#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/app_route.h"

// The entries of the top bar's user menu.
enum class UserMenuChoice { myAccount, settings, changeLanguage, reportBug, signOut };

namespace MainShellActions {

struct SideBarEntry {
    AppRoute route;
    QString label; // fixed, the same in every language
    QString icon;
    bool dot;
};
// "Access" and "Services", with their dots from the global holder.
std::vector<SideBarEntry> sideBarEntries();
// The entry of the current page; "Access" on the pages that have none.
AppRoute selectedSideBarRoute();
// A tap on an entry: nothing on the selected one; otherwise an unforced change of page, whose
// refusal is shown as a notice.
void selectSideBarEntry(AppRoute tapped);

// "My account" opens the web console's profile page.
QCoro::Task<> handleUserMenu(UserMenuChoice choice);
// The sign-out sequence; when the routes cannot be stopped the user is told and stays signed in.
QCoro::Task<> signOutFromMenu();

} // namespace MainShellActions
