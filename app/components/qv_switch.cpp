/*
 * Draws a toggle as a sliding knob on a rounded track and leaves the value and its reporting to
 * QVToggle. Enter is turned into a click here, while other keys go on to the base class.
 */
#include "app/components/qv_switch.h"

#include <QKeyEvent>
#include <QPainter>

#include "app/components/focus_ring.h"
#include "app/components/theme.h"

using namespace qv::theme;

namespace {
constexpr int kHitHeight = 40;
constexpr int kKnobInset = 3;
} // namespace

QVSwitch::QVSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QVToggle(value, std::move(onChanged), true, QStringLiteral("QVSwitch.onChanged"), parent) {
    setObjectName(QStringLiteral("QVSwitch"));
    setFixedSize(sizeHint());
    qv::focus::follow(this);
}

QSize QVSwitch::sizeHint() const {
    // The extra 8 px leave 4 on each side of the track, enough for the focus ring, which is drawn
    // 3 px outside it.
    return QSize(kTrackWidth + 8, kHitHeight);
}

void QVSwitch::keyPressEvent(QKeyEvent* e) {
    // Auto-repeat is left out so that holding Enter turns the switch once instead of flipping it
    // back and forth.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !e->isAutoRepeat()) {
        click();
        e->accept();
        return;
    }
    QVToggle::keyPressEvent(e);
}

void QVSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const qreal radius = kTrackHeight / 2.0;
    const bool on = isChecked();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(on ? kToggleOn : kToggleOff));
    p.drawRoundedRect(track, radius, radius);
    // The knob is 20 - 6 = 14 px wide. In the 44 px widget the track runs from 4 to 40, so the
    // knob starts at 7 when off and at 23 when on.
    const qreal knob = kTrackHeight - 2 * kKnobInset;
    const qreal x = on ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
    qv::focus::paintRing(p, this, track.adjusted(-3, -3, 3, 3), radius + 3);
}
