// What a keyboard user meets on every screen the boot leads to: the window's smallest size and no
// control cut off at it or at the start size, the first focus, and the whole Tab cycle.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_modal.h"
#include "app/main_app.h"
#include "app/providers/app_router_provider.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

// A scenario of the service and the page the program opens on with it.
struct Screen {
    const char* scenario;
    const char* page;
};

const Screen kScreens[] = {
    {"no-token", "authCard"},
    {"signed-in", "pellatineAccessPage"},
    {"platform-active", "anonymisationPlatformPage"},
    {"services-active", "anonymisationServicePage"},
    {"lumivoss-active", "lumivossPage"},
};

class KeyboardAndSize : public qvtest::ScreenTest {
protected:
    // The program's window on the screen's page, its first answers in.
    void open(const Screen& screen) {
        scenario(screen.scenario);
        showMainWindow();
        ASSERT_TRUE(waitUntil([&] { return has(QString::fromLatin1(screen.page)); }))
            << screen.page;
        advance(100ms);
        settle();
    }

    // The window's keyboard focus (the window may not be the active one under the test).
    QWidget* focused() const { return window() ? window()->focusWidget() : nullptr; }

    // The controls a mouse can use: shown, enabled, taking clicks or typing.
    QList<QWidget*> controls() const {
        QList<QWidget*> out;
        for (QWidget* w : window()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
                continue;
            if (qobject_cast<QAbstractScrollArea*>(w))
                continue;
            out.append(w);
        }
        return out;
    }

    // Where the widget is cut off by an ancestor that does not scroll; empty when it is whole.
    static QString cutBy(const QWidget* w) {
        QRect r = w->rect();
        const QWidget* child = w;
        for (const QWidget* p = w->parentWidget(); p; child = p, p = p->parentWidget()) {
            r.translate(child->pos());
            // Inside a scroll area, scrolling brings it into view.
            if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget()) &&
                static_cast<const QAbstractScrollArea*>(p->parentWidget())->viewport() == p)
                return {};
            if (!p->rect().contains(r))
                return p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                 : p->objectName();
            if (p->isWindow())
                break;
        }
        return {};
    }
};

} // namespace

TEST_F(KeyboardAndSize, TheWindowKeepsItsMinimumSize) {
    scenario("no-token");
    MainAppOnDesktop* main = showMainWindow();
    main->resize(300, 300);
    settle();
    EXPECT_EQ(main->size(), MainAppOnDesktop::kMinimumSize);
    EXPECT_GE(MainAppOnDesktop::kStartSize.width(), MainAppOnDesktop::kMinimumSize.width());
    EXPECT_GE(MainAppOnDesktop::kStartSize.height(), MainAppOnDesktop::kMinimumSize.height());
}

TEST_F(KeyboardAndSize, NoControlIsCutOffAtTheSmallestOrTheStartSize) {
    for (const Screen& screen : kScreens)
        for (const QSize size : {MainAppOnDesktop::kMinimumSize, MainAppOnDesktop::kStartSize}) {
            SCOPED_TRACE(std::string(screen.scenario) + " at " + std::to_string(size.width()) +
                         "x" + std::to_string(size.height()));
            open(screen);
            window()->resize(size);
            settle();
            for (const QWidget* control : controls()) {
                const QString cut = cutBy(control);
                EXPECT_TRUE(cut.isEmpty()) << control->objectName() << " is cut off by " << cut;
            }
        }
}

TEST_F(KeyboardAndSize, EachScreenGivesTheFocusToItsFirstFieldOrMainAction) {
    const struct {
        const Screen& screen;
        const char* first;
    } rows[] = {
        {kScreens[0], "emailField"},
        {kScreens[1], "connectButton"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen.scenario);
        open(row.screen);
        const QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        const QWidget* first = find(QString::fromLatin1(row.first));
        EXPECT_TRUE(focus == first || first->isAncestorOf(focus))
            << "focus on " << focus->objectName();
    }
    // The other pages: the focus is inside the page, never left on nothing.
    for (const Screen& screen : {kScreens[2], kScreens[3], kScreens[4]}) {
        SCOPED_TRACE(screen.scenario);
        open(screen);
        const QWidget* focus = focused();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(find(QString::fromLatin1(screen.page))->isAncestorOf(focus))
            << "focus on " << focus->objectName();
    }
}

TEST_F(KeyboardAndSize, SignInFocusFollowsTheFormAndAFailedLoginKeepsItOnLogin) {
    open(kScreens[0]);
    click(QStringLiteral("tokenButton"));
    EXPECT_TRUE(find(QStringLiteral("tokenField"))->isAncestorOf(focused()));
    click(QStringLiteral("tokenCancelButton"));
    EXPECT_TRUE(find(QStringLiteral("emailField"))->isAncestorOf(focused()));

    type(QStringLiteral("emailField"), QStringLiteral("demo@quorvane.example"));
    type(QStringLiteral("passwordField"), QStringLiteral("wrong"));
    QWidget* login = find(QStringLiteral("signInButton"));
    login->setFocus(Qt::TabFocusReason);
    QTest::keyClick(login, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("errorText")); }));
    EXPECT_EQ(focused(), login);
    EXPECT_TRUE(
        qv::a11y::announced(window()).contains(QStringLiteral("Incorrect email or password.")));
}
