#pragma once
// The gallery's accessibility sweep: walks the accessible tree of a rendered window and lists
// every object a user can act on (it takes the keyboard focus, offers an action, or shows the
// pointing hand) that a screen reader could not announce as a control: no control role or no
// name.

#include <QString>
#include <QStringList>

class QWidget;

namespace gallery {

// One line per offending object: its role, its path of object names and class, and what it
// lacks. Objects hidden from view, with all below them, are left out.
QStringList sweepWindow(QWidget* window);

} // namespace gallery
