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
    auto* leftBox = new QWidget(this);
    leftBox->setFixedWidth(leftWidth_);
    auto* leftLayout = new QHBoxLayout(leftBox);
    leftLayout->setContentsMargins(0, 0, kBorder, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(left_);
    row->addWidget(leftBox);
    right_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(right_, 1);
}

void Layout2Columns::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRect(leftWidth_ - kBorder, 0, kBorder, height()), QColor(qv::theme::kColumnBorder));
}
