/*
 * A thin wrapper around one child widget, made in the constructor with the page as its Qt parent;
 * list() hands it out without giving up ownership.
 */
#pragma once
// The Pellatine Services page: the services list alone.

#include <QWidget>

class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PelServLeft;
class PellatineServiceProvider;

class PellatineServicePage : public QWidget {
    Q_OBJECT
public:
    PellatineServicePage(PellatineServiceProvider& services, GlobalProvider& global,
                         PageRefreshProvider& periods, AppRouterProvider& router,
                         QWidget* parent = nullptr);

    PelServLeft* list() const { return left_; }

private:
    PelServLeft* left_;
};
