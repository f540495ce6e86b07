#pragma once
// The sign-in screen in the welcome frame: a spinner until the boot knows the sign-in state,
// then the upgrade notice or the sign-in card. The card is made once and kept, so that what was
// typed into it survives every redraw; the upgrade notice is made when first due.

#include <QWidget>

class AppRouterProvider;
class AuthCard;
class AuthProvider;
class GlobalProvider;
class LandingPageLayout;
class NeedToUpgradeCard;
class QVBoxLayout;
class QVLoadingIcon;

class AuthScreen : public QWidget {
    Q_OBJECT
public:
    // Takes over the welcome frame of the screen it replaces when one is given.
    AuthScreen(AuthProvider& auth, GlobalProvider& global, AppRouterProvider& router,
               QWidget* parent = nullptr, LandingPageLayout* frame = nullptr);

    // The part shown now: "authSpinner", "needToUpgradeCard" or "authCard".
    QWidget* face() const;
    // Gives up the welcome frame for the screen that comes next; this one is deleted after.
    LandingPageLayout* releaseFrame();

private:
    void refresh();
    void showUpgrade(bool show);

    AuthProvider& auth_;
    GlobalProvider& global_;
    AppRouterProvider& router_;
    QWidget* faces_;
    QVBoxLayout* column_;
    QVLoadingIcon* spinner_;
    NeedToUpgradeCard* upgrade_;
    AuthCard* card_;
    LandingPageLayout* frame_;
};
