/*
 * Builds the top bar with its user menu, the side bar and the page layouts as live widgets in a
 * host window, drives them with synthetic clicks and keys, and checks what they report and where
 * they stand. Choices travel through callbacks into local variables that the test then reads.
 * Those locals are declared before the host window, so they outlive the widgets that write to
 * them. Where a change takes effect through posted events, the test pumps them or flushes deferred
 * deletes before it measures.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/components/layout_2_columns.h"
#include "app/components/layout_centered.h"
#include "app/components/layout_main.h"
#include "app/components/qv_sidebar.h"
#include "app/components/qv_topbar.h"
#include "tests/ui/ui_support.h"

using namespace qv::theme;

namespace {

// The order matches the menu's entries: index 4 is the sign-out text, and a test below changes it
// by that position.
const QStringList kLabels = {"My account", "Settings", "Change language", "Report a bug",
                             "Sign out"};

// The callbacks keep the raw pointers, so `chosen` and `labels` must live as long as the bar can
// call them. With `labels` null the fixed list is returned; otherwise the caller's list is read at
// every call, so a later change to it reaches the next reader.
QVTopbar* makeTopbar(const QString& name, QList<QVTopbarItem>* chosen,
                     QStringList* labels = nullptr) {
    QVTopbarParams p;
    p.userName = name;
    p.onItemSelected = [chosen](QVTopbarItem i) { chosen->append(i); };
    p.menuLabels = [labels] { return labels ? *labels : kLabels; };
    return new QVTopbar(p);
}

// Entries made here share one icon, which leaves route, label and dot to tell them apart.
NavItem nav(int route, const QString& label, bool dot = false) {
    return NavItem{route, label, "assets/icons/icon_bulb.png", dot};
}

class Frame : public qvtest::UiTest {};

} // namespace

TEST_F(Frame, UserMenuListsTheFiveEntriesInOrderAndReportsTheChosenOnce) {
    QList<QVTopbarItem> chosen;
    QStringList labels = kLabels;
    auto* bar = makeTopbar("ada", &chosen, &labels);
    auto w = qvtest::hostWindow(bar, QSize(600, 720));
    QTest::mouseClick(bar->userButton(), Qt::LeftButton);
    QVTopbarMenu* menu = bar->menu();
    ASSERT_NE(menu, nullptr);
    QStringList order;
    QList<int> ys;
    for (QWidget* e : menu->entries()) {
        order << e->objectName();
        // Mapping to the window makes the positions comparable whatever parents lie between it and
        // the entries.
        ys << e->mapTo(w.get(), QPoint(0, 0)).y();
    }
    EXPECT_EQ(order, QStringList({"QVTopbarMenu.myAccount", "QVTopbarMenu.settings",
                                  "QVTopbarMenu.changeLanguage", "QVTopbarMenu.reportBug",
                                  "QVTopbarMenu.signOut"}));
    // Equal values would pass too: the check is that no entry starts above the one before it.
    EXPECT_TRUE(std::is_sorted(ys.begin(), ys.end()));
    for (QWidget* e : menu->entries())
        EXPECT_EQ(e->height(), 48);

    QTest::mouseClick(menu->entry(QVTopbarItem::reportBug), Qt::LeftButton);
    EXPECT_EQ(chosen, QList<QVTopbarItem>({QVTopbarItem::reportBug}));
    // A deleteLater() takes effect in the event loop, which is not running here, so pending
    // deletes are flushed before menu() is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->menu(), nullptr);

    // A tap outside reports nothing; Escape closes too.
    bar->openMenu();
    // The click goes to the menu widget itself, which reaches beyond its panel. Five entries of 48
    // pixels make 240, so y = 600 lies well below them.
    QTest::mouseClick(bar->menu(), Qt::LeftButton, {}, QPoint(20, 600));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->menu(), nullptr);
    bar->openMenu();
    QTest::keyClick(bar->menu(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar->menu(), nullptr);
    EXPECT_EQ(chosen.size(), 1);

    // The texts are read at each opening: a new language shows at the next one.
    labels[4] = "Abmelden";
    bar->openMenu();
    EXPECT_EQ(bar->menu()->entry(QVTopbarItem::signOut)->accessibleName(), "Abmelden");
    EXPECT_EQ(bar->menu()->entry(QVTopbarItem::settings)->accessibleName(), "Settings");
    QTest::mouseClick(bar->menu()->entry(QVTopbarItem::signOut), Qt::LeftButton);
    EXPECT_EQ(chosen.last(), QVTopbarItem::signOut);
}

TEST_F(Frame, UserMenuOpensAtTheBarsCornerWhateverTheNameAndStaysInTheWindow) {
    QList<QPoint> corners;
    for (const QString& name : {QString("A"), QString(30, QChar('W'))}) {
        QList<QVTopbarItem> chosen;
        auto* bar = makeTopbar(name, &chosen);
        auto w = qvtest::hostWindow(bar, QSize(600, 720), true);
        // The stretch takes the spare height, so the bar keeps its own height at the top. The cast
        // is unchecked and needs the host's layout to be a QVBoxLayout.
        static_cast<QVBoxLayout*>(w->layout())->addStretch(1);
        qvtest::pumpEvents();
        EXPECT_EQ(bar->width(), 600);
        bar->openMenu();
        QWidget* panel = bar->menu()->panel();
        // The panel's geometry includes a margin of kShadow on each side for the shadow; taking it
        // off leaves the card itself.
        const QRect card =
            panel->geometry().adjusted(QVTopbarMenu::kShadow, QVTopbarMenu::kShadow,
                                       -QVTopbarMenu::kShadow, -QVTopbarMenu::kShadow);
        // QRect::right() is the last pixel inside, so 1 is added to get the edge: 579 becomes 580,
        // which is 20 short of the window's 600.
        corners << QPoint(card.right() + 1, card.top());
        EXPECT_EQ(corners.last(), QPoint(600 - 20, bar->height() + 5));
        EXPECT_GE(panel->x(), 0);
        EXPECT_LE(panel->geometry().bottom(), 720);
    }
    EXPECT_EQ(corners[0], corners[1]);
}

TEST_F(Frame, TopbarAvatarLetterAndHiddenForm) {
    // An empty name falls back to "U"; otherwise the first letter is raised to upper case,
    // accented letters included.
    EXPECT_EQ(QVTopbar::avatarLetter(""), "U");
    EXPECT_EQ(QVTopbar::avatarLetter("alice"), "A");
    EXPECT_EQ(QVTopbar::avatarLetter("émile"), "É");
    QList<QVTopbarItem> chosen;
    auto* bar = makeTopbar("ada", &chosen);
    auto w = qvtest::hostWindow(bar);
    EXPECT_GE(bar->height(), 70);
    EXPECT_TRUE(bar->userButton()->isVisible());
    EXPECT_NEAR_COLOR(qvtest::pixel(bar, QPoint(1, 1)), QColor(kTopbarGradientStart), 20);
    bar->setBarHidden(true);
    qvtest::pumpEvents();
    EXPECT_FALSE(bar->userButton()->isVisible());
    EXPECT_FALSE(bar->logo()->isVisible());
    // A hidden bar still asks for the top inset, so its height does not fall to nothing, and
    // openMenu() below has no effect on it.
    EXPECT_EQ(bar->sizeHint().height(), QVTopbar::kTopInset);
    bar->openMenu();
    EXPECT_EQ(bar->menu(), nullptr);
}

TEST_F(Frame, SidebarHighlightsByLabelAndDrawsDots) {
    // The selected item has the route of "Services" but the label "Access". Matching by route
    // would highlight the second entry; matching by label highlights the first and third.
    QList<NavItem> tapped;
    auto* bar = new QVSidebar({nav(3, "Access", true), nav(4, "Services"), nav(9, "Access")}, {},
                              nav(4, "Access"), [&](const NavItem& i) { tapped << i; });
    bar->setFixedWidth(77);
    auto w = qvtest::hostWindow(bar, QSize(300, 600));
    const auto top = bar->topEntries();
    ASSERT_EQ(top.size(), 3);
    // Labels decide, nothing else: both "Access" entries are highlighted.
    EXPECT_TRUE(QVSidebar::isHighlighted(top[0]));
    EXPECT_FALSE(QVSidebar::isHighlighted(top[1]));
    EXPECT_TRUE(QVSidebar::isHighlighted(top[2]));
    auto at = [&](QWidget* e) { return qvtest::pixel(bar, e->mapTo(bar, QPoint(0, 32))); };
    EXPECT_NEAR_COLOR(at(top[0]), QColor(kLinkBlue), 30);
    EXPECT_NEAR_COLOR(at(top[1]), QColor(kSidebarBackground), 10);
    EXPECT_TRUE(QVSidebar::hasDot(top[0]));
    EXPECT_FALSE(QVSidebar::hasDot(top[1]));
    EXPECT_EQ(top[0]->y(), QVSidebar::kGap);

    // Tapping the highlighted entry reports it again.
    QTest::mouseClick(top[0], Qt::LeftButton);
    ASSERT_EQ(tapped.size(), 1);
    // The report carries the tapped entry's own route, 3, and not the 4 of the selected item.
    EXPECT_EQ(tapped[0].route, 3);

    bar->setSelectedItem(nav(7, "Gateway")); // in neither list
    for (QWidget* e : bar->topEntries())
        EXPECT_FALSE(QVSidebar::isHighlighted(e));
    // The dot shows whether or not the entry is highlighted, and follows the owner's refresh.
    bar->setItems({nav(3, "Access", false), nav(4, "Services", true)}, {});
    // The entries are asked for again, since `top` still holds the three from before setItems().
    EXPECT_EQ(bar->topEntries().size(), 2);
    EXPECT_TRUE(QVSidebar::hasDot(bar->topEntries()[1]));
}

TEST_F(Frame, SidebarBottomGroupGrowsUpwardsFromTheBottomEdge) {
    auto* bar = new QVSidebar({nav(3, "Access")}, {nav(1, "First"), nav(2, "Second")},
                              nav(3, "Access"), {});
    bar->setFixedWidth(77);
    auto w = qvtest::hostWindow(bar, QSize(300, 600), true);
    EXPECT_EQ(bar->height(), 600);
    const auto bottom = bar->bottomEntries();
    ASSERT_EQ(bottom.size(), 2);
    const int y0 = bottom[0]->mapTo(bar, QPoint(0, 0)).y();
    const int y1 = bottom[1]->mapTo(bar, QPoint(0, 0)).y();
    EXPECT_GT(y0, y1); // the first is lowest
    // Below the first entry there is just one gap before the bar's lower edge, so further entries
    // stack above it.
    EXPECT_EQ(y0 + QVSidebar::kEntryHeight + QVSidebar::kGap, bar->height());
}

TEST_F(Frame, LayoutsKeepTheirFixedColumnsWhenTheWindowChanges) {
    QList<QVTopbarItem> chosen;
    auto* content = new QWidget;
    auto* main =
        new LayoutMain(makeTopbar("ada", &chosen),
                       new QVSidebar({nav(3, "Access")}, {}, nav(3, "Access"), {}), content);
    auto w = qvtest::hostWindow(nullptr, QSize(600, 720));
    main->setParent(w.get());
    w->layout()->addWidget(main);
    // Doubling the width must go entirely to the content: 600 - 77 = 523, then 1200 - 77 = 1123.
    for (int width : {600, 1200}) {
        w->resize(width, 720);
        qvtest::pumpEvents();
        EXPECT_EQ(main->sidebar()->width(), 77);
        EXPECT_EQ(content->width(), width - 77);
        EXPECT_EQ(content->y(), main->topbar()->height());
        EXPECT_EQ(main->topbar()->width(), width);
    }

    auto* left = new QWidget;
    auto* right = new QWidget;
    auto* cols = new Layout2Columns(left, right, 380);
    auto w2 = qvtest::hostWindow(nullptr, QSize(1000, 500));
    w2->layout()->addWidget(cols);
    for (int width : {1000, 600}) {
        w2->resize(width, 500);
        qvtest::pumpEvents();
        // The 380 pixels include the border, so the left widget gets 380 less kBorder and the
        // right one the whole rest: 620 at width 1000, 220 at 600.
        EXPECT_EQ(left->width() + Layout2Columns::kBorder, 380);
        EXPECT_EQ(right->width(), width - 380);
    }
    // Pixel columns count from 0, so x = 379 is the last of the 380 and belongs to the border.
    EXPECT_NEAR_COLOR(qvtest::pixel(cols, QPoint(379, 10)), QColor(kColumnBorder), 10);
}

TEST_F(Frame, OnlyTheFootersLinkWordsOpenTheLanguageChange) {
    int opened = 0;
    LayoutCenteredParams p;
    p.child = new QLabel("card");
    p.footerText = "Version 1.0.0";
    p.changeLanguageLabel = "Change language";
    p.onChangeLanguage = [&] { ++opened; };
    auto* layout = new LayoutCentered(p);
    auto w = qvtest::hostWindow(nullptr, QSize(600, 720));
    w->layout()->addWidget(layout);
    qvtest::pumpEvents();
    // The version text and the separator sit beside the link in the footer and must not act as
    // part of it.
    QTest::mouseClick(layout->footerTextLabel(), Qt::LeftButton);
    QTest::mouseClick(layout->footerBar(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    QTest::mouseClick(layout->changeLanguageLink(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(layout->footerBar()->text(), "   |   ");
    // QRect::bottom() is the last row inside, hence the 1: the footer ends at 685, leaving 35
    // pixels under it.
    EXPECT_EQ(layout->footer()->geometry().bottom() + 1, 720 - 35);
    // The child is centred in the whole window, not in the space left above the footer.
    EXPECT_EQ(layout->child()->geometry().center(), QRect(0, 0, 600, 720).center());
    // A refresh in another language relabels the link.
    layout->setChangeLanguageLabel("Sprache ändern");
    EXPECT_EQ(layout->changeLanguageLink()->text(), "Sprache ändern");
    layout->setShowFooter(false);
    EXPECT_FALSE(layout->footer()->isVisible());
}
