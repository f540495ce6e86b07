#pragma once
// The upgrade notice: which version runs, which is the latest, the download page and the skip.

#include <QWidget>

class AppRouterProvider;
class AuthProvider;
class GlobalProvider;
class QLabel;
class QVButton;

class NeedToUpgradeCard : public QWidget {
    Q_OBJECT
public:
    NeedToUpgradeCard(AuthProvider& auth, GlobalProvider& global, AppRouterProvider& router,
                      QWidget* parent = nullptr);

private:
    void refresh(); // the holder's versions and status onto the existing widgets
    void download();
    void skip();

    AuthProvider& auth_;
    GlobalProvider& global_;
    AppRouterProvider& router_;
    QLabel* title_;
    QLabel* message_;
    QVButton* download_;
    QVButton* skip_;
};
