// The collapsible panel: the header asks its owner, and the body opens and closes over 200 ms of
// the program's clock.
#include <QTest>

#include "app/components/qv_collapsible.h"
#include "tests/support/virtual_scheduler.h"
#include "tests/ui/ui_support.h"

using namespace std::chrono_literals;

namespace {

class Collapsible : public qvtest::UiTest {
protected:
    qvtest::VirtualScheduler clock;
};

} // namespace

TEST_F(Collapsible, TheHeaderAsksAndTheBodyMovesOnlyAsTheClockMoves) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(body);
    content->setFixedHeight(120);
    column->addWidget(content);
    QList<bool> asked;
    auto* panel = new QVCollapsible(body, [&](bool open) { asked.append(open); });
    panel->setTexts(QStringLiteral("Tunnel Route"), QStringLiteral("(Click here to expand)"));
    auto w = qvtest::hostWindow(panel, QSize(400, 400));

    QTest::mouseClick(panel->header(), Qt::LeftButton, {}, panel->header()->rect().center());
    EXPECT_EQ(asked, QList<bool>{true});
    EXPECT_FALSE(panel->isOpen()); // the owner decides

    // Each row goes on from the state the row before it left, so their order matters. The opening
    // is looked at after 0, 100 and 220 ms: shown at height 0, then partway, then at the full 120.
    // The closing is looked at after 100 and 220 ms, and at its end the body is hidden. The 220
    // lies past the 200 ms of the movement, so it has ended by then.
    const struct {
        bool open;
        std::chrono::milliseconds after;
        int minHeight, maxHeight;
        bool bodyShown;
    } steps[] = {
        {true, 0ms, 0, 0, true},      {true, 100ms, 1, 119, true}, {true, 120ms, 120, 120, true},
        {false, 100ms, 1, 119, true}, {false, 120ms, 0, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.open << " +" << s.after.count() << "ms");
        // True on the first and the fourth row; the other rows let the movement under way run on.
        if (panel->isOpen() != s.open)
            panel->setOpen(s.open);
        clock.advance(s.after);
        qvtest::pumpEvents();
        EXPECT_EQ(body->isVisible(), s.bodyShown);
        if (s.bodyShown) {
            EXPECT_GE(body->height(), s.minHeight);
            EXPECT_LE(body->height(), s.maxHeight);
        }
    }

    // Without animation the full height is there with no advance of the clock, and no timer is
    // left on it.
    panel->setOpen(true, /*animated=*/false);
    qvtest::pumpEvents();
    EXPECT_EQ(body->height(), 120);
    EXPECT_EQ(clock.pending(), 0u);
}
