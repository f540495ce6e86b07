// The screens before the main view: the welcome frame's footer, the loading screen's spinner and
// error card, and the sign-in screen's parts by sign-in state.
#include <QAccessible>
#include <QApplication>
#include <QScopeGuard>

#include "app/components/assets.h"
#include "app/components/layout_centered.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/screens/sign_in/auth_screen.h"
#include "app/screens/sign_in/landing_page_layout.h"
#include "app/screens/sign_in/loading_screen.h"
#include "tests/support/screen_fixture.h"

namespace {

class Landing : public qvtest::ScreenTest {
protected:
    QString footer() {
        return find<LayoutCentered>(QStringLiteral("LayoutCentered"))->footerTextLabel()->text();
    }
    // What a user meets of the shown window: its pixels, the controls that Tab reaches in their
    // order, and the accessible tree as a screen reader walks it.
    struct Met {
        QImage pixels;
        QStringList tabOrder;
        QStringList tree;
    };
    Met met() {
        Met m;
        QWidget* top = window();
        m.pixels = top->grab().toImage();
        for (QWidget* w = top->nextInFocusChain(); w != top; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(top) && w->isEnabled())
                m.tabOrder << w->objectName();
        walk(QAccessible::queryAccessibleInterface(top), 0, m.tree);
        return m;
    }
    static void walk(QAccessibleInterface* node, int depth, QStringList& out) {
        if (!node || depth > 40)
            return;
        out << QStringLiteral("%1%2 %3")
                   .arg(QString(depth, QLatin1Char(' ')))
                   .arg(int(node->role()))
                   .arg(node->text(QAccessible::Name));
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1, out);
    }
};

} // namespace

TEST_F(Landing, TheFooterShowsTheVersionOnceTheBootHasReadIt) {
    show(new LoadingScreen(get<GlobalProvider>(), get<AuthProvider>()));
    EXPECT_EQ(footer(), "Version ...");
    EXPECT_EQ(textOf(QStringLiteral("LayoutCentered.changeLanguage")), "Change language");
    EXPECT_EQ(textOf(QStringLiteral("landingTagline")), "Become Pellatine");
    boot();
    ASSERT_TRUE(get<AuthProvider>().currentVersion().has_value());
    EXPECT_EQ(footer(), "Version " + get<AuthProvider>().currentVersion()->tag);
}

TEST_F(Landing, TheWebSignInFrameHasNoFooter) {
    show(new LandingPageLayout(get<AuthProvider>(), new QWidget, /*showFooter=*/false));
    EXPECT_TRUE(has(QStringLiteral("landingLogo")));
    EXPECT_TRUE(has(QStringLiteral("landingTagline")));
    EXPECT_FALSE(has(QStringLiteral("LayoutCentered.footer")));
}

TEST_F(Landing, TheLogoMadeAheadIsTheStoredArtworkDrawnAtHalfItsSizeInItsBox) {
    LandingPageLayout::decodeAhead(1000);
    show(new LandingPageLayout(get<AuthProvider>(), new QWidget, /*showFooter=*/true));
    auto* logo = find<QLabel>(QStringLiteral("landingLogo"));
    const QPixmap shown = logo->pixmap();
    const QImage stored = qv::readAssetImage(QStringLiteral(":/assets/quorvane_logo.png"));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.devicePixelRatio(), 2);
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(logo->size()));
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
              stored.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(Landing, TheLoadingScreenShowsTheErrorTextAndBackTheSpinner) {
    auto* screen = show(new LoadingScreen(get<GlobalProvider>(), get<AuthProvider>()));
    EXPECT_TRUE(has(QStringLiteral("loadingSpinner")));
    EXPECT_FALSE(has(QStringLiteral("errorCard")));

    // The boot's text, several lines, kept as they are, after "Error: ", in red.
    engine->setBuildId(QStringLiteral("abcdef"));
    boot();
    ASSERT_TRUE(get<GlobalProvider>().errorText().has_value());
    EXPECT_TRUE(has(QStringLiteral("errorCard")));
    EXPECT_FALSE(has(QStringLiteral("loadingSpinner")));
    EXPECT_EQ(screen->errorText(), "Error: " + *get<GlobalProvider>().errorText());
    auto* text = find<QLabel>(QStringLiteral("loadingErrorText"));
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(qv::theme::kToolkitRed));
    EXPECT_EQ(find(QStringLiteral("errorCard"))->size(), QSize(445, 338));

    get<GlobalProvider>().setErrorText(QStringLiteral("first line\nsecond line"));
    settle();
    EXPECT_EQ(screen->errorText(), "Error: first line\nsecond line");
    get<GlobalProvider>().setErrorText(std::nullopt);
    settle();
    EXPECT_TRUE(has(QStringLiteral("loadingSpinner")));
    EXPECT_EQ(screen->errorText(), "");
}

TEST_F(Landing, TheSignInScreenShowsThePartOfTheSignInState) {
    auto* screen =
        show(new AuthScreen(get<AuthProvider>(), get<GlobalProvider>(), get<AppRouterProvider>()));
    QWidget* card = find(QStringLiteral("authCard"));
    const struct {
        AuthStatus status;
        const char* face;
    } rows[] = {
        {AuthStatus::notReady, "authSpinner"},
        {AuthStatus::loggedOut, "authCard"},
        {AuthStatus::mustUpgrade, "needToUpgradeCard"},
        {AuthStatus::loggedIn, "authCard"},
        {AuthStatus::ignoreUpgrade, "needToUpgradeCard"},
        {AuthStatus::loggedOut, "authCard"},
    };
    for (const auto& row : rows) {
        get<AuthProvider>().setStatus(row.status);
        settle();
        EXPECT_EQ(screen->face()->objectName(), row.face) << int(row.status);
        EXPECT_TRUE(has(QString::fromLatin1(row.face)));
    }
    // The same card all along: what was typed into it stays.
    EXPECT_EQ(find(QStringLiteral("authCard")), card);
}

// The program's sign-in screen takes over the welcome frame of the loading screen it replaces,
// and the loading screen that of a sign-in screen: each must be the screen a new frame makes.
TEST_F(Landing, AScreenInTheFrameOfTheOneBeforeIsTheScreenANewFrameMakes) {
    // A steady text cursor: a blink between the two pictures is no difference of the frame.
    const int flash = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const auto restore = qScopeGuard([flash] { QApplication::setCursorFlashTime(flash); });
    scenario("no-token");
    auto* loading = show(new LoadingScreen(get<GlobalProvider>(), get<AuthProvider>()));
    boot();
    ASSERT_TRUE(has(QStringLiteral("loadingSpinner")));
    show(new AuthScreen(get<AuthProvider>(), get<GlobalProvider>(), get<AppRouterProvider>(),
                        nullptr, loading->releaseFrame()));
    ASSERT_TRUE(has(QStringLiteral("authCard")));
    const Met taken = met();
    show(new AuthScreen(get<AuthProvider>(), get<GlobalProvider>(), get<AppRouterProvider>()));
    const Met made = met();
    EXPECT_FALSE(taken.tabOrder.isEmpty());
    EXPECT_EQ(taken.tabOrder, made.tabOrder);
    EXPECT_EQ(taken.tree, made.tree);
    EXPECT_TRUE(taken.pixels == made.pixels);

    // And back, with an error on the loading screen's card.
    get<GlobalProvider>().setErrorText(QStringLiteral("first line\nsecond line"));
    auto* signIn = find<AuthScreen>(QStringLiteral("authScreen"));
    show(new LoadingScreen(get<GlobalProvider>(), get<AuthProvider>(), nullptr,
                           signIn->releaseFrame()));
    ASSERT_TRUE(has(QStringLiteral("errorCard")));
    const Met back = met();
    show(new LoadingScreen(get<GlobalProvider>(), get<AuthProvider>()));
    const Met fresh = met();
    EXPECT_EQ(back.tree, fresh.tree);
    EXPECT_TRUE(back.pixels == fresh.pixels);
    EXPECT_EQ(footer(), "Version " + get<AuthProvider>().currentVersion()->tag);
}
