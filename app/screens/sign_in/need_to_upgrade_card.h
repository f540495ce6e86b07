#pragma once
// The upgrade notice: which version runs, which is the latest, the download page and the skip.

#include <QWidget>

class AppRouterProvider;
class AuthProvider;
class GlobalProvider;

class NeedToUpgradeCard : public QWidget {
    Q_OBJECT
public:
    NeedToUpgradeCard(AuthProvider& auth, GlobalProvider& global, AppRouterProvider& router,
                      QWidget* parent = nullptr);

private:
    AuthProvider& auth_;
    GlobalProvider& global_;
    AppRouterProvider& router_;
};
