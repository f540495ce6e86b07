// The keyboard's focus ring on every control of the kit: drawn when Tab brings the focus, in the
// ring's colour at 3:1 and more against what lies beneath it, and gone after a click.
#include <memory>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include "app/components/focus_ring.h"
#include "app/components/layout_centered.h"
#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_chip.h"
#include "app/components/qv_collapsible.h"
#include "app/components/qv_date_picker.h"
#include "app/components/qv_dropdown.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_input.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_switch.h"
#include "app/components/qv_tab_bar.h"
#include "app/components/qv_time_picker.h"
#include "app/components/qv_topbar.h"
#include "app/screens/common/hover_container.h"
#include "tests/ui/ui_support.h"

using qv::focus::Surface;

namespace {

// What a case makes: the widget that takes the focus, the one whose picture shows the ring,
// where a click lands (in the focused widget) and what follows the press.
struct Control {
    // The test stops if this is null, as it is when a case's search for a child finds nothing.
    QWidget* focus = nullptr;
    QWidget* painted = nullptr;
    // Empty means the middle of the focused widget. A case sets it where a press there could
    // change what is drawn, such as the choice of another tab or day.
    std::optional<QPoint> press;
    // Runs between the press and the second picture. When it is set, no release is sent
    // afterwards.
    std::function<void()> afterPress;
};

// One row of the table. make() builds its control for an area that is already on screen; surface
// names the ground, and with it the ring colour that ringPoints() looks for.
struct Case {
    const char* what;
    std::function<Control(QWidget* area)> make;
    Surface surface = Surface::light;
};

// Paints the area itself navy, so that a control meant for dark ground has one beneath it when the
// ring's contrast is measured.
QWidget* dark(QWidget* area) {
    area->setAutoFillBackground(true);
    QPalette pal = area->palette();
    pal.setColor(QPalette::Window, QColor(qv::theme::kNavy));
    area->setPalette(pal);
    return area;
}

Control same(QWidget* w) {
    return {w, w, {}, {}};
}

Control button(QWidget* area, QVButtonType type, const QString& label, QWidget* child = nullptr) {
    QVButtonParams p;
    p.label = label;
    p.type = type;
    p.child = child;
    p.onPressed = [] {};
    auto* b = new QVButton(p, area);
    return same(b);
}

// A topbar whose user menu is open.
QVTopbar* topbar(QWidget* area) {
    // Leaves the menu closed: the case for a menu entry opens it itself before it looks the entry
    // up.
    QVTopbarParams p;
    p.userName = QStringLiteral("ada");
    p.menuLabels = [] {
        return QStringList{"My account", "Settings", "Change language", "Report a bug", "Sign out"};
    };
    return new QVTopbar(p, area);
}

// Built at the first call and kept, but it holds recipes, not widgets: each make() creates its
// control anew for the area handed in. A new row needs a focus widget that Tab can reach within
// the 40 steps of reachByTab().
const QList<Case>& cases() {
    static const QList<Case> list = {
        {"primary button",
         [](QWidget* a) { return button(a, QVButtonType::primary, QStringLiteral("Connect")); },
         Surface::dark},
        {"secondary button",
         [](QWidget* a) { return button(a, QVButtonType::secondary, QStringLiteral("Login")); }},
        {"select button",
         [](QWidget* a) { return button(a, QVButtonType::select, QStringLiteral("Germany")); }},
        {"link button",
         [](QWidget* a) { return button(a, QVButtonType::link, QStringLiteral("Sign up")); }},
        {"link button with an icon",
         [](QWidget* a) {
             return button(a, QVButtonType::link, {},
                           new QVIcon(MaterialIcon::info, 20, QColor(qv::theme::kGrey)));
         }},
        {"icon button",
         [](QWidget* a) {
             return same(
                 new QVIconButton(MaterialIcon::refresh, 20, QColor(qv::theme::kNavy), {}, a));
         }},
        {"icon button on a dark ground",
         [](QWidget* a) {
             return same(new QVIconButton(MaterialIcon::close, 20, Qt::white, {}, dark(a)));
         },
         Surface::dark},
        {"password field's eye",
         [](QWidget* a) {
             QVInputParams p;
             p.type = QVInputType::password;
             p.label = QStringLiteral("Password");
             auto* input = new QVInput(p, a);
             return same(input->eyeButton());
         }},
        {"check box",
         [](QWidget* a) {
             return same(new QVCheckbox(
                 false, [](bool) {}, true, a));
         }},
        {"check box, checked",
         [](QWidget* a) {
             return same(new QVCheckbox(
                 true, [](bool) {}, true, a));
         }},
        {"switch, off",
         [](QWidget* a) {
             return same(new QVSwitch(
                 false, [](bool) {}, a));
         }},
        {"switch, on",
         [](QWidget* a) {
             return same(new QVSwitch(
                 true, [](bool) {}, a));
         }},
        {"drop-down",
         [](QWidget* a) {
             auto* d = new QVDropdown([](const QString&) {}, a);
             d->setItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
             d->setCurrent(QStringLiteral("English"));
             Control c = same(d);
             // A press may open the list, which could lie over the control or hold the focus, so
             // it is closed before the picture is taken.
             c.afterPress = [d] { d->hidePopup(); };
             return c;
         }},
        {"tab bar",
         [](QWidget* a) {
             auto* bar = new QVTabBar(
                 {{MaterialIcon::info, QStringLiteral("Overview")},
                  {MaterialIcon::settings, QStringLiteral("Details")}},
                 [](int) {}, dark(a));
             bar->setFixedWidth(360);
             Control c = same(bar);
             // The chosen tab is pressed again, so the choice stays as it was in the plain
             // picture.
             c.press = bar->tabRect(bar->currentIndex()).center();
             return c;
         },
         Surface::dark},
        {"side bar entry",
         [](QWidget* a) {
             const NavItem access{3, QStringLiteral("Access"),
                                  QStringLiteral("assets/icons/icon_bulb.png")};
             const NavItem services{4, QStringLiteral("Services"),
                                    QStringLiteral("assets/icons/icon_ghost.png")};
             auto* bar = new QVSidebar({access, services}, {}, access, {}, a);
             // Access is the chosen entry, so this is the one that is not.
             return same(bar->topEntries().at(1));
         }},
        {"user button", [](QWidget* a) { return same(topbar(a)->userButton()); }, Surface::dark},
        {"user menu entry",
         [](QWidget* a) {
             QVTopbar* bar = topbar(a);
             bar->openMenu();
             return same(bar->menu()->entry(QVTopbarItem::settings));
         }},
        {"list row",
         [](QWidget* a) {
             auto* row = new HoverContainer(
                 new QLabel(QStringLiteral("Deutsch")), [] {}, a);
             row->setFixedSize(300, 48);
             return same(row);
         }},
        {"chip's cross",
         [](QWidget* a) {
             QVChipParams p = QVChip::tinted(Qt::black, {}, QStringLiteral("10.0.0.1"));
             p.onDelete = [] {};
             return same((new QVChip(p, a))->deleteButton());
         }},
        {"collapsible header",
         [](QWidget* a) {
             auto* panel = new QVCollapsible(
                 new QWidget, [](bool) {}, a);
             panel->setTexts(QStringLiteral("Customize nodes"),
                             QStringLiteral("(Click here to expand)"));
             panel->setFixedWidth(300);
             // A Tab stop where a screen makes it one.
             panel->header()->setFocusPolicy(Qt::TabFocus);
             return same(panel->header());
         }},
        {"change language link",
         [](QWidget* a) {
             LayoutCenteredParams p;
             p.footerText = QStringLiteral("Version 1.0");
             p.changeLanguageLabel = QStringLiteral("Change language");
             p.onChangeLanguage = [] {};
             auto* layout = new LayoutCentered(p, a);
             layout->setFixedSize(500, 200);
             QLabel* link = layout->changeLanguageLink();
             // A QLabel takes no focus by default; without this Tab would pass it by.
             link->setFocusPolicy(Qt::TabFocus);
             return same(link);
         },
         Surface::dark},
        {"date picker",
         [](QWidget* a) {
             QVDatePickerParams p;
             p.initial = QDate(2024, 5, 15);
             p.first = QDate(2024, 1, 1);
             p.last = QDate(2024, 12, 31);
             p.title = QStringLiteral("Start date");
             auto* picker = new QVDatePicker(p, a);
             // The focus goes to the grid of days inside the calendar, while the picture is of the
             // whole picker, so a ring drawn outside the grid is seen too.
             auto* days = picker->calendar()->findChild<QAbstractItemView*>();
             Control c{days, picker, {}, {}};
             // On the chosen day, which a click keeps.
             for (int row = 0; row < days->model()->rowCount(); ++row)
                 for (int col = 0; col < days->model()->columnCount(); ++col) {
                     const QModelIndex i = days->model()->index(row, col);
                     // Row 0 holds the weekday names. May fills 31 of the 42 day cells, so at most
                     // 11 show the last days of April and the first of June, and 15 occurs once.
                     // visualRect() answers in the viewport's coordinates but the press is sent to
                     // the view, hence the mapTo().
                     if (row > 0 && i.data().toInt() == 15)
                         c.press = days->viewport()->mapTo(days, days->visualRect(i).center());
                 }
             return c;
         }},
        {"time picker",
         [](QWidget* a) {
             QVTimePickerParams p;
             p.initial = QTime(9, 30);
             p.title = QStringLiteral("Start time");
             auto* picker = new QVTimePicker(p, a);
             return same(picker->timeEdit());
         }},
        {"notice's action",
         [](QWidget* a) {
             // Given the window and not the area, so the test's loop over the area's children does
             // not put the bar in their layout.
             auto* bar = new QVNoticeBar(a->window());
             QVNotice n;
             n.message = QStringLiteral("Rule deleted.");
             n.actionLabel = QStringLiteral("Undo");
             bar->showNotice(n);
             return same(bar->findChild<QPushButton*>(QStringLiteral("QVNoticeBar.action")));
         },
         Surface::dark},
    };
    return list;
}

// Changes a setting of the whole application for the length of each test. SetUp() saves the
// caret's flash time and TearDown() puts it back, so tests that run later in the same program see
// the old value.
class FocusRing : public qvtest::UiTest {
protected:
    void SetUp() override {
        // A steady caret: a blink between two pictures is no ring.
        flash_ = QApplication::cursorFlashTime();
        QApplication::setCursorFlashTime(0);
    }
    void TearDown() override { QApplication::setCursorFlashTime(flash_); }

private:
    int flash_ = 0;
};

// The painted widget as the window shows it, with what lies beneath and around it (where a ring
// may lie outside it).
QImage picture(QWidget* painted) {
    // The window is drawn because a grab of the widget alone would end at its edge. With 6 pixels
    // more on each side a widget of 100 by 40 gives 112 by 52, or less where the window ends. Two
    // pictures match point by point only if the widget has neither moved nor changed its size
    // between them.
    QWidget* window = painted->window();
    const QRect r = QRect(painted->mapTo(window, QPoint(0, 0)), painted->size())
                        .adjusted(-6, -6, 6, 6)
                        .intersected(window->rect());
    return window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
}

// The points where `now` shows the ring's colour at 3:1 and more against `plain`.
QList<QPoint> ringPoints(const QImage& now, const QImage& plain, Surface surface) {
    const QColor ring = qv::focus::ringColor(surface);
    QList<QPoint> out;
    // Stops at the smaller of the two sizes, so no point is read outside a picture if the widget
    // has changed its size.
    for (int y = 0; y < now.height() && y < plain.height(); ++y)
        for (int x = 0; x < now.width() && x < plain.width(); ++x) {
            const QColor c = now.pixelColor(x, y);
            // Both conditions are needed. Closeness to the ring's colour alone would count points
            // that had this colour before; an unchanged point has a contrast of 1 with itself and
            // falls out. Contrast alone would count any strong change, such as a different
            // background after a press.
            if (qvtest::distance(c, ring) <= 48 &&
                qv::theme::contrast(c, plain.pixelColor(x, y)) >= 3.0)
                out.append(QPoint(x, y));
        }
    return out;
}

// Presses Tab on whichever widget has the focus, so the tab order is tested along with the ring.
// It stops as soon as the target has the focus, sends nothing if the target has it already, and
// answers false when the focus is lost or the steps run out elsewhere.
bool reachByTab(QWidget* target, int steps = 40) {
    for (int i = 0; i < steps && QApplication::focusWidget() != target; ++i) {
        QWidget* from = QApplication::focusWidget();
        if (!from)
            return false;
        QTest::keyClick(from, Qt::Key_Tab);
        qvtest::pumpEvents();
    }
    return QApplication::focusWidget() == target;
}

// A shown window with a blank place to click, another control and the target.
struct Scene {
    // Takes over focusTarget: the layout makes it a child of the window, which deletes it with the
    // scene. The window is made active because a widget in an inactive one does not get the focus.
    explicit Scene(QWidget* focusTarget)
        : window(std::make_unique<QWidget>()), target(focusTarget) {
        auto* column = new QVBoxLayout(window.get());
        // A plain QWidget has the NoFocus policy, so a click here counts as use of the mouse and
        // leaves the focus where it is.
        blank = new QWidget(window.get());
        blank->setFixedSize(200, 40);
        other = new QPushButton(QStringLiteral("Other"), window.get());
        column->addWidget(blank);
        column->addWidget(other);
        column->addWidget(target);
        window->show();
        QApplication::setActiveWindow(window.get());
        qvtest::pumpEvents();
    }
    std::unique_ptr<QWidget> window;
    QWidget* blank = nullptr;
    QWidget* other = nullptr;
    QWidget* target;
};

} // namespace

TEST_F(FocusRing, EveryControlShowsItAfterTabAndNotAfterAClick) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        auto window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        auto* before = new QPushButton(QStringLiteral("Before"), window.get());
        auto* area = new QWidget(window.get());
        auto* areaColumn = new QVBoxLayout(area);
        areaColumn->setContentsMargins(12, 12, 12, 12);
        column->addWidget(before);
        column->addWidget(area, 1);
        window->resize(720, 520);
        window->show();
        QApplication::setActiveWindow(window.get());
        qvtest::pumpEvents();
        // A child made in a parent that is already shown stays hidden at first. The layout below
        // shows it through the event loop, hence the pump before the plain picture.
        const Control control = c.make(area);
        ASSERT_NE(control.focus, nullptr);
        // Direct children only, as deeper ones belong to the control that holds them. The
        // alignment keeps a control at its own size instead of stretching it over the area.
        for (QWidget* w : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            areaColumn->addWidget(w, 0, Qt::AlignLeft | Qt::AlignTop);
        qvtest::pumpEvents();
        // The control must be without the focus in the plain picture, and Tab needs a widget to
        // start from.
        before->setFocus(Qt::MouseFocusReason);
        qvtest::pumpEvents();
        const QImage plain = picture(control.painted);

        ASSERT_TRUE(reachByTab(control.focus));
        EXPECT_TRUE(qv::focus::fromKeyboard(control.focus));
        const QList<QPoint> ring = ringPoints(picture(control.painted), plain, c.surface);
        // This count is also the measure for the picture after the press: of 40 points 4 may be
        // left, of 200 points 20.
        EXPECT_GE(ring.size(), 40);

        // A press or what follows it may delete the widget; the pointer then turns null and the
        // release is skipped.
        QPointer<QWidget> focused = control.focus;
        const QPoint at = control.press.value_or(focused->rect().center());
        // The second picture is taken with the mouse button still down, so nothing that the
        // release sets off can change it.
        QTest::mousePress(focused, Qt::LeftButton, {}, at);
        if (control.afterPress)
            control.afterPress();
        qvtest::pumpEvents();
        EXPECT_FALSE(qv::focus::fromKeyboard(focused));
        const QList<QPoint> left = ringPoints(picture(control.painted), plain, c.surface);
        EXPECT_LE(left.size(), ring.size() / 10) << "of " << ring.size();
        if (focused && !control.afterPress)
            QTest::mouseRelease(focused, Qt::LeftButton, {}, at);
        qvtest::pumpEvents();
    }
}

// Where a focus given by code comes from: the keyboard's, unless the mouse was used last; Tab is
// the keyboard's and a click the mouse's whatever came before.
TEST_F(FocusRing, AFocusGivenByCodeFollowsTheLastInput) {
    enum class Last { key, click };
    // In the first six rows the reason names no device, and the answer follows the last input. In
    // the other four the reason names the device itself, is set against the opposite input, and
    // wins.
    const struct {
        Last last;
        Qt::FocusReason reason;
        bool keyboard;
    } rows[] = {
        {Last::key, Qt::OtherFocusReason, true},
        {Last::click, Qt::OtherFocusReason, false},
        {Last::key, Qt::PopupFocusReason, true},
        {Last::click, Qt::PopupFocusReason, false},
        {Last::key, Qt::ActiveWindowFocusReason, true},
        {Last::click, Qt::ActiveWindowFocusReason, false},
        {Last::click, Qt::TabFocusReason, true},
        {Last::click, Qt::BacktabFocusReason, true},
        {Last::click, Qt::ShortcutFocusReason, true},
        {Last::key, Qt::MouseFocusReason, false},
    };
    const Scene scene(new QVCheckbox(
        false, [](bool) {}, true));
    QWidget* blank = scene.blank;
    QWidget* other = scene.other;
    QWidget* target = scene.target;
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.reason));
        // Takes the focus off the target, so that each row gives it anew with the row's own
        // reason.
        other->setFocus(Qt::OtherFocusReason);
        // Shift alone counts as use of the keyboard but types nothing and moves no focus.
        if (row.last == Last::key)
            QTest::keyClick(other, Qt::Key_Shift);
        else
            QTest::mouseClick(blank, Qt::LeftButton);
        target->setFocus(row.reason);
        EXPECT_EQ(qv::focus::fromKeyboard(target), row.keyboard);
    }
}

// A window that comes back gives the focus back with its ring as it was, whatever was used last.
TEST_F(FocusRing, TheWindowComingBackKeepsTheRingAsItWas) {
    const Scene scene(new QVSwitch(false, [](bool) {}));
    QWidget* window = scene.window.get();
    QWidget* blank = scene.blank;
    QWidget* other = scene.other;
    QWidget* target = scene.target;
    for (const bool keyboard : {true, false}) {
        SCOPED_TRACE(keyboard);
        other->setFocus(Qt::OtherFocusReason);
        if (keyboard) {
            // A click, then a focus as Tab gives it.
            QTest::mouseClick(blank, Qt::LeftButton);
            target->setFocus(Qt::TabFocusReason);
            // The last input is still the click, which taken alone would mean no ring when the
            // window returns.
            QApplication::setActiveWindow(nullptr);
        } else {
            // A click, then a key elsewhere.
            QTest::mouseClick(blank, Qt::LeftButton);
            target->setFocus(Qt::MouseFocusReason);
            QApplication::setActiveWindow(nullptr);
            // Sent after the window has lost its active state, so the last input before the return
            // is a key. Going by that input would draw a ring, though the focus had come from the
            // mouse.
            QTest::keyClick(blank, Qt::Key_Shift);
        }
        qvtest::pumpEvents();
        // Qt gives the focus back with ActiveWindowFocusReason. Given by code, as in the test
        // above, that reason follows the last input; on a return of the window the state from
        // before must count instead.
        QApplication::setActiveWindow(window);
        qvtest::pumpEvents();
        // If the focus did not come back, the ring's state would tell nothing, so the test stops
        // here.
        ASSERT_TRUE(target->hasFocus());
        EXPECT_EQ(qv::focus::fromKeyboard(target), keyboard);
    }
}
