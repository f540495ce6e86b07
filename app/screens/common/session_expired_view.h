#pragma once
// The view the platform pages show in place of their content once the service has found the
// session expired: a lock, the reason, "Login" (the routes keep running) and "Stop Routes" (the
// page's own routes stop first). It knows nothing of what the routes are: the page hands it the
// stop of its own feature.

#include <functional>

#include <QWidget>

#include <qcoro/qcorotask.h>

class AppRouterProvider;
class QLabel;
class QVButton;
class QVIcon;
class TokenValidityProvider;

class SessionExpiredView : public QWidget {
    Q_OBJECT
public:
    using StopRoutes = std::function<QCoro::Task<>()>;

    SessionExpiredView(TokenValidityProvider& token, AppRouterProvider& router,
                       StopRoutes stopRoutes, QWidget* parent = nullptr);

    // Texts in the current language.
    void refresh();

private:
    void login();
    QCoro::Task<> stopThenLogin();

    TokenValidityProvider& token_;
    AppRouterProvider& router_;
    StopRoutes stopRoutes_;
    QVIcon* lock_;
    QLabel* text_;
    QVButton* login_;
    QVButton* stop_;
};
