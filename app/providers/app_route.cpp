/*
 * Translates between modes and pages in both directions; five pages have a mode, and pageOfMode()
 * followed by modeOfPage() gives back the mode it started from.
 */
#include "app/providers/app_route.h"

#include "i18n/translations.h"

QString toString(AppRoute route) {
    return QStringLiteral("AppRoute.") + enumQName(route);
}

AppRoute pageOfMode(ApplicationMode mode) {
    switch (mode) {
    case ApplicationMode::anonymisationPlatform:
        return AppRoute::platformAccess;
    case ApplicationMode::anonymisationServices:
        return AppRoute::platformServices;
    case ApplicationMode::pellatineServices:
        return AppRoute::pellatineServices;
    case ApplicationMode::lumivoss:
        return AppRoute::lumivoss;
    // Leaves the switch for the shared return below, which also gives a value outside the
    // enumerators a page.
    case ApplicationMode::pellatineAccess:
        break;
    }
    return AppRoute::pellatineAccess;
}

std::optional<ApplicationMode> modeOfPage(AppRoute route) {
    switch (route) {
    case AppRoute::pellatineAccess:
        return ApplicationMode::pellatineAccess;
    case AppRoute::pellatineServices:
        return ApplicationMode::pellatineServices;
    case AppRoute::platformAccess:
        return ApplicationMode::anonymisationPlatform;
    case AppRoute::platformServices:
        return ApplicationMode::anonymisationServices;
    case AppRoute::lumivoss:
        return ApplicationMode::lumivoss;
    default:
        return std::nullopt;
    }
}

// Relies on message being declared before what_: members are initialised in declaration order, and
// what_ is built from message.
NavigateError::NavigateError()
    : message(t().error.please_firstly_disconnect()), what_(message.toStdString()) {}
