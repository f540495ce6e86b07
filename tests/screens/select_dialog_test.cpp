// The list picker: which row is marked, what a tap runs and when the dialog goes, dismissal
// without a choice, a long list and one made as it is scrolled, the hover tint.
#include <QScrollArea>
#include <QScrollBar>

#include "app/components/qv_modal.h"
#include "app/screens/common/growing_rows.h"
#include "app/screens/common/hover_container.h"
#include "app/screens/common/select_dialog.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

class Picker : public qvtest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        show(new QWidget);
    }
    QVModal* open(int rows, int selected = -1) {
        QStringList items;
        for (int i = 0; i < rows; ++i)
            items.append(QStringLiteral("Item %1").arg(i));
        QVModal* modal = showSelectDialog(
            window(),
            [this](int i) {
                chosen.append(i);
                // The choice runs while the dialog is still there.
                openDuringChoice = has(QStringLiteral("selectDialog"));
            },
            items, QStringLiteral("Pick one"), selected);
        settle();
        return modal;
    }
    QColor rowColour(int i) {
        auto* row = find<HoverContainer>(QStringLiteral("selectRow-%1").arg(i));
        return static_cast<QLabel*>(row->child())->palette().color(QPalette::WindowText);
    }
    QList<int> chosen;
    bool openDuringChoice = false;
};

} // namespace

TEST_F(Picker, MarksTheSelectedRowOnly) {
    const struct {
        int rows;
        int selected;
        int marked;
    } cases[] = {{3, -1, -1}, {3, 2, 2}, {3, 0, 0}, {3, 5, -1}};
    for (const auto& c : cases) {
        QVModal* modal = open(c.rows, c.selected);
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(rowColour(i),
                      QColor(i == c.marked ? qv::theme::kToolkitBlue : qv::theme::kNavy))
                << "selected " << c.selected << " row " << i;
        modal->closeModal();
        settle();
    }
}

TEST_F(Picker, ATapRunsTheChoiceThenCloses) {
    open(3, 1);
    EXPECT_EQ(textOf(QStringLiteral("selectDialog")), "Pick one");
    click(QStringLiteral("selectRow-1")); // the marked one, like any other
    EXPECT_EQ(chosen, QList<int>{1});
    EXPECT_TRUE(openDuringChoice);
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
}

TEST_F(Picker, EscapeOrATapOutsideClosesWithoutAChoice) {
    open(3);
    pressEscape();
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    QVModal* modal = open(0); // an empty list: only the title and the gap
    EXPECT_TRUE(modal->findChildren<HoverContainer*>().isEmpty());
    QTest::mouseClick(find(QStringLiteral("QVModalHost.barrier")), Qt::LeftButton, {},
                      QPoint(5, 5));
    settle();
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(Picker, ALongListScrollsInsideTheDialogUnderAFixedTitle) {
    QVModal* modal = open(50);
    EXPECT_EQ(modal->child()->size(), QSize(316, 381));
    auto* scroll = find<QScrollArea>(QStringLiteral("selectDialog.scroll"));
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const QRect title = modal->titleLabel()->geometry();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    EXPECT_EQ(modal->titleLabel()->geometry(), title);
    click(QStringLiteral("selectRow-49"));
    EXPECT_EQ(chosen, QList<int>{49});
}

TEST_F(Picker, TheRowUnderTheMouseIsTinted) {
    open(3);
    auto* first = find<HoverContainer>(QStringLiteral("selectRow-0"));
    auto* second = find<HoverContainer>(QStringLiteral("selectRow-1"));
    QTest::mouseMove(first, first->rect().center());
    settle();
    EXPECT_TRUE(first->isHovered());
    // The tint comes over 50 ms on the program's clock.
    EXPECT_EQ(first->tintLevel(), 0.0);
    advance(25ms);
    EXPECT_NEAR(first->tintLevel(), 0.5, 0.05);
    const QColor half = first->grab().toImage().pixelColor(2, 2);
    advance(25ms);
    EXPECT_EQ(first->tintLevel(), 1.0);
    const QColor full = first->grab().toImage().pixelColor(2, 2);
    EXPECT_NE(full, half);
    EXPECT_NE(half, second->grab().toImage().pixelColor(2, 2));

    QTest::mouseMove(second, second->rect().center());
    settle();
    EXPECT_FALSE(first->isHovered());
    EXPECT_TRUE(second->isHovered());
    advance(25ms);
    EXPECT_NEAR(first->tintLevel(), 0.5, 0.05) << "and goes over 50 ms";
    EXPECT_NEAR(second->tintLevel(), 0.5, 0.05);
    advance(25ms);
    EXPECT_EQ(first->tintLevel(), 0.0);
    EXPECT_EQ(second->grab().toImage().pixelColor(2, 2), full);
    EXPECT_NE(first->grab().toImage().pixelColor(2, 2), full);
}

// A list of any length costs a batch of rows at first; the rest come as the list is scrolled
// toward its end, each in its place under Tab, and any of them can be chosen.
TEST_F(Picker, ALongListGetsItsRowsAsItIsScrolled) {
    const int batch = qv::GrowingRows::kBatch;
    QVModal* modal = open(100000);
    EXPECT_EQ(modal->findChildren<HoverContainer*>().size(), batch);
    modal->closeModal();
    settle();

    const int rows = 2 * batch + batch / 2;
    modal = open(rows);
    auto* bar = find<QScrollArea>(QStringLiteral("selectDialog.scroll"))->verticalScrollBar();
    for (int made = batch; made < rows; made += batch) {
        ASSERT_TRUE(has(QStringLiteral("selectRow-%1").arg(made - 1)));
        ASSERT_FALSE(has(QStringLiteral("selectRow-%1").arg(made)));
        bar->setValue(bar->maximum());
        settle();
    }
    EXPECT_EQ(modal->findChildren<HoverContainer*>().size(), rows);
    // Tab goes from the last row of one batch to the first of the next.
    auto* last = find<HoverContainer>(QStringLiteral("selectRow-%1").arg(batch - 1));
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(),
              find<HoverContainer>(QStringLiteral("selectRow-%1").arg(batch)));
    // Down does the same.
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(),
              find<HoverContainer>(QStringLiteral("selectRow-%1").arg(batch)));
    click(QStringLiteral("selectRow-%1").arg(rows - 1));
    EXPECT_EQ(chosen, QList<int>{rows - 1});
}

// Up and Down go from row to row and stop at the ends, the focused row scrolled into view; Enter
// chooses it.
TEST_F(Picker, UpAndDownGoThroughTheRows) {
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {0, Qt::Key_Down, 1},   {1, Qt::Key_Up, 0},     {0, Qt::Key_Up, 0},
        {49, Qt::Key_Down, 49}, {20, Qt::Key_Down, 21}, {48, Qt::Key_Down, 49},
    };
    open(50);
    auto* scroll = find<QScrollArea>(QStringLiteral("selectDialog.scroll"));
    const auto row = [this](int i) {
        return find<HoverContainer>(QStringLiteral("selectRow-%1").arg(i));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
        row(c.from)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row(c.from), c.key);
        settle();
        EXPECT_EQ(QApplication::focusWidget(), row(c.to));
        // The rows' column lies in the viewport, moved by the scroll.
        const QRect shown(-scroll->widget()->pos(), scroll->viewport()->size());
        if (c.to != c.from) {
            EXPECT_TRUE(shown.contains(row(c.to)->geometry())) << "in view";
        }
    }
    QTest::keyClick(row(49), Qt::Key_Return);
    settle();
    EXPECT_EQ(chosen, QList<int>{49});
}
