#pragma once
// Keyboard use of the kit's tappable widgets that are no buttons of Qt's: reached with Tab,
// pressed with Enter or Space; and an icon button's name for assistive tools from its tool tip.

#include <functional>

#include <QList>

class QWidget;

namespace qv {

// Makes the widget a Tab stop (a click does not focus it) that runs onTap on Enter, Return or
// Space, and repaints it when it gains or loses the focus (its paintEvent shows hasFocus() as it
// shows a hover).
void tapByKeyboard(QWidget* widget, std::function<void()> onTap);

// Up and Down move the focus through `items` (those shown and enabled), as in a menu or a list,
// scrolling a scrolled area to the one focused; with `wrap`, past the last comes the first.
// Deleting what it returns ends it.
QObject* moveByArrows(const QList<QWidget*>& items, bool wrap);

// Keeps the widget's accessible name equal to its tool tip, whenever the tool tip changes.
void nameFromToolTip(QWidget* widget);

} // namespace qv
