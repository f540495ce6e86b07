/*
 * Paints one icon glyph centred in a fixed square and runs a callback when it is pressed. The
 * accessibility action and the keyboard helper are both handed click(), so they end in the same
 * clicked signal as the mouse, and the callback hangs on that signal alone. The setters and the
 * hover events only store state and ask for a repaint; paintEvent works out the whole look from
 * that state.
 */
#include "app/components/qv_icon_button.h"

#include <QPainter>
#include <QPainterPath>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "runtime/async.h"

QVIconButton::QVIconButton(char16_t glyph, qreal iconSize, QColor color,
                           std::function<void()> onPressed, QWidget* parent, int area)
    : QAbstractButton(parent), glyph_(glyph), iconSize_(iconSize), color_(color), area_(area) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::Button;
    // click() does nothing on a disabled button, so this action needs no check of its own.
    a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { click(); }}};
    setFixedSize(area_, area_);
    setCursor(Qt::PointingHandCursor);
    qv::tapByKeyboard(this, [this] { click(); });
    qv::focus::follow(this);
    // The icon says nothing to assistive tools: the tool tip names the button.
    qv::nameFromToolTip(this);
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            qv::guard(QStringLiteral("QVIconButton.onPressed"), onPressed);
    });
}

void QVIconButton::setGlyph(char16_t glyph) {
    glyph_ = glyph;
    update();
}

void QVIconButton::setColor(const QColor& color) {
    color_ = color;
    update();
}

void QVIconButton::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void QVIconButton::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void QVIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // hovered_ may still be set on a disabled button, hence the test of isEnabled() too.
    if (isEnabled() && (hovered_ || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(qv::stateLayerColor(color_, isDown()));
        p.drawEllipse(QRectF(rect()));
    }
    QColor c = color_;
    if (!isEnabled())
        c.setAlphaF(c.alphaF() * qv::theme::kDisabledOpacity);
    // With an area of 40 and an icon of 24 the box starts at 8, 8.
    const QRectF box((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_);
    qv::paintIcon(p, box, glyph_, c);
    // A light icon sits on a dark surface.
    const bool onDark = qv::theme::luminance(color_) > 0.5;
    QPainterPath ring;
    ring.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    qv::focus::paintRing(p, this, ring,
                         onDark ? qv::focus::Surface::dark : qv::focus::Surface::light);
}
