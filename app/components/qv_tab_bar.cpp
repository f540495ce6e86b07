#include "app/components/qv_tab_bar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "runtime/async.h"

QVTabBar::QVTabBar(QList<QVTab> tabs, std::function<void(int)> onSelected, QWidget* parent)
    : QWidget(parent), tabs_(std::move(tabs)), onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("QVTabBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFont(qv::theme::manrope(kFontPx, 600));
    setFocusPolicy(Qt::TabFocus); // a click chooses a tab, it does not focus the bar
}

void QVTabBar::setLabels(const QStringList& labels) {
    for (int i = 0; i < tabs_.size() && i < labels.size(); ++i)
        tabs_[i].label = labels[i];
    update();
}

void QVTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= tabs_.size() || index == current_)
        return;
    select(index);
}

void QVTabBar::select(int index) {
    qv::a11y::raiseStateChange(this, qv::a11y::Flag::selected, current_);
    current_ = index;
    qv::a11y::raiseStateChange(this, qv::a11y::Flag::selected, current_);
    update();
}

QRect QVTabBar::tabRect(int index) const {
    if (tabs_.isEmpty() || index < 0 || index >= tabs_.size())
        return {};
    const int n = int(tabs_.size());
    const int left = width() * index / n;
    const int right = width() * (index + 1) / n;
    return QRect(left, 0, right - left, height());
}

int QVTabBar::tabAt(const QPoint& p) const {
    for (int i = 0; i < tabs_.size(); ++i)
        if (tabRect(i).contains(p))
            return i;
    return -1;
}

QSize QVTabBar::sizeHint() const {
    const QFontMetrics fm(font());
    int w = 0;
    for (const QVTab& tab : tabs_)
        w += kIconSize + kGap + fm.horizontalAdvance(tab.label) + 32;
    return QSize(w, kHeight);
}

void QVTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF fm(font());
    for (int i = 0; i < tabs_.size(); ++i) {
        const QRect box = tabRect(i);
        QColor c = color_;
        if (i != current_)
            c.setAlphaF(kUnselectedOpacity);
        const QString text = fm.elidedText(tabs_[i].label, Qt::ElideRight,
                                           qMax(0.0, box.width() - kIconSize - kGap - 8.0));
        const qreal content = kIconSize + kGap + fm.horizontalAdvance(text);
        const qreal x = box.left() + (box.width() - content) / 2;
        const qreal cy = box.center().y() + 0.5;
        qv::paintIcon(p, QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize), tabs_[i].icon, c);
        p.setPen(c);
        p.drawText(QRectF(x + kIconSize + kGap, box.top(), box.width(), box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
        if (i == current_)
            p.fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 2), color_);
        if (i == current_ && hasFocus()) {
            QColor ring = color_;
            ring.setAlphaF(0.6);
            p.setPen(QPen(ring, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(x - 6, box.top() + 5.5, content + 12, box.height() - 12), 4,
                              4);
        }
    }
}

void QVTabBar::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    e->accept();
}

void QVTabBar::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const int at = tabAt(e->position().toPoint());
    const int pressed = std::exchange(pressed_, -1);
    if (at >= 0 && at == pressed)
        choose(at);
}

void QVTabBar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        choose(current_ + (e->key() == Qt::Key_Left ? -1 : 1));
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void QVTabBar::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void QVTabBar::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void QVTabBar::choose(int index) {
    if (index < 0 || index >= tabs_.size() || index == current_)
        return;
    select(index);
    if (onSelected_)
        qv::guard(QStringLiteral("QVTabBar.onSelected"), [&] { onSelected_(index); });
}
