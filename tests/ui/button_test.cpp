/*
 * Puts QVButton widgets in a test window and checks their taps, colours and geometry. Each test
 * fills a QVButtonParams, builds the button from it and hosts it through qvtest::hostWindow before
 * anything is measured, because positions and widths are settled by layout. One parameterised test
 * crosses the styles with the enabled, disabled and loading states. The rest cover icon and label
 * placement, width rules, and changes made to a live button through apply or setLabel.
 */
#include <QHBoxLayout>
#include <QTest>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "tests/ui/ui_support.h"

using namespace qv::theme;

namespace {

// One row of the state table. active is the expected outcome written out by hand, not worked out
// from the two flags, so the test does not repeat the button's own logic.
struct ButtonCase {
    QVButtonType type;
    bool disabled;
    bool loading;
    bool active;
};

class ButtonStates : public qvtest::UiTest, public ::testing::WithParamInterface<ButtonCase> {};

// Builds the readable suffix of a test name: primary with disabled set gives "primary_disabled",
// and with neither flag "primary_enabled". The style's enum value indexes the array, so the array
// must keep the order of QVButtonType and grow with it. Names must stay unique within the suite.
std::string caseName(const ::testing::TestParamInfo<ButtonCase>& info) {
    const char* types[] = {"primary", "secondary", "select", "link"};
    std::string n = types[int(info.param.type)];
    n += info.param.disabled ? "_disabled" : "";
    n += info.param.loading ? "_loading" : "";
    if (!info.param.disabled && !info.param.loading)
        n += "_enabled";
    return n;
}

} // namespace

TEST_P(ButtonStates, TapRunsOnlyWhenActiveAndLookFollowsState) {
    const ButtonCase c = GetParam();
    int presses = 0;
    QVButtonParams p;
    p.type = c.type;
    p.width = 200;
    p.height = 44;
    p.label = "Connect";
    p.disabled = c.disabled;
    p.loading = c.loading;
    p.onPressed = [&] { ++presses; };
    auto* b = new QVButton(p);
    auto w = qvtest::hostWindow(b);
    // The click comes before the pixels are sampled, so the colours below are those of a button
    // the pointer has just pressed.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(100, 22));
    EXPECT_EQ(presses, c.active ? 1 : 0);
    EXPECT_EQ(b->isInactive(), !c.active);

    // Taken 3 px from the left edge, at half height, clear of the centred label, so the link case
    // can compare plain background.
    const QColor mid = qvtest::pixel(b, QPoint(3, 22));
    switch (c.type) {
    case QVButtonType::primary:
        if (c.active) {
            // The hover layer of the click lies over the darker gradient.
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(12, 22)), QColor(kGradientStart), 48);
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(188, 22)), QColor(kGradientEnd), 48);
        } else {
            // Both ends are sampled, 12 px in from each side of the 200 px width: the same grey at
            // both shows that the gradient is gone, not just dimmed.
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(12, 22)), QColor(kGrey), 12);
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(188, 22)), QColor(kGrey), 12);
        }
        break;
    case QVButtonType::secondary:
        // Active: the navy 1-px border on the left; inactive: solid grey, no border, white text.
        if (c.active) {
            // Row 0 is the border itself, at the middle of the top edge. The inactive check reads
            // row 1 instead, just inside it.
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(100, 0)), QColor(kNavy), 60);
            EXPECT_EQ(b->textColor(), QColor(kNavy));
        } else {
            EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(100, 1)), QColor(kGrey), 12);
            EXPECT_EQ(b->textColor(), QColor(kWhite));
        }
        break;
    case QVButtonType::select:
        // Grey text only when disabled: loading only stops the taps.
        EXPECT_EQ(b->effectiveTextStyle().color, QColor(c.disabled ? kGrey : kNavy));
        // Unlike the text colour, the grey near the top edge is expected in all three states.
        EXPECT_NEAR_COLOR(qvtest::pixel(b, QPoint(100, 1)), QColor(kGrey), 30);
        break;
    case QVButtonType::link:
        EXPECT_EQ(b->effectiveTextStyle().color, QColor(c.active ? kLinkBlue : kGrey));
        EXPECT_TRUE(*b->effectiveTextStyle().underline);
        // The reference pixel lies in the window far outside the 200 by 44 button, so a match
        // means the window shows through.
        EXPECT_NEAR_COLOR(mid, qvtest::pixel(w.get(), QPoint(590, 390)), 6); // no background
        break;
    }
    // The turning icon only in the primary and secondary styles while loading.
    const bool spinner =
        c.loading && (c.type == QVButtonType::primary || c.type == QVButtonType::secondary);
    EXPECT_EQ(b->loadingIcon() != nullptr, spinner);
}

// Four styles by three states, twelve rows. active is true just where both flags are false;
// disabled and loading together is not covered.
INSTANTIATE_TEST_SUITE_P(AllStyles, ButtonStates,
                         ::testing::Values(ButtonCase{QVButtonType::primary, false, false, true},
                                           ButtonCase{QVButtonType::primary, true, false, false},
                                           ButtonCase{QVButtonType::primary, false, true, false},
                                           ButtonCase{QVButtonType::secondary, false, false, true},
                                           ButtonCase{QVButtonType::secondary, true, false, false},
                                           ButtonCase{QVButtonType::secondary, false, true, false},
                                           ButtonCase{QVButtonType::select, false, false, true},
                                           ButtonCase{QVButtonType::select, true, false, false},
                                           ButtonCase{QVButtonType::select, false, true, false},
                                           ButtonCase{QVButtonType::link, false, false, true},
                                           ButtonCase{QVButtonType::link, true, false, false},
                                           ButtonCase{QVButtonType::link, false, true, false}),
                         caseName);

class Button : public qvtest::UiTest {};

// The icon side is 1.2 times the text size in effect: 14 gives 16.8. The owner's colour stays in
// the merged style, yet the secondary style draws its text in navy.
TEST_F(Button, IconSizeFollowsTheMergedTextSizeAndTheStyleColour) {
    QVButtonParams p;
    p.type = QVButtonType::secondary;
    p.width = 200;
    p.label = "Add";
    p.icon = MaterialIcon::add;
    p.textStyle = TextStyle{14, {}, QColor(Qt::red), {}, {}};
    auto* b = new QVButton(p);
    auto w = qvtest::hostWindow(b);
    EXPECT_DOUBLE_EQ(b->iconSide(), 16.8);
    EXPECT_EQ(b->textColor(), QColor(kNavy)); // not the owner's red
    EXPECT_EQ(b->effectiveTextStyle().color, QColor(Qt::red));
    // Icon, 5 px, label, centred as a row.
    EXPECT_NEAR(b->labelRect().left() - b->iconRect().right(), 5.0, 0.01);
    // The space left of the icon must match the space right of the label: an icon starting at 70
    // needs a label ending at 130 in the 200 px button.
    EXPECT_NEAR(b->iconRect().left() - 0, 200 - b->labelRect().right(), 2.0);

    // The same widget is updated, so the earlier size of 14 must not linger: with no text style
    // given, the size falls back to 18 and the icon side to 21.6.
    p.type = QVButtonType::primary;
    p.textStyle = {};
    b->apply(p);
    EXPECT_DOUBLE_EQ(b->iconSide(), 18 * 1.2);
}

TEST_F(Button, LoadingTakesTheIconsPlaceAndKeepsTheLabel) {
    // Without an icon of its own the button must still reserve the icon's place, since the turning
    // icon is put there.
    for (bool withIcon : {true, false}) {
        QVButtonParams p;
        p.type = QVButtonType::primary;
        p.width = 220;
        p.label = "Connecting";
        p.loading = true;
        if (withIcon)
            p.icon = MaterialIcon::add;
        auto* b = new QVButton(p);
        auto w = qvtest::hostWindow(b);
        ASSERT_NE(b->loadingIcon(), nullptr);
        // The icon rectangle has fractional coordinates while a widget sits on whole pixels, hence
        // the rounding.
        EXPECT_EQ(b->loadingIcon()->geometry().topLeft(), b->iconRect().topLeft().toPoint());
        EXPECT_NEAR(b->labelRect().left() - b->iconRect().right(), 5.0, 0.01);
        EXPECT_GT(b->labelRect().width(), 50);
    }
}

TEST_F(Button, ChildWithLoadingShowsTheChildNoSpinnerAndIgnoresTaps) {
    int presses = 0;
    QVButtonParams p;
    p.type = QVButtonType::secondary;
    p.width = 44;
    p.loading = true;
    p.onPressed = [&] { ++presses; };
    auto* child = new QVIcon(MaterialIcon::info, 20, QColor(kNavy));
    p.child = child;
    auto* b = new QVButton(p);
    auto w = qvtest::hostWindow(b);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(b->loadingIcon(), nullptr);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(presses, 0);
    // Back to active at the owner's next refresh: the same child stays.
    p.child = nullptr;
    // A null child passed to apply means "keep the present one", not "remove it". The press
    // counter is still wired through the reused parameters, so the next click brings it from 0 to
    // 1.
    p.loading = false;
    b->apply(p);
    EXPECT_EQ(b->child(), child);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(22, 22));
    EXPECT_EQ(presses, 1);
}

// With no width set, the label must meet the edge of a 400 px holder: 0 for left, 400 for right,
// 200 as the centre.
TEST_F(Button, LinkWithoutWidthSitsAtTheAlignedEdge) {
    for (auto [align, where] :
         {std::pair{QVTextAlign::left, -1}, {QVTextAlign::right, 1}, {QVTextAlign::center, 0}}) {
        QVButtonParams p;
        p.type = QVButtonType::link;
        p.height = 30;
        p.label = "Generate Token.";
        p.textAlign = align;
        auto* holder = new QWidget;
        holder->setFixedWidth(400);
        auto* l = new QVBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        auto* b = new QVButton(p);
        l->addWidget(b);
        auto w = qvtest::hostWindow(holder);
        // Moves the label's rectangle from button to holder coordinates, so the check holds
        // whether the button fills the row or is itself placed at the edge.
        const QRectF text = b->labelRect().translated(b->pos());
        if (where < 0)
            EXPECT_NEAR(text.left(), 0, 1);
        else if (where > 0)
            EXPECT_NEAR(text.right(), 400, 1);
        else
            EXPECT_NEAR(text.center().x(), 200, 1);
    }
}

TEST_F(Button, WidthRules) {
    QVButtonParams p;
    p.type = QVButtonType::primary;
    p.label = "Go";
    auto* fixed = new QVButton(p); // content width
    p.width = qv::kFill;
    auto* fill = new QVButton(p);
    auto* holder = new QWidget;
    holder->setFixedWidth(500);
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    // The alignment lets the button keep its content width; without it the vertical layout could
    // stretch it across the 500 px like the one below.
    l->addWidget(fixed, 0, Qt::AlignLeft);
    l->addWidget(fill);
    auto w = qvtest::hostWindow(holder);
    EXPECT_LT(fixed->width(), 100);
    EXPECT_EQ(fill->width(), 500);
    EXPECT_EQ(fill->height(), 44);
}

// A width given to a button is the least its label gets: a longer label (another language's)
// widens the button instead of being cut, and a shorter one gives the width back. A drop-down's
// value is cut in its fixed column instead.
TEST_F(Button, AGivenWidthIsTheLeastALabelGets) {
    const QString shortLabel = QStringLiteral("Retry");
    const QString longLabel = QStringLiteral("Erneut versuchen, bitte noch einmal");
    const struct {
        QVButtonType type;
        bool grows;
    } cases[] = {
        {QVButtonType::primary, true},
        {QVButtonType::secondary, true},
        {QVButtonType::select, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        QVButtonParams p;
        p.type = c.type;
        p.width = 140;
        p.label = shortLabel;
        auto* b = new QVButton(p);
        auto* holder = new QWidget;
        auto* l = new QHBoxLayout(holder);
        l->addWidget(b);
        // The stretch takes up the spare width, so a change in the button's width comes from its
        // own size rules.
        l->addStretch();
        auto w = qvtest::hostWindow(holder);
        EXPECT_EQ(b->width(), 140);

        b->setLabel(longLabel);
        // A new label reaches the parent layout as a posted event. Delivering it and activating
        // the layout makes the new width readable at once; otherwise the old 140 could still be
        // seen.
        QCoreApplication::sendPostedEvents();
        holder->layout()->activate();
        const qreal needed =
            QFontMetricsF(b->effectiveTextStyle().font()).horizontalAdvance(longLabel);
        if (c.grows) {
            EXPECT_GT(b->width(), 140);
            // Measured in the button's own font; the half pixel allows for rounding. For the
            // select style the reverse is expected: a label area narrower than the text.
            EXPECT_GE(b->labelRect().width() + 0.5, needed);
        } else {
            EXPECT_EQ(b->width(), 140);
            EXPECT_LT(b->labelRect().width(), needed);
        }

        b->setLabel(shortLabel);
        QCoreApplication::sendPostedEvents();
        holder->layout()->activate();
        EXPECT_EQ(b->width(), 140);
    }
}
