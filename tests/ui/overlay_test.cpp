/*
 * Checks what lies over the window: stacked dialogs, the user menu and the notice bar, followed by
 * a few small widgets. The fixture gives each test a 600 by 720 window with a dialog host and a
 * notice bar. A WindowAlerts object connects these to the application-wide alerts port for as long
 * as it lives, so tests create it before calling the port. Timed behaviour runs on a
 * VirtualScheduler, which moves when the test advances it. Closing acts at once, but deletion is
 * deferred, so tests that look at object lifetime flush the deletes first.
 */
#include <optional>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/components/focus_ring.h"
#include "app/components/qv_card.h"
#include "app/components/qv_error_text.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_topbar.h"
#include "app/components/spacing.h"
#include "app/components/window_alerts.h"
#include "i18n/locale_settings.h"
#include "tests/support/virtual_scheduler.h"
#include "tests/ui/ui_support.h"

using namespace std::chrono_literals;
using namespace qv::theme;

namespace {

// The window owns the host and the bar, which are held here as plain pointers. It is a member, so
// it outlives the locals of a test body, such as a WindowAlerts that points at both.
class Overlay : public qvtest::UiTest {
protected:
    void SetUp() override {
        window = qvtest::hostWindow(nullptr, QSize(600, 720));
        host = new QVModalHost(window.get());
        bar = new QVNoticeBar(window.get());
    }
    // Raises *closed when the dialog closes, however that happens, so one counter can serve
    // several dialogs. The default body is a line edit, which gives the dialog something to focus.
    // Events are pumped so that layout and focus have settled on return. The host frees the dialog
    // after closing, so a caller that looks at it later needs a QPointer.
    QVModal* openSimple(int* closed, QWidget* body = nullptr) {
        auto* m = new QVModal("Settings", body ? body : new QLineEdit);
        host->open(m, [closed] { ++*closed; });
        qvtest::pumpEvents();
        return m;
    }
    // Objects given up with deleteLater() stay alive until the event loop or this call deals with
    // them.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<QWidget> window;
    QVModalHost* host = nullptr;
    QVNoticeBar* bar = nullptr;
};

} // namespace

TEST_F(Overlay, ModalClosesOnEscapeAndOnAClickOutsideButNotInside) {
    int closed = 0;
    // A QPointer becomes null when its object is destroyed, which lets the test tell a closed
    // dialog from a freed one.
    QPointer<QVModal> m = openSimple(&closed);
    EXPECT_EQ(host->count(), 1);
    EXPECT_EQ(QVModalHost::of(m), host);
    // Inside: stays open.
    QTest::mouseClick(host->findChild<QWidget*>("QVModalHost.barrier"), Qt::LeftButton, {},
                      m->geometry().center());
    EXPECT_EQ(host->count(), 1);
    // Escape from the focused field inside the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The count and the callback follow the key at once; the object itself lives on until the
    // flush below.
    EXPECT_EQ(host->count(), 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(host->isVisible());
    flushDeletes();
    EXPECT_FALSE(m);

    m = openSimple(&closed);
    QWidget* barrier = m->parentWidget();
    // The window's grey under black at 54 %.
    const int under = qvtest::pixel(host, QPoint(5, 5)).red();
    // 0xef is 239 and 138 of 255 is about 54 %, so about 46 % of the grey remains: 239 * 0.459
    // gives 110, give or take 4.
    EXPECT_NEAR(under, qRound(0xef * (1 - 138 / 255.0)), 4);
    // The dialog is centred, so the window's corner belongs to the barrier around it.
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host->count(), 0);
    EXPECT_EQ(closed, 2);
}

TEST_F(Overlay, ModalSizeLimitsAndTitle) {
    int closed = 0;
    auto* narrow = new QLabel("x");
    QVModal* m = openSimple(&closed, narrow);
    // A one-letter label needs far less than this, so the width comes from the lower limit.
    EXPECT_EQ(m->width(), kModalMinWidth);
    EXPECT_EQ(m->titleLabel()->text(), "Settings");
    EXPECT_EQ(m->titleLabel()->font().pixelSize(), 20);
    host->closeAll();

    auto* tall = new QWidget;
    // A minimum height of 2000 cannot fit into 720. The dialog's upper limit has to win over the
    // minimum size its content asks for.
    tall->setMinimumSize(200, 2000);
    QVModal* big = openSimple(&closed, tall);
    EXPECT_EQ(big->height(), int(720 * kModalMaxHeightFactor));
    EXPECT_TRUE(big->titleLabel()->isVisible());
    // At the top, with its padding kept even when the content is cut.
    EXPECT_EQ(big->titleLabel()->mapTo(big, QPoint(0, 0)).y(), QVModal::kTitlePadding);
    EXPECT_EQ(big->geometry().center(), QRect(0, 0, 600, 720).center());
}

TEST_F(Overlay, DialogsStackAndCloseAllForTheLostLink) {
    int closed = 0;
    openSimple(&closed);
    QVModal* second = openSimple(&closed);
    EXPECT_EQ(host->top(), second);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->count(), 1); // only the top one
    openSimple(&closed);
    // Constructing it installs the port, so it must exist before alerts() is called. The ASSERT
    // ends the test early if the port is not there.
    WindowAlerts alerts(bar, host);
    ASSERT_TRUE(qv::shell_ports::isInstalled<qv::shell_ports::Alerts>());
    qv::shell_ports::alerts().closeAllDialogs();
    EXPECT_EQ(host->count(), 0);
    // One close came from Escape and two from closeAllDialogs(), so the callbacks run for dialogs
    // closed in bulk as well.
    EXPECT_EQ(closed, 3);
}

TEST_F(Overlay, TheKeyboardGoesBackWhereItWasWhenADialogCloses) {
    // The opener is not the first control of the window.
    auto* before = new QPushButton("Before", window.get());
    auto* opener = new QPushButton("Open", window.get());
    before->show();
    opener->show();
    opener->setFocus();
    qvtest::pumpEvents();
    int closed = 0;
    QVModal* first = openSimple(&closed);
    // The focused widget is remembered before a second dialog takes the focus, as this is what
    // must get it back.
    QWidget* inner = QApplication::focusWidget();
    ASSERT_TRUE(inner && first->parentWidget()->isAncestorOf(inner)); // in the first dialog
    openSimple(&closed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Focus unwinds in the order of the stack: the second dialog returns it to the first, and the
    // first to the opener.
    EXPECT_EQ(QApplication::focusWidget(), inner); // the dialog below, not the window under it
    QTest::keyClick(inner, Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), opener);

    // Something that has gone meanwhile is not looked for.
    openSimple(&closed);
    // Hidden while the dialog is open, the opener can no longer take the focus, and closing must
    // cope with that.
    opener->hide();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(host->count(), 0);
    EXPECT_NE(QApplication::focusWidget(), opener);
}

TEST_F(Overlay, DialogsWithoutTitleUndismissableFillingTheWindowAndWithActions) {
    int closed = 0;
    QVModal* bare = openSimple(&closed);
    bare->setTitle("");
    qvtest::pumpEvents();
    EXPECT_FALSE(bare->titleLabel()->isVisible());
    // An empty title gives up its space as well as its text, so the child starts at the dialog's
    // top.
    EXPECT_EQ(bare->child()->y(), 0);
    bare->setTitle("Back");
    qvtest::pumpEvents();
    EXPECT_TRUE(bare->titleLabel()->isVisible());
    host->closeAll();

    // Only its own actions close it: no click outside, no Escape.
    auto* ok = new QPushButton("I understand");
    auto* other = new QPushButton("Later");
    QVModal* warning = openSimple(&closed, new QLabel("You entered a private DNS IP."));
    warning->setDismissable(false);
    warning->setActions({other, ok});
    QObject::connect(ok, &QPushButton::clicked, warning, &QVModal::closeModal);
    qvtest::pumpEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::mouseClick(warning->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    // Neither Escape nor the click on the barrier counts for a dialog that is not dismissable.
    EXPECT_EQ(host->count(), 1);
    // The actions stand in a row at the bottom right, in the order given.
    const QRect row = warning->actionRow()->geometry();
    EXPECT_EQ(row.bottom(), warning->rect().bottom());
    EXPECT_LT(other->x(), ok->x());
    // Mapping the point at the button's full width gives its right edge, which must leave the
    // title's padding free.
    EXPECT_EQ(ok->mapTo(warning, QPoint(ok->width(), 0)).x(),
              warning->width() - QVModal::kTitlePadding);
    warning->setActions({new QPushButton("OK")}); // a new set replaces the old one
    // No deferred deletes are flushed before this count, so the old buttons must leave the row at
    // once. `other` and `ok` are not to be used after the replacement.
    EXPECT_EQ(warning->actionRow()->findChildren<QPushButton*>().size(), 1);
    QTest::mouseClick(warning->actionRow()->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(host->count(), 1); // that one has no action connected
    host->closeAll();
    // One close is from `bare` and one from `warning`; both went through closeAll().
    EXPECT_EQ(closed, 2);

    QVModal* full = openSimple(&closed);
    full->setFillsWindow(true);
    qvtest::pumpEvents();
    // Filling the window sets aside both the centring and the size limits of an ordinary dialog.
    EXPECT_EQ(full->geometry(), QRect(0, 0, 600, 720));
    EXPECT_NEAR_COLOR(qvtest::pixel(full, QPoint(0, 0)), QColor(Qt::white), 6);
}

TEST_F(Overlay, TheLostLinkAlsoClosesTheUserMenu) {
    QVTopbarParams params;
    params.userName = "Ada";
    params.menuLabels = [] { return QStringList{"a", "b", "c", "d", "e"}; };
    int chosen = 0;
    params.onItemSelected = [&](QVTopbarItem) { ++chosen; };
    auto* bar2 = new QVTopbar(params, window.get());
    // The bar is not in the window's layout, so it gets its place by hand. It also needs its own
    // show(), because a child added to a visible window starts hidden.
    bar2->setGeometry(0, 0, 600, 70);
    bar2->show();
    bar2->openMenu();
    QPointer<QVTopbarMenu> menu = bar2->menu();
    ASSERT_TRUE(menu && menu->isVisible());
    // WindowAlerts is given the notice bar and the dialog host but not this top bar, so closing
    // the menu must not depend on either of them holding it.
    WindowAlerts alerts(bar, host);
    qv::shell_ports::alerts().closeAllDialogs();
    // The menu may be hidden or already deleted; either counts as closed.
    EXPECT_FALSE(menu && menu->isVisible());
    EXPECT_EQ(chosen, 0);
}

// The user menu from the keyboard: Up and Down go round its entries, Enter and Space choose, and
// Escape, Tab past the last entry or Shift+Tab before the first close it and give the focus back
// to the user button.
TEST_F(Overlay, TheUserMenuIsWorkedFromTheKeyboard) {
    using Item = QVTopbarItem;
    // `menu` leaves the focus as opening left it; `entry` first moves it to the entry named in
    // `from`.
    enum class Start { menu, entry };
    // Rows with `focused` keep the menu open, and the others close it. With both results empty,
    // nothing is chosen and the focus must return to the user button. In the `menu` rows `from` is
    // a mere filler that shows up in the trace.
    const struct {
        Start start;
        Item from;
        Qt::Key key;
        std::optional<Item> focused; // the entry with the focus after the key, the menu open
        std::optional<Item> chosen;  // with the menu closed
    } rows[] = {
        {Start::menu, {}, Qt::Key_Down, Item::myAccount, {}},
        {Start::menu, {}, Qt::Key_Up, Item::signOut, {}},
        {Start::entry, Item::myAccount, Qt::Key_Down, Item::settings, {}},
        {Start::entry, Item::changeLanguage, Qt::Key_Up, Item::settings, {}},
        {Start::entry, Item::signOut, Qt::Key_Down, Item::myAccount, {}},
        {Start::entry, Item::myAccount, Qt::Key_Up, Item::signOut, {}},
        {Start::entry, Item::settings, Qt::Key_Tab, Item::changeLanguage, {}},
        {Start::entry, Item::settings, Qt::Key_Backtab, Item::myAccount, {}},
        {Start::entry, Item::settings, Qt::Key_Return, {}, Item::settings},
        {Start::entry, Item::changeLanguage, Qt::Key_Space, {}, Item::changeLanguage},
        {Start::entry, Item::signOut, Qt::Key_Tab, {}, {}},
        {Start::entry, Item::myAccount, Qt::Key_Backtab, {}, {}},
        {Start::menu, {}, Qt::Key_Backtab, {}, {}},
        {Start::entry, Item::reportBug, Qt::Key_Escape, {}, {}},
        {Start::menu, {}, Qt::Key_Escape, {}, {}},
    };
    QVTopbarParams params;
    params.userName = "Ada";
    params.menuLabels = [] { return QStringList{"a", "b", "c", "d", "e"}; };
    std::optional<Item> chosen;
    params.onItemSelected = [&](Item item) { chosen = item; };
    auto* topbar = new QVTopbar(params, window.get());
    topbar->setGeometry(0, 0, 600, 70);
    topbar->show();
    qvtest::pumpEvents();
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "from " << int(row.from) << " key " << row.key);
        chosen.reset();
        // The focus reason matters: fromKeyboard() is checked further down, so the button gets its
        // focus the way the Tab key would give it.
        topbar->userButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(topbar->userButton(), Qt::Key_Space);
        qvtest::pumpEvents();
        QPointer<QVTopbarMenu> menu = topbar->menu();
        ASSERT_TRUE(menu && menu->isVisible());
        if (row.start == Start::entry)
            menu->entry(row.from)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QApplication::focusWidget());
        // The key goes to whichever widget has the focus, as a real one would, and not to a fixed
        // entry.
        QTest::keyClick(QApplication::focusWidget(), row.key);
        qvtest::pumpEvents();
        if (row.focused) {
            ASSERT_TRUE(menu && menu->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), menu->entry(*row.focused));
            EXPECT_TRUE(qv::focus::fromKeyboard(menu->entry(*row.focused)));
            // The menu is still open in this branch and has to go before the next row opens one.
            menu->dismiss();
        } else {
            EXPECT_FALSE(menu && menu->isVisible());
            EXPECT_EQ(chosen, row.chosen);
            // For rows that choose an entry, the place of the focus afterwards is left open.
            if (!row.chosen) {
                EXPECT_EQ(QApplication::focusWidget(), topbar->userButton());
                EXPECT_TRUE(qv::focus::fromKeyboard(topbar->userButton()));
            }
        }
        // A menu closed in this row is really gone before the next row asks for a new one.
        flushDeletes();
    }
}

TEST_F(Overlay, ANoticeOfAFixedTextFollowsTheLanguage) {
    // Created before any notice is shown, so that the notice's time is counted by this clock.
    qvtest::VirtualScheduler clock;
    LocaleSettings::instance().setLocaleRaw(u"en");
    WindowAlerts alerts(bar, host);
    qv::shell_ports::alerts().showNotice("Please firstly disconnect", "OK", {});
    // 3000 + 999 + 1 makes 4000 ms. A time restarted by the language change would still have 3000
    // ms left at the end of those steps.
    clock.advance(3000ms);
    LocaleSettings::instance().setLocaleRaw(u"de");
    EXPECT_EQ(bar->message(), "Bitte trennen Sie zuerst die Verbindung");
    EXPECT_EQ(bar->actionLabel(), "OK");
    clock.advance(999ms); // its time runs on from where it was
    EXPECT_TRUE(bar->isShowing());
    clock.advance(1ms);
    EXPECT_FALSE(bar->isShowing());
    // A text made with values has no fixed form in another language: it stays as it was.
    qv::shell_ports::alerts().showNotice("Error: no route 7", "", {});
    // No time has passed since the second notice, so it is still up when the language changes. The
    // locale is shared through instance(), and this call also leaves it in English.
    LocaleSettings::instance().setLocaleRaw(u"en");
    EXPECT_EQ(bar->message(), "Error: no route 7");
}

TEST_F(Overlay, NoticeBarServesShowAlertAndANewNoticeReplacesTheShownOne) {
    qvtest::VirtualScheduler clock;
    {
        // The inner block sets the lifetime of the port: at its closing brace WindowAlerts is
        // destroyed and the port is no longer installed.
        WindowAlerts alerts(bar, host);
        int copied = 0;
        qv::shell_ports::alerts().showNotice("Please firstly disconnect", "OK", {});
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->message(), "Please firstly disconnect");
        EXPECT_EQ(bar->actionLabel(), "OK");
        EXPECT_EQ(bar->geometry().bottom() + 1, 720);
        clock.advance(3000ms);
        // At once, and with its own full time.
        qv::shell_ports::alerts().showNotice("No app installed to handle this link", "Copy Link",
                                             [&] { ++copied; });
        EXPECT_EQ(bar->message(), "No app installed to handle this link");
        // This is 6000 ms after the first notice but 3000 ms after the second. Had the first one's
        // 4000 ms still been running, the bar would be gone.
        clock.advance(3000ms);
        EXPECT_TRUE(bar->isShowing());
        QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
        // A click on the action runs it once and closes the notice without waiting for its time.
        EXPECT_EQ(copied, 1);
        EXPECT_FALSE(bar->isShowing());

        qv::shell_ports::alerts().showNotice("Plain", "", {});
        EXPECT_FALSE(bar->actionButton()->isVisible());
        // One millisecond before the end the notice still shows; the next one ends it.
        clock.advance(kNoticeDuration - 1ms);
        EXPECT_TRUE(bar->isShowing());
        clock.advance(1ms);
        EXPECT_FALSE(bar->isShowing());
        // Neither the replaced notice nor the one closed by its button has left a timer behind.
        EXPECT_EQ(clock.pending(), 0u);
    }
    EXPECT_FALSE(qv::shell_ports::isInstalled<qv::shell_ports::Alerts>());

    // The floating, coloured bars of other screens.
    bar->showNotice({"User added", {}, {}, QColor(kToolkitGreen), kFloatingNoticeDuration, true});
    // A floating bar keeps kFloatingMargin below it, where the ordinary one touches the window's
    // lower edge.
    EXPECT_EQ(bar->geometry().bottom() + 1, 720 - QVNoticeBar::kFloatingMargin);
    EXPECT_NEAR_COLOR(qvtest::pixel(bar, QPoint(bar->width() / 2, 2)), QColor(kToolkitGreen), 20);
    clock.advance(kFloatingNoticeDuration);
    EXPECT_FALSE(bar->isShowing());
}

class Small : public qvtest::UiTest {};

TEST_F(Small, EmptyErrorTextTakesNoSpace) {
    // Builds two columns that differ in the error text alone. With margins and spacing at zero, a
    // difference in the marker's position can come only from the error widget. A null `error` adds
    // nothing.
    auto build = [](QVErrorText* error) {
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(new Spacing(0, 24));
        if (error)
            l->addWidget(error);
        l->addWidget(new Spacing(0, 24));
        auto* marker = new QLabel("button");
        l->addWidget(marker);
        l->addStretch(1);
        return std::pair{column, marker};
    };
    auto [with, markerWith] = build(new QVErrorText(""));
    auto [without, markerWithout] = build(nullptr);
    auto w1 = qvtest::hostWindow(with, QSize(300, 300), true);
    auto w2 = qvtest::hostWindow(without, QSize(300, 300), true);
    // Equal positions mean the empty text takes no height at all, just as if the widget were not
    // there.
    EXPECT_EQ(markerWith->y(), markerWithout->y());
    auto* error = with->findChild<QVErrorText*>();
    error->setErrorText("Incorrect email or password.");
    qvtest::pumpEvents();
    EXPECT_GT(markerWith->y(), markerWithout->y());
    EXPECT_EQ(error->font().pixelSize(), 15);
    error->setErrorText("");
    qvtest::pumpEvents();
    // Clearing the text must give the space back, not just blank the line.
    EXPECT_EQ(markerWith->y(), markerWithout->y());
}

TEST_F(Small, StatusIndicatorAndLoadingIconTurnByTheClock) {
    // Created before the icons, so that their animation is driven by this clock.
    qvtest::VirtualScheduler clock;
    auto* holder = new QWidget;
    auto* l = new QHBoxLayout(holder);
    auto* active = new QVStatusIndicator(24, QVStatusIndicatorState::active);
    auto* inactive = new QVStatusIndicator(24, QVStatusIndicatorState::inactive);
    auto* loading = new QVStatusIndicator(24, QVStatusIndicatorState::loading);
    l->addWidget(active);
    l->addWidget(inactive);
    l->addWidget(loading);
    auto w = qvtest::hostWindow(holder);
    EXPECT_NEAR_COLOR(qvtest::pixel(active, QPoint(12, 12)), QColor(kCyan), 20);
    EXPECT_NEAR_COLOR(qvtest::pixel(inactive, QPoint(12, 12)), QColor(kStatusInactive), 20);
    auto* spinner = loading->findChild<QVLoadingIcon*>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    // The active indicator contains a loading icon as well, but keeps it hidden.
    EXPECT_FALSE(active->findChild<QVLoadingIcon*>()->isVisible());
    const qreal a0 = spinner->angle();
    clock.advance(500ms); // a quarter turn, counter-clockwise
    // Turning counter-clockwise lowers the angle, and adding 360 before fmod keeps the difference
    // positive. From 0 to 270, for example, 0 - 270 + 360 gives 90.
    EXPECT_NEAR(std::fmod(a0 - spinner->angle() + 360, 360), 90, 0.01);
    clock.advance(1500ms);
    // 500 + 1500 ms complete one turn of 2000 ms, so the angle is back where it began.
    EXPECT_NEAR(spinner->angle(), a0, 0.01);
    // Deleting a child takes it out of its parent, so `w` will not delete it a second time.
    delete holder;
    EXPECT_EQ(clock.pending(), 0u); // the animation went with the icon
}

TEST_F(Small, CardFillsItsParentWhenAskedTo) {
    auto* holder = new QWidget;
    holder->setFixedWidth(500);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    // kFill takes the width of the holder, fixed at 500; the second card keeps its own 300 by 120
    // and is aligned left in the same layout.
    auto* fill = new QVCard(new QLabel("a"), qv::kFill);
    auto* fixed = new QVCard(new QLabel("b"), 300, 120);
    l->addWidget(fill);
    l->addWidget(fixed, 0, Qt::AlignLeft);
    auto w = qvtest::hostWindow(holder);
    EXPECT_EQ(fill->width(), 500);
    EXPECT_EQ(fixed->size(), QSize(300, 120));
    // Navy at 30/255 over white.
    EXPECT_NEAR_COLOR(qvtest::pixel(fixed, QPoint(150, 1)), QColor(0xe3, 0xe5, 0xeb), 8);
    // The middle of the card is plain white, so the tint checked above belongs to its edge.
    EXPECT_NEAR_COLOR(qvtest::pixel(fixed, QPoint(150, 60)), QColor(Qt::white), 6);
}
