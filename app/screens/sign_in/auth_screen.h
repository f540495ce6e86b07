#pragma once
// The sign-in screen in the welcome frame: a spinner until the boot knows the sign-in state,
// then the upgrade notice or the sign-in card. The card is made once and kept, so that what was
// typed into it survives every redraw.

#include <QWidget>

class AppRouterProvider;
class AuthCard;
class AuthProvider;
class GlobalProvider;
class LandingPageLayout;
class NeedToUpgradeCard;
class QVLoadingIcon;

class AuthScreen : public QWidget {
    Q_OBJECT
public:
    AuthScreen(AuthProvider& auth, GlobalProvider& global, AppRouterProvider& router,
               QWidget* parent = nullptr);

    // The part shown now: "authSpinner", "needToUpgradeCard" or "authCard".
    QWidget* face() const;

private:
    void refresh();

    AuthProvider& auth_;
    QVLoadingIcon* spinner_;
    NeedToUpgradeCard* upgrade_;
    AuthCard* card_;
    LandingPageLayout* frame_;
};
