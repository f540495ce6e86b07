/*
 * Shows a short message with an optional action along the bottom edge of its parent window, and
 * takes it away when the timer ends, the action is clicked or the next notice arrives. showNotice
 * fills the bar, places it and starts the timer, while each way of ending a notice goes through
 * hideNotice, which resets the timer and showing_ together. The label and button do not exist
 * until build has run on the first notice, so code that touches them must come after it or test
 * showing_.
 */
#include "app/components/qv_notice_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/components/accessibility/announcement.h"
#include "app/components/accessibility/kit_accessible.h"
#include "app/components/focus_ring.h"
#include "app/components/widget_util.h"
#include "runtime/async.h"

using namespace qv::theme;

QVNoticeBar::QVNoticeBar(QWidget* window) : QWidget(window) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::AlertMessage;
    a11y.name = [this] { return message(); };
    setObjectName(QStringLiteral("QVNoticeBar"));
    window->installEventFilter(this);
    hide();
}

void QVNoticeBar::build() {
    // On the first notice, not with the window: polishing the styled button of a bar that is
    // not shown would cost the window's first frame.
    if (text_)
        return;
    text_ = new QLabel(this);
    // A text button on the bar's dark ground.
    action_ = new qv::focus::Ringed<QPushButton>(6, qv::focus::Surface::dark, this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 8, 6);
    layout->setSpacing(8);
    text_->setObjectName(QStringLiteral("QVNoticeBar.message"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(manrope(14, 400));
    qv::setTextColor(text_, Qt::white);
    text_->setMinimumHeight(36);
    action_->setObjectName(QStringLiteral("QVNoticeBar.action"));
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    action_->setFont(manrope(14, 600));
    // The mask drops the alpha byte and the zero padding keeps six digits, so a colour of
    // 0xFF00AB12 would become #00ab12.
    action_->setStyleSheet(QStringLiteral("QPushButton { color: #%1; background: transparent; "
                                          "border: none; padding: 8px 12px; }")
                               .arg(kNoticeAction & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    layout->addWidget(text_, 1);
    layout->addWidget(action_, 0, Qt::AlignVCenter);
    connect(action_, &QPushButton::clicked, this, [this] {
        // The copy keeps the callback alive if it shows another notice, which overwrites notice_.
        // Hiding before the call matters for the same case: done afterwards, it would take down
        // the new notice.
        auto fn = notice_.onAction;
        hideNotice();
        if (fn)
            qv::guard(QStringLiteral("QVNoticeBar.action"), fn);
    });
}

QVNoticeBar* QVNoticeBar::of(QWidget* w) {
    return qv::windowChild<QVNoticeBar>(w);
}

void QVNoticeBar::showNotice(QVNotice notice) {
    // The bar shown now goes at once; the new one takes its place.
    hideNotice();
    build();
    notice_ = std::move(notice);
    text_->setText(notice_.message);
    action_->setText(notice_.actionLabel);
    action_->setVisible(!notice_.actionLabel.isEmpty());
    // Set before the alert is raised, because message(), which supplies the accessible name,
    // answers empty while this is false.
    showing_ = true;
    place();
    show();
    raise();
    timer_.start(notice_.duration, [this] { hideNotice(); });
    qv::a11y::raiseEvent(this, QAccessible::Alert);
    qv::a11y::announce(this, notice_.message);
}

void QVNoticeBar::setTexts(const QString& message, const QString& actionLabel) {
    // This test also protects the label and button, which are null until the first notice.
    if (!showing_)
        return;
    notice_.message = message;
    notice_.actionLabel = actionLabel;
    text_->setText(message);
    action_->setText(actionLabel);
    action_->setVisible(!actionLabel.isEmpty());
    // The new words may wrap to another number of lines, so the height is worked out again.
    place();
}

void QVNoticeBar::hideNotice() {
    // Also runs with nothing showing, at the start of showNotice. notice_ keeps its old content;
    // message() and actionLabel() hide it through showing_.
    timer_.stop();
    showing_ = false;
    hide();
}

QString QVNoticeBar::message() const {
    return showing_ ? notice_.message : QString();
}
QString QVNoticeBar::actionLabel() const {
    return showing_ ? notice_.actionLabel : QString();
}
QColor QVNoticeBar::background() const {
    return notice_.background.value_or(QColor(kNoticeBackground));
}

void QVNoticeBar::place() {
    QWidget* window = parentWidget();
    if (!window)
        return;
    const int margin = notice_.floating ? kFloatingMargin : 0;
    const int maxW = window->width() - 2 * margin;
    const int w = notice_.floating ? qMin(maxW, 600) : window->width();
    // The label wraps, so the height depends on the width; a layout that gives no such height
    // falls back to its size hint. For a floating notice in a 1000 by 700 window, w is 600 and, at
    // the least height of 48, the bar lies at x 200, y 636.
    const int h = qMax(48, layout()->heightForWidth(w) > 0 ? layout()->heightForWidth(w)
                                                           : layout()->sizeHint().height());
    setGeometry((window->width() - w) / 2, window->height() - margin - h, w, h);
}

bool QVNoticeBar::eventFilter(QObject* watched, QEvent* event) {
    // A resize while the bar is hidden needs no work, since showNotice places it afresh.
    if (watched == parentWidget() && event->type() == QEvent::Resize && showing_)
        place();
    return QWidget::eventFilter(watched, event);
}

void QVNoticeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    const qreal r = notice_.floating ? 4 : 0;
    p.drawRoundedRect(QRectF(rect()), r, r);
}
