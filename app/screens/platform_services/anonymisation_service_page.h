#pragma once
// The Anonymisation Platform Services page: loads the stored service settings once when first
// shown, keeps the services data fresh by the chosen period, and keeps a failed load's error
// text for as long as the page lives.

#include <QWidget>

class AnonymizationServiceLeft;
class AnonymizationServiceProvider;
class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PellatineAccessProvider;
class TokenValidityProvider;

class AnonymisationServicePage : public QWidget {
    Q_OBJECT
public:
    AnonymisationServicePage(AnonymizationServiceProvider& services, GlobalProvider& global,
                             PellatineAccessProvider& access, TokenValidityProvider& token,
                             PageRefreshProvider& periods, AppRouterProvider& router,
                             QWidget* parent = nullptr);

    AnonymizationServiceLeft* panel() const { return left_; }

private:
    void failed();

    AnonymizationServiceLeft* left_;
    // The first fetch of a showing and every fetch after a change of the period show the
    // loading view; the ticks of the first period keep the table on screen.
    bool showLoadingNext_ = true;
    bool periodChanged_ = false;
};
