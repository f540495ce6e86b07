#pragma once
// Names for assistive tools of the screens' controls that show no text of their own. A name is
// set only when it changes: every new name is announced, and a refresh that changes nothing
// must stay silent.

#include <QString>

class QLabel;
class QWidget;

namespace qv {

// An icon-only control is named by what it does.
void nameControl(QWidget* control, const QString& name);
// The label beside the control names it: its label on the bus, and its text the control's name.
// Call it after the label's text is set.
void nameAfter(QWidget* control, QLabel* label);
// The dialog that holds the content is named by the title the content draws itself.
void nameDialogOf(QWidget* content, const QString& title);

} // namespace qv
