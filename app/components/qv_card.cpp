/*
 * Holds one child inside a painted frame. The constructor settles the size policy, then passes the
 * child to setChild, which also serves later swaps.
 */
#include "app/components/qv_card.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/components/theme.h"

QVCard::QVCard(QWidget* child, qreal width, std::optional<qreal> height, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // The border is 2 px wide; the content sits inside it.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (qv::isFill(width))
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
    else
        setFixedWidth(qRound(width));
    if (height) {
        policy.setVerticalPolicy(QSizePolicy::Fixed);
        setFixedHeight(qRound(*height));
    }
    setSizePolicy(policy);
    setChild(child);
}

void QVCard::setChild(QWidget* child) {
    // Passing the current child again must stop here: the delete below would destroy the very
    // widget about to be added.
    if (child_ == child)
        return;
    delete child_;
    child_ = child;
    if (child_)
        layout()->addWidget(child_);
}

void QVCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(qv::theme::kCardBorder), 2);
    // The 2 px stroke is centred on its path, so an inset of 1 puts it on pixels 0 to 2, matching
    // the layout margins.
    p.setPen(pen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}
