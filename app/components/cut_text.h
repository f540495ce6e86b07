#pragma once
// A control that cuts its text to fit (with an ellipsis) says the whole text in its tool tip while
// it is cut, unless its owner gave it a tool tip of its own; its accessible name stays the whole
// text.

#include <functional>

#include <QString>

class QWidget;

namespace qv {

// `wholeIfCut` answers the whole text while the control shows it cut, and nothing otherwise.
void tipWhenCut(QWidget* widget, std::function<QString()> wholeIfCut);

// The whole `text` when `shown` (what is drawn of it) lacks some of it, and nothing otherwise.
QString wholeIfCut(const QString& text, const QString& shown);

} // namespace qv
