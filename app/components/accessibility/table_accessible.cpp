/*
 * Presents a QVDataTable as an accessible table whose children are the widgets of its header cells
 * and cells. The table's interface turns child indexes into rows and columns, and a cell's
 * interface finds its own place by searching the table around it. Neither stores a position, so
 * answers follow the table as it stands at each query. Both sides count the header as row -1 and
 * data rows from 0, and must keep agreeing on that.
 */
#include "app/components/accessibility/table_accessible.h"

#include <optional>

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>

#include "app/components/qv_data_table.h"
#include "i18n/translations.h"

namespace qv::a11y {

namespace {

struct Position {
    int row = -1; // -1: the header row
    int column = -1;
};

// Starts above the cell and takes the nearest table, so a cell of a table nested in another
// belongs to the inner one.
QVDataTable* tableOf(const QWidget* cell) {
    for (QWidget* w = cell->parentWidget(); w; w = w->parentWidget())
        if (auto* table = qobject_cast<QVDataTable*>(w))
            return table;
    return nullptr;
}

// Compares widget addresses over the whole table, so one lookup can cost rows times columns. The
// result is empty for a widget that is at present neither a header nor a cell box of this table.
std::optional<Position> positionOf(const QVDataTable* table, const QWidget* cell) {
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->headerCell(c) == cell)
            return Position{-1, c};
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->cellBox(r, c) == cell)
                return Position{r, c};
    }
    return std::nullopt;
}

// A header's words: its label's text, or what the owner's widget in it is called on the bus.
QString headerText(const QVDataTable* table, int column) {
    QWidget* header = table->headerCell(column);
    if (!header)
        return {};
    QString text = QVDataTable::extractTextFromWidget(header).trimmed();
    // In the order shown: the content comes before the sort arrow.
    QLayout* parts = header->layout();
    // Entered only if the header gave no text itself, and left at the first part that has some.
    for (int i = 0; text.isEmpty() && parts && i < parts->count(); ++i) {
        // Null for a spacer or a nested layout, which are passed over.
        QWidget* part = parts->itemAt(i)->widget();
        if (!part || part->isHidden())
            continue;
        text = part->accessibleName();
        // The part's interface is asked only when its owner set no accessible name.
        if (QAccessibleInterface* face =
                text.isEmpty() ? QAccessible::queryAccessibleInterface(part) : nullptr)
            text = face->text(QAccessible::Name);
    }
    return text;
}

// The interface of one header cell or data cell. The header role is fixed when it is made, but the
// table and position are looked up per query, and may be missing if the widget has left its table.
class CellAccessible : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    CellAccessible(QWidget* cell, bool header)
        : QAccessibleWidget(cell, header ? QAccessible::ColumnHeader : QAccessible::Cell) {}

    // The table is named as parent whatever widgets lie between, to match the table's interface,
    // which lists the cells as its direct children.
    QAccessibleInterface* parent() const override { return table(); }

    QString text(QAccessible::Text kind) const override {
        const QVDataTable* t = table_();
        const std::optional<Position> at = t ? positionOf(t, widget()) : std::nullopt;
        // Qt's answer stands for a widget outside the table, for one its owner has named, and for
        // the value.
        if (!at || !widget()->accessibleName().isEmpty() || kind == QAccessible::Value)
            return QAccessibleWidget::text(kind);
        // Position {-1, 2} gives the header text of column 2, {4, 2} the text displayed in row 4
        // of that column.
        if (kind == QAccessible::Name)
            return at->row < 0 ? headerText(t, at->column) : t->displayedText(at->row, at->column);
        // Only the header of the sorted column tells the sort order. The global t() needs its
        // colons because the local t hides it.
        if (kind == QAccessible::Description && at->row < 0 && t->sortColumn() == at->column)
            return t->ascending() ? ::t().accessibility.sorted_ascending()
                                  : ::t().accessibility.sorted_descending();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Only headers can be pressed; the press comes first, ahead of Qt's own actions.
        if (isHeader() && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (name != pressAction() || !isHeader()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!widget()->isEnabled())
            return;
        // The tap itself, so that the owner's header handler runs as for the mouse.
        const QPointF at = QRectF(widget()->rect()).center();
        // Handlers may read either the local or the screen position, so both events carry both.
        const QPointF global = widget()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
        // The released button is no longer among those held, hence NoButton here and LeftButton in
        // the press.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        const QVDataTable* t = table_();
        const std::optional<Position> at = t ? positionOf(t, widget()) : std::nullopt;
        // A header has no header above it, so it gets an empty list, as does a widget outside the
        // table.
        if (!at || at->row < 0)
            return {};
        return {QAccessible::queryAccessibleInterface(t->headerCell(at->column))};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override {
        const QVDataTable* t = table_();
        const std::optional<Position> at = t ? positionOf(t, widget()) : std::nullopt;
        return at ? at->column : -1;
    }
    int rowIndex() const override {
        const QVDataTable* t = table_();
        const std::optional<Position> at = t ? positionOf(t, widget()) : std::nullopt;
        // Gives -1 for a header and for a widget without a place alike; data rows start at 0, in
        // line with the table's rowCount(), which leaves the header out.
        return at ? at->row : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        QVDataTable* t = table_();
        // Calls the base class's parent() explicitly, as this class's own parent() leads back
        // here.
        return t ? QAccessible::queryAccessibleInterface(t) : QAccessibleWidget::parent();
    }

private:
    QVDataTable* table_() const { return tableOf(widget()); }
    // Reads the role given to the constructor, which saves a search through the table.
    bool isHeader() const { return role() == QAccessible::ColumnHeader; }
};

class TableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TableAccessible(QVDataTable* table) : QAccessibleWidget(table, QAccessible::Table) {}

    // Headers first, then the cells row by row.
    int childCount() const override { return (t()->rowCount() + 1) * t()->columnCount(); }
    QAccessibleInterface* child(int index) const override {
        const int columns = t()->columnCount();
        // A table without columns must be turned away before the division below.
        if (index < 0 || columns == 0 || index >= childCount())
            return nullptr;
        // The header takes the first row of indexes, hence the -1. With 3 columns, index 2 is the
        // header of column 2, and index 7 gives 7 / 3 - 1 = row 1 and 7 % 3 = column 1.
        const int row = index / columns - 1;
        const int column = index % columns;
        return QAccessible::queryAccessibleInterface(row < 0 ? t()->headerCell(column)
                                                             : t()->cellBox(row, column));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        QWidget* w = child ? qobject_cast<QWidget*>(child->object()) : nullptr;
        const std::optional<Position> at = w ? positionOf(t(), w) : std::nullopt;
        // The inverse of child(): row 1, column 1 of 3 columns gives (1 + 1) * 3 + 1 = 7, and a
        // header's row of -1 gives just its column.
        return at ? (at->row + 1) * t()->columnCount() + at->column : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Both the point and rect() are in screen coordinates. The first child containing the
        // point wins, and places without an interface are skipped.
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y))
                return c;
        return nullptr;
    }

    // Qt reaches the table methods through this cast, so without it the widget would keep the role
    // of a table but offer no rows or columns.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Takes data rows only; headers are reached through child() or a cell's columnHeaderCells().
    QAccessibleInterface* cellAt(int row, int column) const override {
        QWidget* box = t()->cellBox(row, column);
        return box ? QAccessible::queryAccessibleInterface(box) : nullptr;
    }
    // The table reports no selection: the counts and lists here are empty, and requests to select
    // or unselect are refused.
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    QString columnDescription(int column) const override { return headerText(t(), column); }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return t()->columnCount(); }
    int rowCount() const override { return t()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to update, since no rows, columns or cell interfaces are cached here.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    QVDataTable* t() const { return static_cast<QVDataTable*>(widget()); }
};

} // namespace

// The cast is unchecked, so the caller must pass a QVDataTable.
QAccessibleInterface* tableInterface(QWidget* table) {
    return new TableAccessible(static_cast<QVDataTable*>(table));
}

QAccessibleInterface* tableCellInterface(QWidget* widget) {
    // Cells are recognised by object name, not by class, so these two names must match those the
    // table gives its widgets. Any other widget gets nullptr, as does a cell with no table around
    // it.
    const QString& name = widget->objectName();
    const bool header = name == QLatin1String("QVDataTable.header");
    if (!header && name != QLatin1String("QVDataTable.cell"))
        return nullptr;
    return tableOf(widget) ? new CellAccessible(widget, header) : nullptr;
}

} // namespace qv::a11y
