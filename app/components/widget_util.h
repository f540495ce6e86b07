#pragma once
// Small helpers shared by the controls.

#include <QLabel>
#include <QWidget>

#include "app/components/theme.h"

namespace qv {

// Shows or hides a child. A widget not yet placed in a parent is never shown as a window of its
// own: it only forgets an earlier hide, so that its future parent's layout shows it.
inline void setShown(QWidget* w, bool shown) {
    if (!shown) {
        w->hide();
    } else if (w->parentWidget()) {
        w->show();
    } else {
        w->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    }
}

// Text that the mouse selects and Ctrl+C or the label's menu copies. A click focuses it, Tab does
// not: a keyboard or screen reader user would stop at a bare label for nothing.
inline void selectableByMouse(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::ClickFocus);
}

// Puts a text colour into a widget's palette.
inline void setTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    pal.setColor(QPalette::ButtonText, c);
    w->setPalette(pal);
}

// How a label breaks its text.
enum class Wrap { words, none };

// Makes a label plain text in a style of the theme: its font, and its colour or else navy. The
// label keeps its alignment unless given one.
inline QLabel* applyTextStyle(QLabel* label, const theme::TextStyle& style, Wrap wrap = Wrap::words,
                              Qt::Alignment align = {}) {
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap == Wrap::words);
    if (align)
        label->setAlignment(align);
    label->setFont(style.font());
    setTextColor(label, style.colorOr(QColor(theme::kNavy)));
    return label;
}

// A new label, plain text in a style of the theme (above).
inline QLabel* styledLabel(const theme::TextStyle& style, QWidget* parent = nullptr,
                           Wrap wrap = Wrap::words, Qt::Alignment align = {}) {
    return applyTextStyle(new QLabel(parent), style, wrap, align);
}

// The direct child of type T of the window that holds `w` (the window's one instance), or nullptr.
template <class T> T* windowChild(QWidget* w) {
    return w ? w->window()->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The toolkit's hover and press feedback: the control's colour as a thin layer.
inline QColor stateLayerColor(QColor color, bool pressed) {
    color.setAlphaF(pressed ? theme::kPressLayerOpacity : theme::kHoverLayerOpacity);
    return color;
}

} // namespace qv
