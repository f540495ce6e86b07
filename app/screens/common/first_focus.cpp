/*
 * Moves the keyboard focus to the control a page has named in a property, or else to the first
 * control in the focus chain that takes Tab. A page that cannot take the focus yet gets a watcher,
 * which filters the application's events and tries again when a widget inside the page is shown.
 * The watcher deletes itself after a success or at the first key or button press.
 */
#include "app/screens/common/first_focus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "app/components/qv_modal.h"

namespace qv {

namespace {

constexpr const char* kProperty = "qvFirstFocus";

bool takesTab(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// The page's own choice goes before one set on a widget inside it. A choice that is deleted,
// hidden or disabled is passed over, and null sends the caller on to the focus chain.
QWidget* named(const QWidget* page) {
    const auto first = page->property(kProperty).value<QPointer<QWidget>>();
    if (first && takesTab(first))
        return first;
    for (const QWidget* child : page->findChildren<QWidget*>()) {
        const auto inner = child->property(kProperty).value<QPointer<QWidget>>();
        if (inner && takesTab(inner))
            return inner;
    }
    return nullptr;
}

// Tries again as the page shows more of itself (its content after its first answer), until it
// has given the focus or the user has pressed a key or a button.
class FirstFocusWatch : public QObject {
public:
    explicit FirstFocusWatch(QWidget* page) : QObject(page), page_(page) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // Not a plain delete, since the watcher is still running its own filter here.
            deleteLater();
            break;
        case QEvent::Show:
            // Content often appears as many widgets at once; pending_ folds their Show events into
            // one queued try, made after the current event has been handled.
            if (!pending_ && watched->isWidgetType() &&
                page_->isAncestorOf(static_cast<QWidget*>(watched))) {
                pending_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        pending_ = false;
                        if (giveFirstFocus(page_))
                            deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* page_;
    bool pending_ = false;
};

} // namespace

void giveFirstFocusWhenReady(QWidget* page) {
    if (page && !giveFirstFocus(page))
        new FirstFocusWatch(page);
}

void setFirstFocus(QWidget* page, QWidget* first) {
    page->setProperty(kProperty, QVariant::fromValue(QPointer<QWidget>(first)));
}

bool giveFirstFocus(QWidget* page) {
    if (!page || !page->isVisible())
        return false;
    if (const QVModalHost* host = QVModalHost::of(page); host && host->count() > 0)
        return false;
    // Counts as done without moving anything, so a watcher ends too when the user is already
    // inside the page.
    if (const QWidget* focus = QApplication::focusWidget(); focus && page->isAncestorOf(focus))
        return true;
    return focusFirstControl(page);
}

bool focusFirstControl(QWidget* page) {
    QWidget* first = named(page);
    // The focus chain is a ring through the whole window: the walk skips widgets outside the page
    // and ends when it comes back to it.
    for (QWidget* w = page->nextInFocusChain(); !first && w && w != page; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && takesTab(w))
            first = w;
    if (!first)
        return false;
    first->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace qv
