#pragma once
// The language picker: the five languages by their own names, the current one marked. A choice
// switches every text at once, is stored for the next start, and redraws every view below the
// place the picker was opened from.

class QVModal;
class QWidget;

// Opens the picker from `caller` (the main view, or the welcome frame's footer); the dialog has
// the objectName "languagePicker", or nullptr when the window has no dialog host.
QVModal* showChangeLanguageDialog(QWidget* caller);
// Redraws every view below `position` (not the one at it) from the texts current now.
void rebuildAllChildren(QWidget* position);
