// A text that a kit control cuts to fit says its whole self in the tool tip and the accessible
// name; one that fits has no tool tip, and an owner's own tool tip stays.
#include <functional>

#include <QAbstractButton>
#include <QAccessible>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "app/components/qv_button.h"
#include "app/components/qv_elided_label.h"
#include "app/components/qv_topbar.h"
#include "tests/ui/ui_support.h"

namespace {

const QString kLong = QStringLiteral("Total number of active routes on this node");

struct Case {
    const char* what;
    // Makes the control in `window`, `room` pixels wide; answers the widget that shows the text.
    std::function<QWidget*(QWidget* window, int room)> make;
    int cut;  // a width that cuts the text
    int fits; // one that does not
};

QWidget* elided(QWidget* window, int room, int lines) {
    auto* label = new QVElidedLabel(kLong, lines, window);
    label->setGeometry(0, 0, room, 60);
    return label;
}

const Case kCases[] = {
    {"elided label", [](QWidget* w, int room) { return elided(w, room, 1); }, 80, 560},
    {"elided label, two lines", [](QWidget* w, int room) { return elided(w, room, 2); }, 80, 560},
    // A button given a width grows with its label; one that fills a narrow room cuts it.
    {"button",
     [](QWidget* w, int room) -> QWidget* {
         QVButtonParams p;
         p.type = QVButtonType::secondary;
         p.label = kLong;
         p.width = qv::kFill;
         auto* b = new QVButton(p, w);
         b->setGeometry(0, 0, room, 44);
         return b;
     },
     120, 560},
    {"drop-down",
     [](QWidget* w, int room) -> QWidget* {
         QVButtonParams p;
         p.type = QVButtonType::select;
         p.label = kLong;
         p.width = room;
         auto* b = new QVButton(p, w);
         b->move(0, 0);
         return b;
     },
     120, 560},
    {"user button",
     [](QWidget* w, int room) -> QWidget* {
         QVTopbarParams p;
         p.userName = kLong;
         auto* bar = new QVTopbar(p, w);
         bar->userButton()->setFixedWidth(room);
         bar->setGeometry(0, 0, 600, 70);
         return bar->userButton();
     },
     120, 560},
};

// The tool tip that a pause of the mouse over `w` brings.
QString tipOf(QWidget* w) {
    QToolTip::hideText();
    const QPoint at = w->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class CutText : public qvtest::UiTest {};

} // namespace

TEST_F(CutText, ACutTextSaysItsWholeSelf) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        for (const bool cut : {true, false}) {
            SCOPED_TRACE(cut ? "cut" : "whole");
            auto window = qvtest::hostWindow(nullptr, QSize(640, 200));
            QWidget* w = c.make(window.get(), cut ? c.cut : c.fits);
            w->show();
            qvtest::pumpEvents();
            EXPECT_EQ(tipOf(w), cut ? kLong : QString());
            EXPECT_EQ(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), kLong);
            // The owner's tool tip is kept.
            w->setToolTip(QStringLiteral("Own"));
            EXPECT_EQ(tipOf(w), QStringLiteral("Own"));
            QToolTip::hideText();
        }
    }
}
