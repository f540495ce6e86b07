#include "app/components/keyboard_tap.h"

#include <QEvent>
#include <QKeyEvent>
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
            const Qt::KeyboardModifiers others =
                key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
            if (!press || others != Qt::KeyboardModifiers())
                return false;
            key->accept();
            if (!key->isAutoRepeat() && widget_->isEnabled() && onTap_) {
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

void nameFromToolTip(QWidget* widget) {
    widget->setAccessibleName(widget->toolTip());
    widget->installEventFilter(new ToolTipName(widget));
}

} // namespace qv
