/*
 * Adds keyboard behaviour to existing widgets through event filters, so the widgets need no
 * subclass. Each public function creates a helper object owned by a widget, and the helper goes
 * away with its owner. The tap and arrow filters consume the key presses they handle and let the
 * others through; as they take different keys, one widget can carry both.
 */
#include "app/components/keyboard_tap.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "runtime/async.h"

namespace {

class KeyTap : public QObject {
public:
    KeyTap(QWidget* widget, std::function<void()> onTap)
        : QObject(widget), widget_(widget), onTap_(std::move(onTap)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool press = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Space;
            // Keys of the number pad carry KeypadModifier, so it is masked out and the pad's Enter
            // counts as a press. With Ctrl, Shift or another modifier the key goes on to the
            // widget.
            const Qt::KeyboardModifiers others =
                key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
            if (!press || others != Qt::KeyboardModifiers())
                return false;
            key->accept();
            // A held key taps once: its repeats are consumed below without running the action
            // again.
            if (!key->isAutoRepeat() && widget_->isEnabled() && onTap_) {
                // The action may delete the widget, and this filter with its onTap_ too. The local
                // copy keeps the callable alive until it returns, and no member is touched
                // afterwards.
                auto action = onTap_;
                qv::guard(QStringLiteral("keyboard tap"), action);
            }
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            widget_->update();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* widget_;
    std::function<void()> onTap_;
};

class Arrows : public QObject {
public:
    Arrows(QObject* parent, const QList<QWidget*>& items, bool wrap)
        : QObject(parent), wrap_(wrap) {
        for (QWidget* item : items) {
            items_.append(item);
            item->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers others =
            key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
        if ((key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) ||
            others != Qt::KeyboardModifiers())
            return false;
        const int from = indexOf(watched);
        if (from < 0)
            return false;
        const bool down = key->key() == Qt::Key_Down;
        // With no other shown and enabled item in that direction the focus stays put, yet the key
        // is still consumed, so it does not reach the widgets around the list.
        if (QWidget* to = next(from, down)) {
            // The Tab reasons make the focus ring show whatever input came last.
            to->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            showInScrollArea(to);
        }
        key->accept();
        return true;
    }

private:
    int indexOf(QObject* item) const {
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return i;
        return -1;
    }

    QWidget* next(int from, bool down) const {
        const int n = int(items_.size());
        // Stops short of n steps, so the search ends before it comes back to the starting item,
        // even when all the others are hidden or disabled.
        for (int step = 1; step < n; ++step) {
            int i = from + (down ? step : -step);
            if (i < 0 || i >= n) {
                if (!wrap_)
                    return nullptr;
                // With three items, Down from index 2 gives 3 and wraps to 0; Up from index 0
                // gives -1 and wraps to 2.
                i = (i + n) % n;
            }
            QWidget* item = items_[i];
            if (item && item->isVisible() && item->isEnabled())
                return item;
        }
        return nullptr;
    }

    static void showInScrollArea(QWidget* item) {
        for (QWidget* w = item->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(item, 0, 0);
                return;
            }
    }

    // Guarded pointers: an item deleted later reads as null and is skipped, while the others keep
    // their indexes.
    QList<QPointer<QWidget>> items_;
    bool wrap_;
};

class ToolTipName : public QObject {
public:
    explicit ToolTipName(QWidget* widget) : QObject(widget), widget_(widget) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::ToolTipChange)
            widget_->setAccessibleName(widget_->toolTip());
        return false;
    }

private:
    QWidget* widget_;
};

} // namespace

namespace qv {

void tapByKeyboard(QWidget* widget, std::function<void()> onTap) {
    // Tab only: a click keeps the keyboard where it was, as before.
    widget->setFocusPolicy(Qt::TabFocus);
    widget->installEventFilter(new KeyTap(widget, std::move(onTap)));
}

QObject* moveByArrows(const QList<QWidget*>& items, bool wrap) {
    if (items.isEmpty())
        return nullptr;
    // The items must not be null. The helper belongs to the first item's parent, so it outlives
    // single items that are removed; a first item without a parent owns it itself.
    QWidget* first = items.first();
    return new Arrows(first->parentWidget() ? static_cast<QObject*>(first->parentWidget()) : first,
                      items, wrap);
}

void nameFromToolTip(QWidget* widget) {
    widget->setAccessibleName(widget->toolTip());
    widget->installEventFilter(new ToolTipName(widget));
}

} // namespace qv
