/*
 * Wraps a widget as a list row and leads the mouse, the keyboard and the accessibility press into
 * one tap(). Entering and leaving set the target of tint_, whose steps call update(), and
 * paintEvent reads the level of that moment. The child lets mouse events through, so the row
 * itself sees the press and the release.
 */
#include "app/screens/common/hover_container.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/theme.h"
#include "runtime/async.h"

HoverContainer::HoverContainer(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), child_(child), onTap_(std::move(onTap)),
      tint_(TINT_TRANSITION, [this] { update(); }) {
    // First: naming the row below already asks the bus about it.
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::ListItem;
    // Asked afresh at each query, so the row keeps no copy of the choice that could go stale.
    // Without selected_ the row is not even reported as selectable.
    a11y.state = [this](QAccessible::State& s) {
        if (!selected_)
            return;
        s.selectable = true;
        s.selected = selected_();
    };
    a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { tap(); }}};
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);
    // The content shows the tint through and leaves the taps to the row.
    child_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QStringList texts;
    for (const QLabel* label : child_->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    // findChildren looks only below child_, so a child that is itself a label has to be added
    // here, in front of the texts inside it.
    if (const auto* label = qobject_cast<const QLabel*>(child_))
        texts.prepend(label->text());
    setAccessibleName(texts.join(QLatin1Char(' ')));
    qv::tapByKeyboard(this, [this] { tap(); });
    qv::focus::follow(this);
}

void HoverContainer::setSelectedWhen(std::function<bool()> selected) {
    selected_ = std::move(selected);
}

void HoverContainer::tap() {
    // A copy: the tap may close the list and delete the row.
    if (auto fn = onTap_)
        qv::guard(QStringLiteral("list row tap"), fn);
}

void HoverContainer::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    tint_.setTarget(hovered);
}

void HoverContainer::enterEvent(QEnterEvent* e) {
    setHovered(true);
    QWidget::enterEvent(e);
}

void HoverContainer::leaveEvent(QEvent* e) {
    setHovered(false);
    QWidget::leaveEvent(e);
}

void HoverContainer::mousePressEvent(QMouseEvent* e) {
    // Pressing another button while the left one is held clears this, and the left one's release
    // is then no tap.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void HoverContainer::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that got the press, even when the pointer has left it;
    // the check of rect() lets the user cancel by dragging off the row.
    const bool tapped =
        pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    // Last, after pressed_ is reset, because the row may no longer exist when tap() returns.
    if (tapped)
        tap();
}

void HoverContainer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The keyboard's focus shows the whole tint at once, and the ring.
    const double level = qv::focus::fromKeyboard(this) ? 1.0 : tint_.level();
    if (level > 0) {
        QColor tint = QColor::fromRgba(qv::theme::kHoverTint);
        // The level scales the theme colour's own alpha: an alpha of 0.1 at level 0.5 is painted
        // as 0.05.
        tint.setAlphaF(float(tint.alphaF() * level));
        p.fillRect(rect(), tint);
    }
    qv::focus::paintRing(p, this, QRectF(rect()).adjusted(2, 2, -2, -2), 6);
}
