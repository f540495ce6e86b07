/*
 * Draws tabs with icons in equal shares of the bar's width and reports a tab chosen by the user to
 * the owner's callback. Each change arrives through currentChanged; setCurrentIndex sets quiet_
 * around its own change, so a choice made by code through it is not reported. shown_ holds the
 * last accepted index, to which a disabled bar returns.
 */
#include "app/components/qv_tab_bar.h"

#include <utility>

#include <QPainter>
#include <QWheelEvent>

#include "app/components/focus_ring.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "runtime/async.h"

QVTabBar::QVTabBar(QList<QVTab> tabs, std::function<void(int)> onSelected, QWidget* parent)
    : QTabBar(parent), onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("QVTabBar"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFont(qv::theme::manrope(kFontPx, 600));
    setFocusPolicy(Qt::TabFocus); // a click chooses a tab, it does not focus the bar
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideNone);
    qv::focus::follow(this);
    // Added before the signal is connected, because the first tab becomes current at once and
    // would otherwise be reported as a choice. icons_ runs parallel to the tabs, index for index.
    for (const QVTab& tab : tabs) {
        icons_.append(tab.icon);
        addTab(tab.label);
    }
    shown_ = currentIndex();
    connect(this, &QTabBar::currentChanged, this, [this](int index) {
        if (quiet_ || index < 0)
            return;
        // A disabled bar refuses the bus's choice as it refuses a click.
        if (!isEnabled()) {
            // This is the quiet version below, so the change back ends at the first test and does
            // not come round again.
            setCurrentIndex(shown_);
            return;
        }
        shown_ = index;
        if (onSelected_)
            qv::guard(QStringLiteral("QVTabBar.onSelected"), [&] { onSelected_(index); });
    });
}

void QVTabBar::setLabels(const QStringList& labels) {
    // Stops at the shorter of the two lists; tabs without a new label keep their old one.
    for (int i = 0; i < count() && i < labels.size(); ++i)
        setTabText(i, labels[i]);
}

void QVTabBar::setCurrentIndex(int index) {
    if (index < 0 || index >= count())
        return;
    // The former value is put back rather than false, so a nested call does not end the silence of
    // the outer one.
    const bool outer = std::exchange(quiet_, true);
    QTabBar::setCurrentIndex(index);
    shown_ = index;
    quiet_ = outer;
}

QSize QVTabBar::tabSizeHint(int index) const {
    // Every tab an even share of the bar, so that the tabs fill it exactly.
    const int n = count();
    if (n == 0 || index < 0 || index >= n)
        return QSize(0, kHeight);
    const int w = width();
    // Taking the difference of two rounded edges spreads the remainder: 100 px over three tabs
    // gives 33, 33 and 34, where a plain division would leave one pixel uncovered.
    return QSize(w * (index + 1) / n - w * index / n, kHeight);
}

QSize QVTabBar::minimumTabSizeHint(int index) const {
    return tabSizeHint(index);
}

QSize QVTabBar::sizeHint() const {
    const QFontMetrics fm(font());
    int w = 0;
    for (int i = 0; i < count(); ++i)
        w += kIconSize + kGap + fm.horizontalAdvance(tabText(i)) + 32;
    return QSize(w, kHeight);
}

QSize QVTabBar::minimumSizeHint() const {
    // Passes over QTabBar's minimum, which builds on the tab sizes and so, here, on the present
    // width; it could keep the bar from shrinking. Labels that no longer fit are elided when
    // painted.
    return QWidget::minimumSizeHint();
}

void QVTabBar::wheelEvent(QWheelEvent* e) {
    // Ignored so that turning the wheel over the bar does not switch tabs and the event can go on
    // to the parent.
    e->ignore();
}

void QVTabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF fm(font());
    const QColor color(Qt::white);
    for (int i = 0; i < count(); ++i) {
        const QRect box = tabRect(i);
        const bool current = i == currentIndex();
        QColor c = color;
        if (!current)
            c.setAlphaF(kUnselectedOpacity);
        // The limit at zero covers a tab narrower than its icon and gaps, where the room for text
        // would be negative.
        const QString text = fm.elidedText(tabText(i), Qt::ElideRight,
                                           qMax(0.0, box.width() - kIconSize - kGap - 8.0));
        const qreal content = kIconSize + kGap + fm.horizontalAdvance(text);
        const qreal x = box.left() + (box.width() - content) / 2;
        const qreal cy = box.center().y() + 0.5;
        qv::paintIcon(p, QRectF(x, cy - kIconSize / 2.0, kIconSize, kIconSize), icons_.value(i), c);
        p.setPen(c);
        p.drawText(QRectF(x + kIconSize + kGap, box.top(), box.width(), box.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
        if (!current)
            continue;
        // QRect::bottom() is the last row inside the box, so starting one row higher makes the
        // line fill the final two.
        p.fillRect(QRectF(box.left(), box.bottom() - 1, box.width(), 2), color);
        qv::focus::paintRing(p, this, QRectF(x - 6, box.top() + 5, content + 12, box.height() - 11),
                             4, qv::focus::Surface::dark);
    }
}
