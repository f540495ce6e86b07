#include "app/components/qv_checkbox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/theme.h"
#include "runtime/async.h"

using namespace qv::theme;

QVCheckbox::QVCheckbox(bool value, std::function<void(bool)> onChanged, bool enabled,
                       QWidget* parent)
    : QWidget(parent), value_(value), enabled_(enabled), onChanged_(std::move(onChanged)) {
    qv::a11y::describeToggle(
        this, [this] { return value_; }, [this] { return enabled_; }, [this] { tap(); });
    setObjectName(QStringLiteral("QVCheckbox"));
    setFixedSize(kCheckboxHitArea, kCheckboxHitArea);
    setCheckboxEnabled(enabled);
}

QSize QVCheckbox::sizeHint() const {
    return QSize(kCheckboxHitArea, kCheckboxHitArea);
}

void QVCheckbox::setValue(bool value) {
    if (value_ == value)
        return;
    value_ = value;
    qv::a11y::raiseStateChange(this, qv::a11y::Flag::checked);
    update();
}

void QVCheckbox::setCheckboxEnabled(bool enabled) {
    if (enabled_ != enabled)
        qv::a11y::raiseStateChange(this, qv::a11y::Flag::disabled);
    enabled_ = enabled;
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void QVCheckbox::tap() {
    if (!enabled_)
        return;
    const bool wanted = !value_;
    if (onChanged_) {
        auto action = onChanged_;
        qv::guard(QStringLiteral("QVCheckbox.onChanged"), [&] { action(wanted); });
    }
    update();
}

void QVCheckbox::mousePressEvent(QMouseEvent* e) {
    if (!enabled_ || e->button() != Qt::LeftButton) {
        // A disabled box swallows the tap: its row must not react in its place.
        e->accept();
        return;
    }
    pressed_ = true;
    e->accept();
}

void QVCheckbox::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const bool wasPressed = pressed_;
    pressed_ = false;
    if (wasPressed && rect().contains(e->position().toPoint()))
        tap();
}

void QVCheckbox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Space) {
        tap();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void QVCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!enabled_)
        p.setOpacity(kDisabledOpacity);
    const qreal side = kCheckboxBox;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    if (value_) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kCyan));
        p.drawRoundedRect(box, kCheckboxRadius, kCheckboxRadius);
        QPainterPath tick;
        tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
        tick.lineTo(box.left() + side * 0.80, box.top() + side * 0.30);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        const qreal half = kCheckboxBorder / 2.0;
        p.setPen(QPen(QColor(kNavy), kCheckboxBorder));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), kCheckboxRadius, kCheckboxRadius);
    }
}
