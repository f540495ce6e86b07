#pragma once
// Keyboard use of the kit's tappable widgets that are no buttons of Qt's: reached with Tab,
// pressed with Enter or Space; and an icon button's name for assistive tools from its tool tip.

#include <functional>

class QWidget;

namespace qv {

// Makes the widget a Tab stop (a click does not focus it) that runs onTap on Enter, Return or
// Space, and repaints it when it gains or loses the focus (its paintEvent shows hasFocus() as it
// shows a hover).
void tapByKeyboard(QWidget* widget, std::function<void()> onTap);

// Keeps the widget's accessible name equal to its tool tip, whenever the tool tip changes.
void nameFromToolTip(QWidget* widget);

} // namespace qv
