#pragma once
// Pieces the users page's dialogs share: the title row with its icon, the field with a prefix
// icon and its own shown flag, and the row of Cancel and the main action.

#include <functional>

#include <QWidget>

class QLabel;
class QVButton;
class QVInput;
class QVModal;
class QVTextController;

namespace web_dialog {

inline constexpr int kContentWidth = 400;

// An icon (none for 0) and a bold title in one row.
QWidget* titleRow(char16_t glyph, QColor color, QLabel** title);
// A password field with a prefix icon; the eye flips *shown, which outlives the field.
QVInput* passwordField(const char* name, char16_t prefix, QVTextController* controller,
                       bool* shown);
// Lays the rows out in the body, 16 apart, above Cancel (a text button) and the primary action
// (36 high) at the right, named "<name>Cancel" and "<name>Submit".
void formColumn(QWidget* body, const QList<QWidget*>& rows, const char* name, QVButton** cancel,
                std::function<void()> onCancel, QVButton** submit, std::function<void()> onSubmit);
// Opens a form's dialog over the caller's window, named "<name>Modal"; `make` builds the body
// around the function that closes it. The named field takes the keyboard.
QVModal* openForm(QWidget* caller, const char* name,
                  const std::function<QWidget*(std::function<void()> close)>& make,
                  const char* firstField);

} // namespace web_dialog
