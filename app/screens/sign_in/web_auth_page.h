#pragma once
// The web mode's sign-in page in the welcome frame without its footer: the local user's name and
// password, sent as typed (the name trimmed); a refusal's reason is shown under the introduction.

#include <functional>

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthProvider;
class QLabel;
class QVButton;
class QVErrorText;
class QVInput;
class QVTextController;
class WebAuthenticationProvider;

class WebAuthPage : public QWidget {
    Q_OBJECT
public:
    // onLoggedIn runs once per successful sign-in; the frame reads the version from `auth`.
    WebAuthPage(WebAuthenticationProvider& web, AuthProvider& auth,
                std::function<void()> onLoggedIn, QWidget* parent = nullptr);

    QString errorMessage() const { return errorMessage_; }

    static constexpr int kCardWidth = 445;
    static constexpr int kCardHeight = 420;

private:
    void refresh();
    void handleLogin();
    QCoro::Task<> login(QString username, QString password);

    WebAuthenticationProvider& web_;
    std::function<void()> onLoggedIn_;
    QVTextController* username_;
    QVTextController* password_;
    QString errorMessage_;
    QLabel* intro_;
    QVErrorText* error_;
    QVInput* usernameField_;
    QVInput* passwordField_;
    QVButton* login_;
};
