#pragma once
// The sign-in card: e-mail and password, the one-time code, single sign-on and a pasted token.

#include <QWidget>

class AppRouterProvider;
class AuthProvider;

class AuthCard : public QWidget {
    Q_OBJECT
public:
    AuthCard(AuthProvider& auth, AppRouterProvider& router, QWidget* parent = nullptr);

private:
    AuthProvider& auth_;
    AppRouterProvider& router_;
};
