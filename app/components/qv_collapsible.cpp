/*
 * Opens and closes a body under a header by moving the body's maximum height. Mouse, keyboard and
 * accessibility taps meet in tapHeader, which changes nothing itself but asks the owner through
 * onToggle; the panel moves once setOpen is called. setOpen records the starting height and time,
 * and step works out each frame from them until the duration has passed.
 */
#include "app/components/qv_collapsible.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/focus_ring.h"
#include "app/components/keyboard_tap.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

QVCollapsible::QVCollapsible(QWidget* body, std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent), header_(new QWidget(this)), title_(new QLabel(header_)),
      hint_(new QLabel(header_)), body_(body), onToggle_(std::move(onToggle)) {
    qv::a11y::Traits& a11y = qv::a11y::traits(header_);
    a11y.role = QAccessible::Button;
    a11y.name = [this] { return title_->text(); };
    a11y.description = [this] { return open_ ? QString() : hint_->text(); };
    a11y.state = [this](QAccessible::State& s) {
        s.expandable = true;
        s.expanded = open_;
    };
    a11y.actions = {{QAccessibleActionInterface::toggleAction(), [this] { tapHeader(); }}};
    header_->setObjectName(QStringLiteral("QVCollapsible.header"));
    header_->setCursor(Qt::PointingHandCursor);
    // Enter or Space on the header opens or closes it, as a click does.
    qv::tapByKeyboard(header_, [this] { tapHeader(); });
    header_->installEventFilter(this);
    // The texts fill the header's width: the ring goes around it.
    qv::focus::ringOutside(
        header_, [this] { return QRectF(header_->rect()).adjusted(-4, 1, 4, -1); }, 6);
    title_->setFont(qv::theme::manrope(13, 700));
    hint_->setFont(qv::theme::manrope(12));
    for (QLabel* l : {title_, hint_}) {
        l->setTextFormat(Qt::PlainText);
        qv::setTextColor(l, QColor(qv::theme::kNavy));
        // Lets clicks on the texts reach the header, where the event filter waits for the release.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* headerColumn = new QVBoxLayout(header_);
    headerColumn->setContentsMargins(0, 8, 0, 8);
    headerColumn->setSpacing(2);
    headerColumn->addWidget(title_);
    headerColumn->addWidget(hint_);

    body_->setParent(this);
    // Starts closed, in agreement with open_ being false.
    body_->setMaximumHeight(0);
    body_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
}

void QVCollapsible::setOpen(bool open, bool animated) {
    if (open_ == open)
        return;
    open_ = open;
    qv::a11y::raiseStateChange(header_, qv::a11y::Flag::expanded);
    qv::setShown(hint_, !open_);
    // Starts from the current height, so a reversal halfway continues from there without a jump.
    // isVisibleTo ignores whether the panel's own parents are shown.
    fromHeight_ = body_->isVisibleTo(this) ? body_->height() : 0;
    body_->show();
    // Without animation the start is set 200 ms back, so the step below finds the time already
    // over and goes straight to the end state.
    startMs_ = qv::scheduler().monotonicMs() - (animated ? 0 : ANIMATION_MS);
    step();
    // A timer still running from an earlier toggle is kept; its next frames use the new start
    // time, height and direction.
    if (frame_.isActive() || !animated)
        return;
    frame_.startPeriodic(qv::Millis(16), [this] { step(); });
}

void QVCollapsible::step() {
    const std::int64_t elapsed = qv::scheduler().monotonicMs() - startMs_;
    if (elapsed >= ANIMATION_MS) {
        frame_.stop();
        // Once open the limit is lifted, so the body can grow with its content later.
        body_->setMaximumHeight(open_ ? QWIDGETSIZE_MAX : 0);
        if (!open_)
            body_->hide();
        return;
    }
    // The target is read again at each frame, so content that changes while opening is followed.
    const int to = open_ ? body_->sizeHint().height() : 0;
    const double t = double(elapsed) / ANIMATION_MS;
    // At half the time t is 0.5 and eased is 0.75: a body opening from 0 to 200 px is then 150 px
    // high.
    const double eased = t * (2.0 - t); // eases out
    body_->setMaximumHeight(fromHeight_ + int((to - fromHeight_) * eased));
}

void QVCollapsible::setTexts(const QString& title, const QString& hint) {
    title_->setText(title);
    hint_->setText(hint);
    qv::setShown(hint_, !open_);
}

bool QVCollapsible::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            tapHeader();
        // Releases of other buttons are consumed too, though only the left one counts as a tap.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QVCollapsible::tapHeader() {
    // Passes the state wanted, not the current one; open_ stays as it is until the owner answers
    // with setOpen.
    if (onToggle_)
        onToggle_(!open_);
}
