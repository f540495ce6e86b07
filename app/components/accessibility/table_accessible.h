#pragma once
// QVDataTable on the accessibility bus: a table whose children are its column headers and then
// its cells, row by row in the order shown; a sorted column's header says its order.

class QAccessibleInterface;
class QWidget;

namespace qv::a11y {

// `table` is a QVDataTable.
QAccessibleInterface* tableInterface(QWidget* table);
// A header cell or a data cell of a QVDataTable; nullptr for any other widget.
QAccessibleInterface* tableCellInterface(QWidget* widget);

} // namespace qv::a11y
