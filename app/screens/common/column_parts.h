#pragma once
// Small pieces the feature columns share: a plain-text label, a full-width link button and an
// option row (a check box before its text).

#include <functional>

#include <QFont>

class QLabel;
class QVButton;
class QVCheckbox;
class QWidget;

namespace qv {

// Navy, wrapping, plain text: the texts may come from the service.
QLabel* columnLabel(QWidget* parent, const QFont& font);
// A link, text on the left, as wide as the column, 44 px high.
QVButton* columnLink(QWidget* parent, std::function<void()> onPressed);
// A check box before its text; the box asks its owner.
QWidget* optionRow(QWidget* parent, QVCheckbox* box, QLabel* text);

} // namespace qv
