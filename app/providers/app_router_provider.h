#pragma once
// The current top-level page, and the guarded change of page.

#include <QObject>

#include "app/providers/app_route.h"

class AppRouterProvider : public QObject {
    Q_OBJECT
public:
    AppRoute route() const { return route_; }

    // Changes the page and notifies; the same page changes nothing. Unless forced, throws
    // NavigateError while a route of the current page's feature is in the table in that
    // feature's mode, or while a feature waits for a route it started.
    void navigateTo(AppRoute target, bool forced = false);
    // Whether the feature of that page waits for a route it started.
    bool isWaitingToConnect(AppRoute route) const;
    // Back to the loading screen; notifies nobody (reboot).
    void reset() { route_ = AppRoute::loading; }

signals:
    void changed();

private:
    bool refuses() const;

    AppRoute route_ = AppRoute::loading;
};
