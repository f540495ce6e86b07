#pragma once
// Cells the feature tables share: plain-text labels (wrapping or cut short with an ellipsis), the
// rows' 125 × 30 action buttons, the status dot of a row's route, the start-on-boot mark, a
// cell of stacked lines and the head of a table of many routes.

#include <functional>
#include <initializer_list>
#include <utility>

#include <QString>
#include <QStringList>

#include "models/user_route_status.h"

class QLabel;
class QVButton;
class QVCheckbox;
class QVElidedLabel;
class QVIcon;
class QVTable;
class QWidget;
enum class QVStatusIndicatorState;

namespace qv {

// Navy, wrapping, plain text: names, filters and addresses come from outside.
QLabel* tableCellLabel(QWidget* parent, int px = 12, Qt::Alignment align = Qt::AlignLeft);
// Navy plain text on at most `lines` lines, the rest cut with an ellipsis: a column that gives
// up its width to the others. setCellText puts the whole text in its tooltip.
QVElidedLabel* tableElidedLabel(QWidget* parent, int lines, int px = 12);
// Sets the text only on a change (an unchanged text costs no relayout); an elided label shows
// the whole text as its tooltip.
void setCellText(QLabel* label, const QString& text);

// A route text of a hop a line: a hop's line wraps only when the column is narrower than its
// widest line or, past that, than a share of the table (the column's least width).
void setHopLinesText(QLabel* label, const QString& text);

// The grey line under a row's name that shows the active reference.
QLabel* tableReferenceLabel(QWidget* parent, const QString& name);
// A cell of lines one under the other, centred in the row's height.
QWidget* stackedCell(std::initializer_list<QWidget*> lines);

// A row's action button, 125 × 30.
QVButton* tableRowButton(QWidget* parent, const QString& name, int textSize,
                         std::function<void()> onPressed);
void applyRowButton(QVButton* button, const QString& label, bool primary, bool enabled);

// A row's status dot: active while active, inactive while inactive, turning otherwise.
QVStatusIndicatorState rowIndicatorState(UserRouteStatus status);

// The start-on-boot column: a check mark, or nine blanks so that the column keeps its width.
struct BootMarkCell {
    QWidget* cell;
    QVIcon* mark;
    QLabel* blank;
    void set(bool startOnBoot) const;
};
BootMarkCell bootMarkCell(const QString& name);
// What the bus reads in the start-on-boot column: the blank says no as the mark says yes.
QString bootMarkText(bool startOnBoot);

// A route row's select box, centred in its cell, and the cell; the space around the tick sets the
// row's height.
std::pair<QWidget*, QVCheckbox*> selectCell(const QString& name, std::function<void(bool)> onTick);

// The head of a table of many routes: the select-all box, then the columns' texts. The box
// hands its tick to onTick, which asks the holder.
QVCheckbox* addSelectAllHead(QVTable* table, std::function<void(bool)> onTick);
void showSelectAllHead(QVTable* table, QVCheckbox* box, const QStringList& texts, bool allSelected);

// The headers of a table that has no row yet, over one row of blanks; setHeaders names them.
QVTable* blankRowTable(QWidget* parent);

} // namespace qv
