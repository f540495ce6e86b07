/*
 * Checks the text field in its several kinds and the checkbox, by typing, pasting and clicking in
 * hosted widgets. A field shares its text with a QVTextController in both directions, so tests set
 * text on one side and read it on the other. The checkbox works differently: a click only asks its
 * owner, and the shown state changes when the owner calls setValue(). Controllers are declared
 * before the window that holds their field, so they outlive it.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_input.h"
#include "tests/ui/ui_support.h"

using namespace qv::theme;

class Input : public qvtest::UiTest {};

TEST_F(Input, PasswordStartsHiddenAndTheEyeFlipsIt) {
    QVTextController ctl("s3cret");
    QVInputParams p;
    p.type = QVInputType::password;
    p.label = "Password";
    p.controller = &ctl;
    auto* in = new QVInput(p);
    auto w = qvtest::hostWindow(in);
    EXPECT_TRUE(in->isTextHidden());
    // Hiding is done by the echo mode, so displayText() gives the masked form while the controller
    // keeps the real text.
    EXPECT_EQ(in->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(in->eyeColor(), QColor(kToolkitGrey));
    EXPECT_NE(in->lineEdit()->displayText(), "s3cret");
    QTest::mouseClick(in->eyeButton(), Qt::LeftButton);
    EXPECT_FALSE(in->isTextHidden());
    EXPECT_EQ(in->lineEdit()->displayText(), "s3cret");
    EXPECT_EQ(in->eyeColor(), QColor(kGradientEnd));
    QTest::mouseClick(in->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(in->isTextHidden());
    // Other kinds have no eye and show their text.
    QVInputParams t;
    t.type = QVInputType::text;
    auto* plain = new QVInput(t);
    auto w2 = qvtest::hostWindow(plain);
    EXPECT_FALSE(plain->isTextHidden());
    // eyeButton() is null for a kind without an eye, so callers must know the kind or check.
    EXPECT_EQ(plain->eyeButton(), nullptr);
}

TEST_F(Input, APrefixIconMovesTheTextAndAnOwnedFlagStartsAndFollowsTheEye) {
    QVTextController ctl;
    QVInputParams p;
    p.type = QVInputType::password;
    p.label = "Password";
    p.controller = &ctl;
    // Both fields are built from the same parameters and the same controller. What is set on `p`
    // after this line applies to the second field alone, which makes this one the baseline for the
    // comparisons.
    auto* plain = new QVInput(p);
    auto w = qvtest::hostWindow(plain);
    bool shown = true;
    p.prefixIcon = MaterialIcon::lock;
    p.textShown = shown;
    p.eyeShowsNextState = true;
    // The owner's flag is written back from here, so `shown` follows the eye without the test
    // asking the field.
    p.onTextShownChanged = [&](bool now) { shown = now; };
    auto* owned = new QVInput(p);
    auto w2 = qvtest::hostWindow(owned);
    EXPECT_GT(owned->lineEdit()->x(), plain->lineEdit()->x());
    // A field with focus or text floats its label, so both must be empty and unfocused for their
    // resting labels to be compared.
    owned->lineEdit()->clearFocus();
    plain->lineEdit()->clearFocus();
    qvtest::pumpEvents();
    EXPECT_GT(owned->labelRect().left(), plain->labelRect().left()); // resting, both empty
    // One call fills both fields, as they share the controller.
    ctl.setText("s3cret");
    // Starts in clear with the crossed eye; a tap hides the text, opens the eye, tells the owner.
    EXPECT_FALSE(owned->isTextHidden());
    EXPECT_EQ(owned->lineEdit()->displayText(), "s3cret");
    // Works for fields with an eye only: the cast is unchecked, and eyeButton() is null for other
    // kinds.
    auto glyph = [](QVInput* in) { return static_cast<QVIconButton*>(in->eyeButton())->glyph(); };
    // With eyeShowsNextState the glyph stands for what a tap will do: text in clear shows the
    // crossed eye. Without it the glyph stands for the present state, so the plain field is
    // crossed while hidden.
    EXPECT_EQ(glyph(owned), MaterialIcon::visibilityOff);
    QTest::mouseClick(owned->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(owned->isTextHidden());
    EXPECT_EQ(glyph(owned), MaterialIcon::visibility);
    EXPECT_FALSE(shown);
    // The plain field keeps its own reading: crossed while hidden.
    EXPECT_EQ(glyph(plain), MaterialIcon::visibilityOff);
}

TEST_F(Input, FiltersStripWhatTheyDoNotLetThroughTypedOrPasted) {
    // `typed` goes in key by key and `pasted` in one piece after it, so one case covers both ways
    // in.
    struct Case {
        QVInputType type;
        QList<QVInputFormatter> filters;
        QString typed;
        QString pasted;
        QString expected;
    };
    const QList<Case> cases = {
        {QVInputType::number, {QVInputFormatters::digitsOnly()}, "1a2", "3b4c", "1234"},
        {QVInputType::ipAddr,
         {QVInputFormatters::allow("0123456789.")},
         "10.0",
         " .0.1x",
         "10.0.0.1"},
        // The kind filters nothing by itself.
        {QVInputType::number, {}, "abc", "12", "abc12"},
        {QVInputType::text, {}, "Ada ", "Lovelace", "Ada Lovelace"},
    };
    for (const Case& c : cases) {
        QVTextController ctl;
        QVInputParams p;
        p.type = c.type;
        p.controller = &ctl;
        p.inputFormatters = c.filters;
        auto* in = new QVInput(p);
        auto w = qvtest::hostWindow(in);
        QTest::keyClicks(in->lineEdit(), c.typed);
        // The clipboard is shared by the whole application, so it is filled anew just before each
        // paste. The cursor still stands after the typed text, and the paste is inserted there.
        QGuiApplication::clipboard()->setText(c.pasted);
        in->lineEdit()->paste();
        EXPECT_EQ(ctl.text(), c.expected) << c.typed.toStdString() << "+" << c.pasted.toStdString();
        EXPECT_EQ(in->lineEdit()->text(), c.expected);
    }
}

TEST_F(Input, EnterSubmitsSingleLineFieldsAndBreaksLinesInMultiRoute) {
    int submitted = 0;
    QVInputParams p;
    p.type = QVInputType::text;
    p.onSubmitted = [&] { ++submitted; };
    auto* single = new QVInput(p);
    auto w = qvtest::hostWindow(single);
    QTest::keyClicks(single->lineEdit(), "abc");
    QTest::keyClick(single->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);

    QVTextController ctl;
    // `p` still carries onSubmitted, so a Return that submitted the multi-line field would raise
    // the count above 1.
    p.type = QVInputType::multiRoute;
    p.controller = &ctl;
    auto* multi = new QVInput(p);
    auto w2 = qvtest::hostWindow(multi);
    // The height is taken while the field is empty; the later hint must exceed it once a second
    // line exists.
    const int oneLine = multi->sizeHint().height();
    QTest::keyClicks(multi->textEdit(), "10.0.0.0/8");
    QTest::keyClick(multi->textEdit(), Qt::Key_Return);
    QTest::keyClicks(multi->textEdit(), "192.168.0.0/16");
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(ctl.text(), "10.0.0.0/8\n192.168.0.0/16");
    EXPECT_GT(multi->sizeHint().height(), oneLine); // grows with its text
}

TEST_F(Input, ControllerAndFieldStayInStep) {
    QVTextController ctl;
    QVInputParams p;
    p.controller = &ctl;
    auto* in = new QVInput(p);
    auto w = qvtest::hostWindow(in);
    int changes = 0;
    QObject::connect(&ctl, &QVTextController::changed, [&] { ++changes; });
    ctl.setText("from the owner");
    EXPECT_EQ(in->lineEdit()->text(), "from the owner");
    // Home puts the cursor at 0, which is why the next key lands in front of the text.
    QTest::keyClick(in->lineEdit(), Qt::Key_Home);
    EXPECT_EQ(ctl.cursorPosition(), 0); // cursor moves are reported too
    QTest::keyClicks(in->lineEdit(), ">");
    EXPECT_EQ(ctl.text(), ">from the owner");
    // The owner's setText(), the cursor move and the typed key make three. It is a lower bound,
    // because one key may change both text and cursor.
    EXPECT_GE(changes, 3);
}

TEST_F(Input, LabelFloatsWhenFocusedOrFilledAndTakesItsKindsStyle) {
    QVTextController ctl;
    QVInputParams p;
    p.type = QVInputType::text;
    p.label = "Email";
    p.controller = &ctl;
    auto* in = new QVInput(p);
    // This field is here to take the focus away from the one under test.
    auto* other = new QVInput(QVInputParams{});
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->addWidget(in);
    l->addWidget(other);
    auto w = qvtest::hostWindow(holder);
    other->editor()->setFocus();
    qvtest::pumpEvents();
    // The shown label is padded with two spaces before and one after; the bare text would not
    // match.
    EXPECT_EQ(in->shownLabel(), "  Email ");
    EXPECT_FALSE(in->isLabelFloating());
    EXPECT_EQ(in->labelFont().pixelSize(), 16);
    const QRectF resting = in->labelRect();
    in->editor()->setFocus();
    qvtest::pumpEvents();
    EXPECT_TRUE(in->isLabelFloating());
    EXPECT_EQ(in->labelFont().pixelSize(), 12);
    EXPECT_LT(in->labelRect().center().y(), resting.center().y());
    // Focus leaves before the text is set, so the label can stay up only because the field is
    // filled.
    other->editor()->setFocus();
    ctl.setText("ada@example.org");
    EXPECT_TRUE(in->isLabelFloating());

    struct Case {
        QVInputType type;
        bool disabled;
        QRgb color;
        int restingSize;
    };
    // Among the disabled rows, text turns grey while ipAddr and multiRoute keep navy. Text and
    // password rest at 16 pixels, the other three kinds at 13.
    for (const Case& c :
         {Case{QVInputType::text, true, kToolkitGrey, 16},
          Case{QVInputType::password, false, kNavy, 16}, Case{QVInputType::ipAddr, true, kNavy, 13},
          Case{QVInputType::number, false, kNavy, 13},
          Case{QVInputType::multiRoute, true, kNavy, 13}}) {
        QVInputParams q;
        q.type = c.type;
        q.label = "L";
        q.disabled = c.disabled;
        // This field needs no window: it is empty and unfocused, so labelFont() gives the resting
        // size.
        QVInput field(q);
        EXPECT_EQ(field.labelColor(), QColor(c.color)) << int(c.type);
        EXPECT_EQ(field.labelFont().pixelSize(), c.restingSize) << int(c.type);
        EXPECT_EQ(field.editor()->isEnabled(), !c.disabled);
    }
}

class Checkbox : public qvtest::UiTest {};

TEST_F(Checkbox, ARefusedChangeNeverShowsAStateThatIsNotInForce) {
    bool ownerValue = false;
    bool refuse = true;
    QList<bool> asked;
    // Declared before it is built, because the callback uses `box` through a reference. The
    // callback runs on a click, by which time the pointer is set.
    QVCheckbox* box = nullptr;
    box = new QVCheckbox(
        ownerValue,
        [&](bool wanted) {
            asked << wanted;
            if (refuse)
                return; // "Please firstly disconnect": the owner keeps its value
            // Accepting takes two steps: the owner stores the value, then pushes it back with
            // setValue(). Without the second the box would keep its old look.
            ownerValue = wanted;
            box->setValue(ownerValue);
        },
        true);
    auto w = qvtest::hostWindow(box);
    QTest::mouseClick(box, Qt::LeftButton);
    // The callback receives the opposite of the current value, so a click on an unchecked box asks
    // for true.
    EXPECT_EQ(asked, QList<bool>({true}));
    EXPECT_FALSE(box->isChecked());
    box->setValue(ownerValue); // the owner's refresh with the unchanged value
    EXPECT_FALSE(box->isChecked());
    // An unchecked box is see-through in the middle: its pixel is compared with the window's
    // background far from the box, so the window must reach past (590, 390).
    EXPECT_NEAR_COLOR(qvtest::pixel(box, QPoint(20, 20)), qvtest::pixel(w.get(), QPoint(590, 390)),
                      6);

    refuse = false;
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_NEAR_COLOR(qvtest::pixel(box, QPoint(13, 13)), QColor(kToggleOn), 30);
    box->setValue(false); // the owner's value changed elsewhere
    EXPECT_FALSE(box->isChecked());
}

TEST_F(Checkbox, NotEnabledIgnoresTaps) {
    int calls = 0;
    auto* box = new QVCheckbox(
        true, [&](bool) { ++calls; }, false);
    auto w = qvtest::hostWindow(box);
    QTest::mouseClick(box, Qt::LeftButton);
    // The keyboard must be refused like the mouse; the same count covers both.
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(box->isChecked());
    // Enabling leaves the value alone and lets the next click ask again.
    box->setCheckboxEnabled(true);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
}
