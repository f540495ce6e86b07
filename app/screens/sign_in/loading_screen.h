#pragma once
// The loading screen in the welcome frame: a spinner while the application boots, and the card
// with the error text while the boot cannot go on (no service, another build, a lost link).

#include <QWidget>

class AuthProvider;
class GlobalProvider;
class LandingPageLayout;
class QVCard;
class QVErrorText;
class QVLoadingIcon;

class LoadingScreen : public QWidget {
    Q_OBJECT
public:
    // Takes over the welcome frame of the screen it replaces when one is given.
    LoadingScreen(GlobalProvider& global, AuthProvider& auth, QWidget* parent = nullptr,
                  LandingPageLayout* frame = nullptr);

    // The part shown now: "loadingSpinner" or "errorCard".
    QWidget* face() const;
    // What the error card says ("" while the spinner shows).
    QString errorText() const;
    // Gives up the welcome frame for the screen that comes next; this one is deleted after.
    LandingPageLayout* releaseFrame();

private:
    void refresh();

    GlobalProvider& global_;
    QVLoadingIcon* spinner_;
    QVErrorText* error_;
    QVCard* card_;
    LandingPageLayout* frame_;
};
