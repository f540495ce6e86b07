/*
 * Puts the two parts in one row, the left one inside a box whose width is either fixed or free.
 * Switching the split changes only that box's limits and margin and the right part's visibility,
 * so both parts keep their state.
 */
#include "app/components/layout_2_columns.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/components/theme.h"

Layout2Columns::Layout2Columns(QWidget* left, QWidget* right, qreal leftWidth, QWidget* parent)
    : QWidget(parent), left_(left), right_(right), leftWidth_(qRound(leftWidth)) {
    setObjectName(QStringLiteral("Layout2Columns"));
    auto* row = new QHBoxLayout(this);
    // The border line lies inside the left column's width, along its right side.
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    leftBox_ = new QWidget(this);
    leftBox_->setFixedWidth(leftWidth_);
    auto* leftLayout = new QHBoxLayout(leftBox_);
    // The margin keeps the left part off the border: at a width of 380 it gets 378, and
    // paintEvent() fills the last 2 pixels.
    leftLayout->setContentsMargins(0, 0, kBorder, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(left_);
    row->addWidget(leftBox_);
    right_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(right_, 1);
}

void Layout2Columns::setSplit(bool split) {
    if (split == split_)
        return;
    split_ = split;
    auto* row = static_cast<QHBoxLayout*>(layout());
    if (split) {
        leftBox_->setFixedWidth(leftWidth_);
        leftBox_->layout()->setContentsMargins(0, 0, kBorder, 0);
        row->setStretchFactor(leftBox_, 0);
    } else {
        // A fixed width sets both the minimum and the maximum, so both must be released before the
        // box can fill the row.
        leftBox_->setMinimumWidth(0);
        leftBox_->setMaximumWidth(QWIDGETSIZE_MAX);
        leftBox_->layout()->setContentsMargins(0, 0, 0, 0);
        row->setStretchFactor(leftBox_, 1);
    }
    right_->setVisible(split);
    update();
}

void Layout2Columns::paintEvent(QPaintEvent*) {
    if (!split_)
        return;
    QPainter p(this);
    p.fillRect(QRect(leftWidth_ - kBorder, 0, kBorder, height()), QColor(qv::theme::kColumnBorder));
}
