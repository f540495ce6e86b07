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
    LoadingScreen(GlobalProvider& global, AuthProvider& auth, QWidget* parent = nullptr);

    // The part shown now: "loadingSpinner" or "errorCard".
    QWidget* face() const;
    // What the error card says ("" while the spinner shows).
    QString errorText() const;

private:
    void refresh();

    GlobalProvider& global_;
    QVLoadingIcon* spinner_;
    QVErrorText* error_;
    QVCard* card_;
    LandingPageLayout* frame_;
};
