#include "app/components/qv_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/theme.h"
#include "runtime/async.h"

using namespace qv::theme;

namespace {
constexpr int kHitHeight = 40;
constexpr int kKnobInset = 3;
} // namespace

QVSwitch::QVSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), onChanged_(std::move(onChanged)) {
    // A check box on the bus: Qt has no switch role.
    qv::a11y::describeToggle(
        this, [this] { return value_; }, [this] { return enabled_; }, [this] { tap(); });
    setObjectName(QStringLiteral("QVSwitch"));
    setFixedSize(sizeHint());
    setSwitchEnabled(true);
}

QSize QVSwitch::sizeHint() const {
    return QSize(kTrackWidth + 8, kHitHeight);
}

void QVSwitch::setValue(bool value) {
    if (value_ == value)
        return;
    value_ = value;
    qv::a11y::raiseStateChange(this, qv::a11y::Flag::checked);
    update();
}

void QVSwitch::setSwitchEnabled(bool enabled) {
    if (enabled_ != enabled)
        qv::a11y::raiseStateChange(this, qv::a11y::Flag::disabled);
    enabled_ = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void QVSwitch::tap() {
    if (!enabled_ || !onChanged_)
        return;
    auto action = onChanged_;
    const bool wanted = !value_;
    qv::guard(QStringLiteral("QVSwitch.onChanged"), [&] { action(wanted); });
}

void QVSwitch::mousePressEvent(QMouseEvent* e) {
    e->accept();
    pressed_ = enabled_ && e->button() == Qt::LeftButton;
}

void QVSwitch::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (std::exchange(pressed_, false) && rect().contains(e->position().toPoint()))
        tap();
}

void QVSwitch::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        tap();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void QVSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled_)
        p.setOpacity(kDisabledOpacity);
    const QRectF track((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    const qreal radius = kTrackHeight / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(value_ ? kCyan : kStatusInactive));
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = kTrackHeight - 2 * kKnobInset;
    const qreal x = value_ ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(kLinkBlue), 1.5));
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    }
}
