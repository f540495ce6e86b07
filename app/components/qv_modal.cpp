#include "app/components/qv_modal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "runtime/async.h"

using namespace qv::theme;

// --- QVModal ------------------------------------------------------------------------------------

QVModal::QVModal(const QString& title, QWidget* child, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), child_(child) {
    qv::a11y::Traits& a11y = qv::a11y::traits(this);
    a11y.role = QAccessible::Dialog;
    a11y.name = [this] { return title_->text(); };
    setObjectName(QStringLiteral("QVModal"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    title_->setObjectName(QStringLiteral("QVModal.title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    title_->setFont(manrope(20, 700));
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    qv::setTextColor(title_, QColor(kNavy));
    // The padding lives in a layout of its own: a word-wrapped label's height for a width leaves
    // out its contents margins, which put the title against the top edge. A hidden title takes
    // its padding with it.
    titleBox_ = new QWidget(this);
    auto* titleBox = new QVBoxLayout(titleBox_);
    titleBox->setContentsMargins(kTitlePadding, kTitlePadding, kTitlePadding, kTitlePadding);
    titleBox->addWidget(title_);
    layout->addWidget(titleBox_);
    if (child_)
        layout->addWidget(child_, 1);
    setTitle(title);
}

void QVModal::setTitle(const QString& title) {
    title_->setText(title);
    qv::setShown(title_, !title.isEmpty());
    qv::setShown(titleBox_, !title.isEmpty());
}

void QVModal::setFillsWindow(bool fills) {
    fillsWindow_ = fills;
    // The host places its dialogs again when they ask for a new layout.
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    update();
}

void QVModal::setActions(const QList<QWidget*>& actions) {
    if (!actions_) {
        actions_ = new QWidget(this);
        actions_->setObjectName(QStringLiteral("QVModal.actions"));
        auto* row = new QHBoxLayout(actions_);
        row->setContentsMargins(kTitlePadding, kActionSpacing, kTitlePadding, kTitlePadding);
        row->setSpacing(kActionSpacing);
        row->addStretch(1);
        layout()->addWidget(actions_);
    }
    auto* row = static_cast<QHBoxLayout*>(actions_->layout());
    // Everything after the stretch is an earlier set of actions.
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (QWidget* action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
}
QString QVModal::title() const {
    return title_->text();
}

QSize QVModal::sizeHint() const {
    QSize s = layout()->sizeHint();
    return QSize(qMax(s.width(), kModalMinWidth), s.height());
}

void QVModal::closeModal() {
    if (auto* host =
            qobject_cast<QVModalHost*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        host->close(this);
}

void QVModal::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal radius = fillsWindow_ ? 0 : kModalRadius;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

// --- one dialog over its barrier
// ------------------------------------------------------------------

class QVModalHost::Layer : public QWidget {
public:
    Layer(QVModalHost* host, QVModal* modal, std::function<void()> onClosed)
        : QWidget(host), host_(host), modal_(modal), onClosed_(std::move(onClosed)),
          returnTo_(QApplication::focusWidget()) {
        // The barrier is no control: a click on it closes the dialog, and the keyboard stays in
        // the dialog (see focusDialog), whose Escape comes up to here.
        setObjectName(QStringLiteral("QVModalHost.barrier"));
        modal_->setParent(this);
        modal_->installEventFilter(this);
        modal_->show();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A dialog whose content changed size is placed again.
        if (watched == modal_ && event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::eventFilter(watched, event);
    }
    QVModal* modal() const { return modal_; }
    // The keyboard goes to the dialog's first control, or to the dialog itself when it has none,
    // so that a screen reader names the dialog and Escape reaches the barrier.
    void focusDialog() {
        if (!modal_) {
            holdKeyboard();
            return;
        }
        QWidget* first = modal_->nextInFocusChain();
        if (first && modal_->isAncestorOf(first) && first->focusPolicy() != Qt::NoFocus)
            first->setFocus(Qt::OtherFocusReason);
        else
            holdKeyboard();
    }
    // The dialog itself has the keyboard: Tab goes on to its first control.
    void holdKeyboard() {
        if (modal_)
            modal_->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    // What had the keyboard focus when the dialog opened, while it can take it back.
    QWidget* returnTo() const {
        QWidget* w = returnTo_;
        return w && w->isVisible() && w->isEnabled() && w->window() == window() ? w : nullptr;
    }
    void place() {
        setGeometry(host_->rect());
        if (modal_)
            modal_->setGeometry(host_->placement(modal_));
    }
    void finish() {
        auto fn = std::move(onClosed_);
        onClosed_ = nullptr;
        if (modal_)
            emit modal_->closed();
        if (fn)
            qv::guard(QStringLiteral("QVModal.onClosed"), fn);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(kBarrier));
    }
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        pressedOutside_ = !(modal_ && modal_->geometry().contains(e->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        const bool outside = !(modal_ && modal_->geometry().contains(e->position().toPoint()));
        if (pressedOutside_ && outside && dismissable())
            host_->removeLayer(this);
        pressedOutside_ = false;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            if (dismissable())
                host_->removeLayer(this);
            return;
        }
        QWidget::keyPressEvent(e);
    }
    // Tab goes round the top dialog's own controls: nothing under a barrier can be reached.
    bool focusNextPrevChild(bool next) override {
        Layer* top = host_->layers_.isEmpty() ? this : host_->layers_.last();
        if (top != this)
            return top->focusNextPrevChild(next);
        QWidget* from = QApplication::focusWidget();
        if (!from || !isAncestorOf(from))
            from = this;
        QWidget* w = from;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (w != this && isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (w && w != from);
        return true;
    }

private:
    bool dismissable() const { return !modal_ || modal_->isDismissable(); }

    QVModalHost* host_;
    QPointer<QVModal> modal_;
    std::function<void()> onClosed_;
    QPointer<QWidget> returnTo_;
    bool pressedOutside_ = false;
};

// --- QVModalHost --------------------------------------------------------------------------------

QVModalHost::QVModalHost(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("QVModalHost"));
    window->installEventFilter(this);
    setGeometry(window->rect());
    hide();
}

QVModalHost* QVModalHost::of(QWidget* w) {
    return qv::windowChild<QVModalHost>(w);
}

QVModal* QVModalHost::open(QVModal* modal, std::function<void()> onClosed) {
    auto* layer = new Layer(this, modal, std::move(onClosed));
    layers_.append(layer);
    setGeometry(parentWidget()->rect());
    show();
    raise();
    layer->place();
    layer->show();
    layer->raise();
    qv::a11y::raiseEvent(modal, QAccessible::DialogStart);
    layer->focusDialog();
    return modal;
}

QVModal* QVModalHost::top() const {
    return layers_.isEmpty() ? nullptr : layers_.last()->modal();
}

QRect QVModalHost::placement(const QVModal* modal) const {
    const QSize avail = size();
    if (modal->fillsWindow())
        return QRect(QPoint(0, 0), avail);
    const int maxW = qMax(kModalMinWidth, avail.width() - 2 * kDialogInsetHorizontal);
    const int maxH = qMin(int(avail.height() * kModalMaxHeightFactor),
                          avail.height() - 2 * kDialogInsetVertical);
    const QSize hint = modal->sizeHint();
    const int w = qBound(kModalMinWidth, hint.width(), maxW);
    int h = modal->hasHeightForWidth() ? modal->heightForWidth(w) : hint.height();
    if (h <= 0)
        h = hint.height();
    h = qMin(h, qMax(0, maxH));
    return QRect((avail.width() - w) / 2, (avail.height() - h) / 2, w, h);
}

void QVModalHost::close(QVModal* modal) {
    for (Layer* layer : layers_)
        if (layer->modal() == modal) {
            removeLayer(layer);
            return;
        }
}

void QVModalHost::closeTop() {
    if (!layers_.isEmpty())
        removeLayer(layers_.last());
}

void QVModalHost::closeAll() {
    while (!layers_.isEmpty())
        removeLayer(layers_.last());
}

void QVModalHost::removeLayer(Layer* layer) {
    if (!layers_.removeOne(layer))
        return;
    if (layer->modal())
        qv::a11y::raiseEvent(layer->modal(), QAccessible::DialogEnd);
    layer->hide();
    if (layers_.isEmpty())
        hide();
    // The keyboard goes back to where it was when the dialog opened, unless that lies under a
    // dialog still open.
    QWidget* back = layer->returnTo();
    if (back && !layers_.isEmpty() && !layers_.last()->isAncestorOf(back))
        back = nullptr;
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    else if (!layers_.isEmpty())
        layers_.last()->holdKeyboard();
    layer->finish();
    layer->deleteLater();
}

void QVModalHost::relayout() {
    setGeometry(parentWidget()->rect());
    for (Layer* layer : layers_)
        layer->place();
}

bool QVModalHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}
