#include "app/components/qv_collapsible.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "app/components/theme.h"
#include "app/components/widget_util.h"

QVCollapsible::QVCollapsible(QWidget* body, std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent), header_(new QWidget(this)), title_(new QLabel(header_)),
      hint_(new QLabel(header_)), body_(body),
      animation_(new QPropertyAnimation(body, "maximumHeight", this)),
      onToggle_(std::move(onToggle)) {
    header_->setCursor(Qt::PointingHandCursor);
    header_->installEventFilter(this);
    title_->setFont(qv::theme::manrope(13, 700));
    hint_->setFont(qv::theme::manrope(12));
    for (QLabel* l : {title_, hint_}) {
        l->setTextFormat(Qt::PlainText);
        qv::setTextColor(l, QColor(qv::theme::kNavy));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 8, 0, 8);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(title_);
    headerColumn->addWidget(hint_);

    body_->setParent(this);
    body_->setMaximumHeight(0);
    body_->hide();
    animation_->setDuration(ANIMATION_MS);
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        if (open_)
            body_->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            body_->hide();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
}

void QVCollapsible::setOpen(bool open) {
    if (open_ == open)
        return;
    open_ = open;
    qv::setShown(hint_, !open_);
    animation_->stop();
    body_->show();
    animation_->setStartValue(body_->height());
    animation_->setEndValue(open_ ? body_->sizeHint().height() : 0);
    animation_->start();
}

void QVCollapsible::setTexts(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    qv::setShown(hint_, !open_);
}

bool QVCollapsible::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && onToggle_)
            onToggle_(!open_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
