#pragma once
// The shell: the page of the current route, either a screen in the welcome frame (loading,
// sign-in, web sign-in) or the main view with the top bar, the side bar and the feature's page.
// The main view is built when a route of it is first shown, and kept; a change of route replaces
// only the page, a change of holder updates in place.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/providers/app_route.h"

class AppRouterProvider;
class AuthProvider;
class GlobalProvider;
class LandingPageLayout;
class LayoutMain;
class QStackedWidget;
class QVModal;
class QVSidebar;
class QVTopbar;

class MainApp : public QWidget {
    Q_OBJECT
public:
    explicit MainApp(QWidget* parent = nullptr);
    ~MainApp() override;

    // Starts the boot with this shell as its context (once the window's ports are in place).
    void start();
    // Keeps the page shown (the loading screen) until the window's first frame has been painted:
    // the boot can start before the window is shown, and must not replace that page before.
    void holdRoutesUntilFirstFrame();

    // The route whose page is shown, and that page.
    AppRoute shownRoute() const { return shown_; }
    QWidget* page() const { return page_; }
    // The main view and its bars; null until a route of the main view has been shown.
    QVTopbar* topbar() const { return topbar_; }
    QVSidebar* sidebar() const { return sidebar_; }
    LayoutMain* mainView() const { return mainView_; }
    // One line on what the window shows now (the route and the part of its page), for the log.
    QString describeScreen() const;

    // The dialogs of the user menu.
    void openSettings();
    void openLanguagePicker();
    void openLogs();

    // The page of a route, new; the main view's routes get their feature page. The loading and
    // sign-in screens take over the welcome frame when one is given; the others let it go.
    QWidget* pageFor(AppRoute route, LandingPageLayout* frame = nullptr);

private:
    // The welcome frame of the page shown, taken out of it; null when it has none to share.
    LandingPageLayout* takeWelcomeFrame();
    void refresh();
    void showRoute(AppRoute route);
    void buildMainView();
    void refreshBars();
    void orderTabs();
    void logScreen();

    AppRouterProvider& router_;
    AuthProvider& auth_;
    GlobalProvider& global_;
    QStackedWidget* stack_;
    QWidget* welcome_;
    LayoutMain* mainView_;
    QVTopbar* topbar_;
    QVSidebar* sidebar_;
    QPointer<QWidget> page_;
    AppRoute shown_;
    bool started_ = false;
    bool holdingRoutes_ = false;
    QString lastLogged_;
};
