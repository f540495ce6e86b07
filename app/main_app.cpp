/*
 * Shows one page at a time for the router's current route. A change of router, global state,
 * sign-in or language runs refresh(), which compares that route with shown_, has showRoute() build
 * and place a new page when they differ, then updates the bars and the tab order and queues a log
 * line. A stack holds welcome_ and mainView_, and page_ points weakly at the current page. While
 * holdingRoutes_ is set, refresh() does nothing; the end of the hold runs it once to catch up.
 */
#include "app/main_app.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/assets.h"
#include "app/components/layout_main.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_topbar.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/main_shell_actions.h"
#include "app/providers/support/registry.h"
#include "app/providers/token_validity_provider.h"
#include "app/providers/web_authentication_provider.h"
#include "app/quorvane_application.h"
#include "app/screens/common/first_focus.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "app/screens/lumivoss/lumivoss_page.h"
#include "app/screens/pellatine_access/pellatine_access_page.h"
#include "app/screens/pellatine_services/pellatine_services_panel.h"
#include "app/screens/platform_access/platform_access_page.h"
#include "app/screens/platform_services/platform_services_page.h"
#include "app/screens/settings/language_picker.h"
#include "app/screens/settings/settings_dialog.h"
#include "app/screens/sign_in/auth_screen.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "app/screens/sign_in/loading_screen.h"
#include "app/screens/sign_in/web_auth_page.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace {

bool inWelcomeFrame(AppRoute route) {
    return route == AppRoute::webAuthLogin || route == AppRoute::loading ||
           route == AppRoute::signin;
}

// The area of a page that is not built yet: white, named after the page it stands for.
QWidget* emptyPage(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    return page;
}

// Handed to the top bar as a function, so each call reads the texts of the language then in use.
// The order matters, since a chosen entry is mapped to its action by position.
QStringList menuLabels() {
    return {t().app.my_account(), t().app.settings(), t().common.change_language(),
            t().app.report_a_bug(), t().app.sign_out()};
}

QString routeName(AppRoute route) {
    return enumQName(route);
}

// Calls back once, on the turn after a widget of its parent's window was first painted: once the
// whole of that first frame is on the screen.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* parent, std::function<void()> then)
        : QObject(parent), then_(std::move(then)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == static_cast<QWidget*>(parent())->window()) {
            // Removed before the call is queued, so the other paints of the same frame cannot
            // queue it again. The filter runs before the widget handles this paint, so a direct
            // call would come ahead of the frame.
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Moved to a local, which keeps the callback alive while it runs even if that
                    // run destroys this watch along with its parent.
                    const std::function<void()> then = std::move(then_);
                    deleteLater();
                    then();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

MainApp::MainApp(QWidget* parent)
    : QWidget(parent), router_(qv::get<AppRouterProvider>()), auth_(qv::get<AuthProvider>()),
      global_(qv::get<GlobalProvider>()), stack_(new QStackedWidget(this)), welcome_(new QWidget),
      mainView_(nullptr), topbar_(nullptr), sidebar_(nullptr), shown_(router_.route()) {
    setObjectName(QStringLiteral("mainApp"));
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(stack_);

    // The welcome frame's top bar is hidden, and a desktop window has no status-bar strip to
    // keep, so the screen takes the whole frame.
    welcome_->setObjectName(QStringLiteral("welcomeFrame"));
    auto* welcomeLayout = new QVBoxLayout(welcome_);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(welcome_);

    // Called directly, since shown_ already equals the router's route and refresh() would find
    // nothing to show.
    showRoute(shown_);
    refreshBars();
    (new qv::RefreshOnChange(this, [this] { refresh(); }))
        ->watch(router_)
        .watch(global_)
        .watch(auth_)
        .watchLocale();
}

// The bars start without entries. Both callers of showRoute(), the constructor and refresh(), run
// refreshBars() next, which fills them.
void MainApp::buildMainView() {
    // Not on the way to the first frame: the program opens on the loading screen.
    if (mainView_)
        return;
    QVTopbarParams top;
    top.userName = QStringLiteral("User");
    top.menuLabels = menuLabels;
    top.onItemSelected = [](QVTopbarItem item) {
        // Both lists name the five entries in the same order.
        const auto choice = static_cast<UserMenuChoice>(static_cast<int>(item));
        qv::spawn(MainShellActions::handleUserMenu(choice), QStringLiteral("user menu"));
    };
    topbar_ = new QVTopbar(std::move(top));
    sidebar_ = new QVSidebar({}, {}, NavItem{}, [](const NavItem& item) {
        MainShellActions::selectSideBarEntry(static_cast<AppRoute>(item.route));
    });
    sidebar_->setObjectName(QStringLiteral("sideBar"));
    mainView_ = new LayoutMain(topbar_, sidebar_, nullptr);
    mainView_->setObjectName(QStringLiteral("mainView"));
    stack_->addWidget(mainView_);
}

MainApp::~MainApp() = default;

void MainApp::start() {
    if (std::exchange(started_, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { logScreen(); }, Qt::QueuedConnection);
    qv::spawn(QuorvaneApplication::instance().boot(QPointer<QObject>(this)),
              QStringLiteral("boot"));
}

// Pages are made without a parent, so the caller owns the result until it places it. A frame
// passed in is given away: the loading and sign-in screens receive it, and for other routes it is
// deleted, so the caller must not use its pointer afterwards.
QWidget* MainApp::pageFor(AppRoute route, LandingPageLayout* frame) {
    if (route != AppRoute::loading && route != AppRoute::signin)
        delete std::exchange(frame, nullptr);
    switch (route) {
    case AppRoute::loading:
        return new LoadingScreen(global_, auth_, nullptr, frame);
    case AppRoute::signin:
        return new AuthScreen(auth_, global_, router_, nullptr, frame);
    case AppRoute::webAuthLogin:
        return new WebAuthPage(qv::get<WebAuthenticationProvider>(), auth_, [this] {
            qv::spawn(QuorvaneApplication::instance().boot(QPointer<QObject>(this)),
                      QStringLiteral("boot"));
        });
    case AppRoute::pellatineAccess:
        return new PellatineAccessPage(qv::get<PellatineAccessProvider>(), global_,
                                       qv::get<PageRefreshProvider>(), router_);
    case AppRoute::pellatineServices:
        return new PellatineServicesPanel(qv::get<PellatineServicesProvider>(), global_,
                                          qv::get<PageRefreshProvider>(), router_);
    case AppRoute::platformAccess:
        return new PlatformAccessPage(
            qv::get<PlatformAccessProvider>(), global_, qv::get<PellatineAccessProvider>(),
            qv::get<TokenValidityProvider>(), qv::get<PageRefreshProvider>(), router_);
    case AppRoute::platformServices:
        return new PlatformServicesPage(
            qv::get<PlatformServicesProvider>(), global_, qv::get<PellatineAccessProvider>(),
            qv::get<TokenValidityProvider>(), qv::get<PageRefreshProvider>(), router_);
    case AppRoute::lumivoss:
        return new LumivossPage(qv::get<LumivossProvider>(), qv::get<PellatineAccessProvider>(),
                                global_, qv::get<PageRefreshProvider>(), router_);
    case AppRoute::auditLogs:
        break;
    }
    return emptyPage(QStringLiteral("emptyPage"));
}

// Goes by the type of page_, because showRoute() has already set shown_ to the next route. The old
// page has let go of the result, so the caller must pass it on or delete it.
LandingPageLayout* MainApp::takeWelcomeFrame() {
    if (auto* loading = qobject_cast<LoadingScreen*>(page_.data()))
        return loading->releaseFrame();
    if (auto* signIn = qobject_cast<AuthScreen*>(page_.data()))
        return signIn->releaseFrame();
    return nullptr;
}

void MainApp::showRoute(AppRoute route) {
    shown_ = route;
    // The loading and sign-in screens share the welcome frame: the next one takes it over
    // instead of building and laying out the same logo, background and footer again.
    const bool sharesFrame = route == AppRoute::loading || route == AppRoute::signin;
    // The frame leaves the old page before that page is deleted, or it could be destroyed with it.
    // From loading to signin, LoadingScreen gives its frame to the new AuthScreen and is deleted
    // without it; from signin to platformServices nothing is taken, and the frame stays with the
    // old AuthScreen.
    QWidget* page = pageFor(route, sharesFrame ? takeWelcomeFrame() : nullptr);
    if (inWelcomeFrame(route)) {
        // One page lives at a time: the feature page ends its work when the frame changes.
        if (mainView_)
            mainView_->setContent(nullptr);
        // page_ is a QPointer: it is null on the first call, and also if setContent(nullptr) has
        // already destroyed the feature page; the delete then does nothing.
        delete page_;
        welcome_->layout()->addWidget(page);
        stack_->setCurrentWidget(welcome_);
    } else {
        // Only a page from the welcome frame is deleted here. Between two feature pages, the old
        // one is left to setContent().
        if (page_ && page_->parentWidget() == welcome_)
            delete page_;
        buildMainView();
        mainView_->setContent(page);
        stack_->setCurrentWidget(mainView_);
        orderTabs();
    }
    page_ = page;
    qv::dropUnusedAssets();
    // The keyboard goes into the new page (a side-bar tab or the sign-in card it came from may
    // be gone), once the page has laid itself out.
    QMetaObject::invokeMethod(
        this,
        [this, shown = QPointer<QWidget>(page)] {
            // Two changes of route in one turn queue two calls. The first finds its page gone or
            // different from page_ and leaves the focus alone, so only the last page can get it.
            if (shown && shown == page_ && !inWelcomeFrame(shown_))
                qv::giveFirstFocusWhenReady(shown);
        },
        Qt::QueuedConnection);
}

void MainApp::holdRoutesUntilFirstFrame() {
    if (std::exchange(holdingRoutes_, true))
        return;
    // Routes passed during the hold are not kept. If the router goes from loading to signin to
    // platformServices before the first paint, the refresh at the end sees only platformServices,
    // and no sign-in page is built.
    new FirstFrameWatch(this, [this] {
        holdingRoutes_ = false;
        refresh();
    });
}

void MainApp::refresh() {
    if (holdingRoutes_)
        return;
    if (router_.route() != shown_)
        showRoute(router_.route());
    refreshBars();
    // After the pages' own redraws of this turn, which were asked for before this one.
    QMetaObject::invokeMethod(
        this, [this] { logScreen(); }, Qt::QueuedConnection);
}

void MainApp::refreshBars() {
    if (!mainView_)
        return;
    topbar_->setUserName(auth_.userName().value_or(QStringLiteral("User")));
    QList<NavItem> items;
    // Keeps its default value when no entry has the selected route; the side bar then gets that
    // instead of the previous selection.
    NavItem selected;
    const AppRoute selectedRoute = MainShellActions::selectedSideBarRoute();
    for (const MainShellActions::SideBarEntry& entry : MainShellActions::sideBarEntries()) {
        NavItem item{static_cast<int>(entry.route), entry.label, entry.icon, entry.dot};
        if (entry.route == selectedRoute)
            selected = item;
        // The copy into selected comes before this move, which may leave item without its texts.
        items.append(std::move(item));
    }
    sidebar_->setItems(items, {});
    sidebar_->setSelectedItem(selected);
    for (QWidget* entry : sidebar_->topEntries())
        entry->setObjectName(QStringLiteral("sideBar-") +
                             routeName(static_cast<AppRoute>(QVSidebar::itemOf(entry).route)));
    orderTabs();
}

void MainApp::orderTabs() {
    if (!mainView_)
        return;
    // Reading order: the top bar, the side bar, then the page. The side bar's entries are made
    // anew when they change, and a page is made before the bars it sits between, so Qt's order
    // (the order of making) would put them anywhere.
    QList<QWidget*> chain;
    // The focus chain is a ring through the whole window, so the walk ends when it is back at the
    // shell. The chain is copied first, because setTabOrder() below rearranges it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain.append(w);
    // Groups the widgets by part and keeps the chain's order inside each. With a page widget p1,
    // side bar entries s1 and s2 and a top bar button t1 chained as p1, s1, t1, s2, the result is
    // t1, s1, s2, p1. Widgets outside the three parts are left out.
    QList<QWidget*> order;
    for (QWidget* part :
         {static_cast<QWidget*>(topbar_), static_cast<QWidget*>(sidebar_), mainView_->content()})
        if (part)
            for (QWidget* w : chain)
                if (part->isAncestorOf(w))
                    order.append(w);
    // Links neighbours: for t1, s1, s2, p1 the calls are (t1, s1), (s1, s2), (s2, p1). With fewer
    // than two widgets the loop does not run.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Gives the route, then in brackets the object name of the page or of its current face, then the
// loading screen's error text if there is one. With no page the route stands alone.
QString MainApp::describeScreen() const {
    QString text = toString(shown_);
    if (const auto* loading = qobject_cast<const LoadingScreen*>(page_.data())) {
        text += QStringLiteral(" (") + loading->face()->objectName() + QStringLiteral(")");
        if (!loading->errorText().isEmpty())
            text += QStringLiteral(": ") + loading->errorText();
    } else if (const auto* signIn = qobject_cast<const AuthScreen*>(page_.data())) {
        if (const QWidget* face = signIn->face())
            text += QStringLiteral(" (") + face->objectName() + QStringLiteral(")");
    } else if (page_) {
        text += QStringLiteral(" (") + page_->objectName() + QStringLiteral(")");
    }
    return text;
}

void MainApp::logScreen() {
    const QString text = describeScreen();
    // refresh() queues a call on each change of a holder, even when the screen stays the same;
    // only a text unlike the last one is written.
    if (text == lastLogged_)
        return;
    lastLogged_ = text;
    logger().info(QStringLiteral("Screen: ") + text);
}

// This and the next two are called by the callbacks that MainAppOnDesktop installs as its Dialogs
// port.
void MainApp::openSettings() {
    showSettingsDialog(this);
}

void MainApp::openLanguagePicker() {
    showChangeLanguageDialog(this);
}

void MainApp::openLogs() {
    showLogsDialog(this);
}
