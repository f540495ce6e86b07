#include "app/components/tap_label.h"

#include <QMouseEvent>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/keyboard_tap.h"
#include "runtime/async.h"

namespace qv {

TapLabel::TapLabel(QString where, std::function<void()> onTap, QWidget* parent,
                   focus::Surface surface)
    : QLabel(parent), where_(std::move(where)), onTap_(std::move(onTap)) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::Link;
    a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { tap(); }}};
    // Around the words, which fill the label.
    focus::ringOutside(
        this, [this] { return QRectF(rect()).adjusted(-4, -2, 4, 2); }, 4, surface);
    // What a click does, Enter or Space does from Tab.
    qv::tapByKeyboard(this, [this] { tap(); });
}

void TapLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        tap();
}

void TapLabel::tap() {
    if (onTap_)
        guard(where_, onTap_);
}

} // namespace qv
