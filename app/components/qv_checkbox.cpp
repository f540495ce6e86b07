/*
 * Paints a tick box centred in a fixed square hit area. The value, the enabled state and the
 * callback go to the QVToggle base, so painting only reads isChecked and isEnabled and keeps no
 * state here.
 */
#include "app/components/qv_checkbox.h"

#include <QPainter>
#include <QPainterPath>

#include "app/components/focus_ring.h"
#include "app/components/theme.h"

using namespace qv::theme;

QVCheckbox::QVCheckbox(bool value, std::function<void(bool)> onChanged, bool enabled,
                       QWidget* parent)
    : QVToggle(value, std::move(onChanged), enabled, QStringLiteral("QVCheckbox.onChanged"),
               parent) {
    setObjectName(QStringLiteral("QVCheckbox"));
    setFixedSize(kCheckboxHitArea, kCheckboxHitArea);
    qv::focus::follow(this);
}

QSize QVCheckbox::sizeHint() const {
    return QSize(kCheckboxHitArea, kCheckboxHitArea);
}

void QVCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    const qreal side = kCheckboxBox;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kToggleOn));
        p.drawRoundedRect(box, kCheckboxRadius, kCheckboxRadius);
        // The points are fractions of the side, so the tick scales with the box: for a side of 20
        // it runs from (4.4, 10.4) down to (8.4, 14.4), then up to (16, 6).
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
        tick.lineTo(box.left() + side * 0.80, box.top() + side * 0.30);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        // Insetting by half the stroke keeps the outline within the box, so ticked and unticked
        // boxes have the same outer size.
        const qreal half = kCheckboxBorder / 2.0;
        p.setPen(QPen(QColor(kNavy), kCheckboxBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), kCheckboxRadius, kCheckboxRadius);
    }
    // The radius grows by the same 4 px as the rectangle, which keeps the ring's corners
    // concentric with the box's.
    qv::focus::paintRing(p, this, box.adjusted(-4, -4, 4, 4), kCheckboxRadius + 4);
}
