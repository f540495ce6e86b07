// What a keyboard user meets on every screen the boot leads to: the window's smallest size and no
// control cut off at it or at the start size, the first focus, and the whole Tab cycle.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QScrollArea>
#include <QSet>

#include <algorithm>
#include <functional>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_modal.h"
#include "app/main_app.h"
#include "app/providers/app_router_provider.h"
#include "app/screens/logs/date_range_dialog.h"
#include "app/screens/settings/settings_dialog.h"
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
public:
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
            if (!w->isVisible() || !w->isEnabled())
                continue;
            // The hand says a click does something, whatever the focus policy.
            const bool clickable =
                w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
            // A scroll area is scrolled through what it holds; a label only selects its text.
            const bool focusable = w->focusPolicy() != Qt::NoFocus &&
                                   !qobject_cast<QAbstractScrollArea*>(w) &&
                                   !qobject_cast<QLabel*>(w);
            if (clickable || focusable)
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
        {kScreens[4], "connectButton"},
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

namespace {

// One stop of a Tab walk: the control and where it is in the window.
struct Stop {
    QWidget* control;
    QRect at;
};

QString describe(const QWidget* w) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(w));
    const QString name = face ? face->text(QAccessible::Name) : QString();
    return w->objectName() + QLatin1Char('(') + QLatin1String(w->metaObject()->className()) +
           QStringLiteral(") \"") + name + QLatin1Char('"');
}

} // namespace

// The whole Tab cycle of each screen and dialog, and back with Shift+Tab: every control a mouse
// can use is reached, in reading order, each stop says its name and role, and the cycle comes
// round without leaving the dialog.
TEST_F(KeyboardAndSize, TabReachesEveryControlInReadingOrderAndShiftTabGoesBack) {
    using Open = std::function<void(KeyboardAndSize&)>;
    const auto clickFirst = [](const char* suffix) {
        return [suffix](KeyboardAndSize& t) {
            for (QWidget* w : t.window()->findChildren<QWidget*>())
                if (w->isVisible() && w->objectName().endsWith(QLatin1String(suffix))) {
                    t.click(w);
                    return;
                }
            ADD_FAILURE() << "nothing named *" << suffix;
        };
    };
    const struct Case {
        const Screen& screen;
        const char* dialog; // none: the page itself
        Open open;
    } cases[] = {
        // Each dialog right after its page: a scenario's state holds from one case to the next.
        {kScreens[0], nullptr, {}},
        {kScreens[0], "languagePicker",
         [](KeyboardAndSize& t) { t.click(QStringLiteral("LayoutCentered.changeLanguage")); }},
        {kScreens[1], nullptr, {}},
        {kScreens[1], "settingsDialog", [](KeyboardAndSize& t) { showSettingsDialog(t.window()); }},
        {kScreens[1], "customDateRangeModal",
         [](KeyboardAndSize& t) {
             showCustomDateRangeDialog(t.window(), std::nullopt, std::nullopt, [](auto) {});
         }},
        {kScreens[2], nullptr, {}},
        {kScreens[2], "ruleEditorDialog",
         [](KeyboardAndSize& t) { t.click(QStringLiteral("createRuleButton")); }},
        {kScreens[3], nullptr, {}},
        {kScreens[3], "serviceRouteEditorDialog", clickFirst("-edit")},
        {kScreens[4], nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen.scenario) +
                     (c.dialog ? std::string(" ") + c.dialog : ""));
        open(c.screen);
        QWidget* scope = window();
        if (c.open) {
            c.open(*this);
            settle();
            ASSERT_TRUE(has(QString::fromLatin1(c.dialog))) << c.dialog;
            scope = find(QString::fromLatin1(c.dialog));
        }
        ASSERT_NE(focused(), nullptr);
        // From the stop after the first focus: that one may have become unusable meanwhile (a
        // link of a route that has started), keeping the focus only until it leaves, or be the
        // dialog itself, holding it to be named on opening.
        QTest::keyClick(focused(), Qt::Key_Tab);
        settle();
        QWidget* start = focused();
        ASSERT_NE(start, nullptr);
        const auto walk = [&](bool forward) {
            std::vector<Stop> stops;
            QWidget* at = start;
            for (int i = 0; i < 200; ++i) {
                stops.push_back({at, QRect(at->mapTo(window(), QPoint(0, 0)), at->size())});
                EXPECT_TRUE(scope == window() || scope->isAncestorOf(at))
                    << "the focus left the dialog for " << describe(at);
                QTest::keyClick(at, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
                settle();
                at = focused();
                if (!at || at == start)
                    break;
            }
            EXPECT_EQ(at, start) << "the cycle does not come round: "
                                 << (at ? describe(at) : QStringLiteral("no focus")) << " after "
                                 << describe(stops.back().control);
            return stops;
        };
        const std::vector<Stop> forward = walk(true);
        std::vector<Stop> backward = walk(false);
        ASSERT_FALSE(backward.empty());
        std::reverse(backward.begin() + 1, backward.end());
        ASSERT_EQ(forward.size(), backward.size());
        for (std::size_t i = 0; i < forward.size(); ++i)
            EXPECT_EQ(forward[i].control, backward[i].control) << i;

        // Read from the top left, where the cycle begins again after its last stop.
        std::vector<Stop> cycle = forward;
        std::rotate(cycle.begin(),
                    std::min_element(cycle.begin(), cycle.end(),
                                     [](const Stop& a, const Stop& b) {
                                         return std::pair(a.at.top(), a.at.left()) <
                                                std::pair(b.at.top(), b.at.left());
                                     }),
                    cycle.end());
        QSet<QWidget*> reached;
        for (std::size_t i = 0; i < cycle.size(); ++i) {
            QWidget* w = cycle[i].control;
            reached.insert(w);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr) << describe(w);
            EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty())
                << "an unnamed stop: " << describe(w);
            EXPECT_NE(face->role(), QAccessible::Client)
                << "a stop without a role: " << describe(w);
            // Reading order: nothing above and to the left of the stop before it.
            if (i > 0) {
                const QRect& was = cycle[i - 1].at;
                const QRect& now = cycle[i].at;
                EXPECT_FALSE(now.bottom() < was.top() && now.right() < was.left())
                    << describe(w) << " comes after " << describe(cycle[i - 1].control);
            }
        }
        for (QWidget* control : controls()) {
            // The tables' column headers are counted apart; under a dialog nothing is reached.
            if (control->objectName() == QLatin1String("QVTable.header") ||
                (scope != window() && !scope->isAncestorOf(control)))
                continue;
            EXPECT_TRUE(reached.contains(control)) << "not reached by Tab: " << describe(control);
        }
    }
}

// The user menu by keyboard: each Up and Down move lands on a named menu item that has the focus,
// and however the menu or the dialog it opened closes, the focus is back on the user button.
TEST_F(KeyboardAndSize, TheUserMenuIsWalkedByArrowsAndGivesTheFocusBackToTheUserButton) {
    const struct {
        const char* what;
        const char* entry; // chosen with Enter; none: Escape in the menu
        int downs;
        const char* dialog;
    } cases[] = {
        {"Escape in the menu", nullptr, 2, nullptr},
        {"Settings, then its dialog closed", "QVTopbarMenu.settings", 2, "settingsDialog"},
        {"Change language, then its dialog closed", "QVTopbarMenu.changeLanguage", 3,
         "languagePicker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open(kScreens[1]);
        QWidget* user = find(QStringLiteral("QVTopbar.user"));
        user->setFocus(Qt::TabFocusReason);
        QTest::keyClick(user, Qt::Key_Return);
        settle();
        ASSERT_TRUE(has(QStringLiteral("QVTopbarMenu")));
        // Each move lands on an item a reader names, with its role, as the focused one.
        const auto heard = [&] {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(focused());
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->role(), QAccessible::MenuItem) << describe(focused());
            EXPECT_FALSE(face->text(QAccessible::Name).isEmpty()) << describe(focused());
            EXPECT_TRUE(face->state().focused) << describe(focused());
        };
        for (int i = 0; i < c.downs; ++i) {
            QTest::keyClick(focused(), Qt::Key_Down);
            heard();
        }
        QTest::keyClick(focused(), Qt::Key_Up);
        heard();
        QTest::keyClick(focused(), Qt::Key_Down);
        heard();
        if (c.entry) {
            ASSERT_EQ(focused(), find(QString::fromLatin1(c.entry)));
            QTest::keyClick(focused(), Qt::Key_Return);
            settle();
            ASSERT_TRUE(has(QString::fromLatin1(c.dialog)));
        }
        pressEscape();
        ASSERT_FALSE(has(QStringLiteral("QVTopbarMenu")));
        if (c.dialog) {
            ASSERT_FALSE(has(QString::fromLatin1(c.dialog)));
        }
        EXPECT_EQ(focused(), user) << "focus on " << (focused() ? describe(focused()) : "nothing");
    }
}
