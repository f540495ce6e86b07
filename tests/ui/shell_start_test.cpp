// The shell on the way to its first frames: the main view (top bar, side bar, frame) is not built
// for the welcome screens, and once built for a page of its own it stays for the next ones.
#include <optional>

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include "app/components/layout_main.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_topbar.h"
#include "app/main_app.h"
#include "app/providers/app_router_provider.h"
#include "tests/support/screen_fixture.h"

namespace {

class ShellStart : public qvtest::ScreenTest {
protected:
    bool anyBarBuilt() const {
        return !window()->findChildren<QVTopbar*>().isEmpty() ||
               !window()->findChildren<QVSidebar*>().isEmpty() ||
               !window()->findChildren<LayoutMain*>().isEmpty();
    }
};

} // namespace

TEST_F(ShellStart, TheMainViewIsBuiltForItsFirstPageAndKept) {
    scenario("no-token");
    MainAppOnDesktop* main = showMainWindow();
    MainApp* shell = main->shell();
    EXPECT_FALSE(anyBarBuilt()) << "on the loading screen";
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("authCard")); }));
    EXPECT_FALSE(anyBarBuilt()) << "on the sign-in screen";
    EXPECT_EQ(shell->mainView(), nullptr);

    AppRouterProvider& router = get<AppRouterProvider>();
    router.navigateTo(AppRoute::pellatineAccess, /*forced=*/true);
    settle();
    ASSERT_NE(shell->mainView(), nullptr);
    EXPECT_TRUE(has(QStringLiteral("mainView")));
    // Built with what the bars show at once: the side bar's entries, the user's name.
    EXPECT_TRUE(has(QStringLiteral("sideBar-pellatineAccess")));
    EXPECT_EQ(shell->topbar()->userName(), "User");
    const QPointer<LayoutMain> built = shell->mainView();

    const struct {
        AppRoute route;
        bool mainView;
    } rows[] = {{AppRoute::signin, false},
                {AppRoute::lumivoss, true},
                {AppRoute::loading, false},
                {AppRoute::pellatineAccess, true}};
    for (const auto& row : rows) {
        router.navigateTo(row.route, /*forced=*/true);
        settle();
        EXPECT_EQ(has(QStringLiteral("mainView")), row.mainView) << int(row.route);
        EXPECT_EQ(shell->mainView(), built.data()) << int(row.route);
        EXPECT_EQ(window()->findChildren<LayoutMain*>().size(), 1) << int(row.route);
    }
}

namespace {

// The route the shell showed when its window's first widget was painted.
class FirstPaintRoute : public QObject {
public:
    explicit FirstPaintRoute(MainAppOnDesktop* window) : window_(window) {
        qApp->installEventFilter(this);
    }
    ~FirstPaintRoute() override { qApp->removeEventFilter(this); }
    std::optional<AppRoute> route;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!route && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == window_)
            route = window_->shell()->shownRoute();
        return false;
    }

private:
    MainAppOnDesktop* window_;
};

} // namespace

TEST_F(ShellStart, ABootThatEndsBeforeTheWindowIsShownLeavesItsFirstFrameToTheLoadingScreen) {
    // As the program starts: the boot runs while the fonts are still being read.
    for (const char* name : {"no-token", "signed-in"}) {
        SCOPED_TRACE(name);
        scenario(name);
        AppRouterProvider& router = get<AppRouterProvider>();
        router.navigateTo(AppRoute::loading, /*forced=*/true);
        MainAppOnDesktop* main = startMainWindowUnshown();
        ASSERT_TRUE(waitUntil([&] { return router.route() != AppRoute::loading; }));
        const AppRoute decided = router.route();
        EXPECT_EQ(main->shell()->shownRoute(), AppRoute::loading);

        FirstPaintRoute painted(main);
        showStartedWindow();
        ASSERT_TRUE(waitUntil([&] { return main->shell()->shownRoute() == decided; }));
        EXPECT_EQ(painted.route, AppRoute::loading);
    }
}
