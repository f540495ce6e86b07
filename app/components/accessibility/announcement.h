#pragma once
// Says a text through the screen reader without moving the focus. Screen readers speak neither
// the showing of an alert nor most changes of a text that has no focus, but they do speak a
// notification as it shows: each window has one, shown anew for every text.

#include <QString>
#include <QStringList>

class QWidget;

namespace qv::a11y {

// Says the text in the window of `from`; an empty text says nothing.
void announce(QWidget* from, const QString& text);
// Everything said in the window so far, oldest first.
QStringList announced(const QWidget* window);

// Sets the label's text and says it when it replaces another text (a status that changed by
// itself); a first text is only shown.
void setSpokenText(QWidget* label, const QString& text);

} // namespace qv::a11y
