#pragma once
// The sortable table of the platform rules and services: a header row over data rows in a rounded
// frame that scrolls both ways. It keeps its own row order across the owner's refreshes, by row
// key: a refresh with the same keys shows the new rows in the remembered order without sorting
// again, whatever order the owner hands them in; another set of keys starts from the owner's order
// (sorted again when a sort is chosen). Rows without keys are keyed by their position.

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QScrollArea;

// A cell: a widget (the table takes ownership) or a plain value shown as text.
struct QVTableCell {
    QString text;
    QPointer<QWidget> widget;
    // What the sort reads instead of the text read out of the widget (when hasSortText).
    QString sortText;
    bool hasSortText = false;

    QVTableCell() = default;
    QVTableCell(QString value) : text(std::move(value)) {}
    QVTableCell(const char* value) : text(QString::fromUtf8(value)) {}
    explicit QVTableCell(QWidget* w) : widget(w) {}
    QVTableCell(QWidget* w, QString sort)
        : widget(w), sortText(std::move(sort)), hasSortText(true) {}
};
using QVTableRow = QList<QVTableCell>;

// Width rule of a column: a share of the width (flex), a fixed width, or the content's width.
struct QVColumnWidth {
    enum class Kind { flex, fixed, intrinsic };
    Kind kind = Kind::flex;
    qreal value = 1;
    static QVColumnWidth flex(qreal factor) { return {Kind::flex, factor}; }
    static QVColumnWidth fixed(qreal px) { return {Kind::fixed, px}; }
    static QVColumnWidth intrinsic() { return {Kind::intrinsic, 0}; }
    bool operator==(const QVColumnWidth&) const = default;
};

class QVDataTable : public QWidget {
    Q_OBJECT
public:
    QVDataTable(QList<QVTableCell> headers, QList<QVTableRow> rows,
                QMap<int, QVColumnWidth> columnWidths = {}, QWidget* parent = nullptr);
    ~QVDataTable() override;

    // The owner's refresh.
    void setHeaders(QList<QVTableCell> headers);
    // `keys`: one per row, naming it across refreshes (a rule key, a service id); empty: positions.
    void setRows(QList<QVTableRow> rows, QStringList keys = {});
    void setColumnWidths(QMap<int, QVColumnWidth> columnWidths);
    // The space left and right of every cell's content (8 px unless set): a table of many
    // columns gives its content more of the width.
    void setCellSidePadding(int px);

    // A tap on the header of column c.
    void onSort(int column);
    // An owner that sorts its rows itself takes the header taps: the table then never reorders.
    void setHeaderTapHandler(std::function<void(int column)> handler);

    std::optional<int> sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    QList<int> sortedRowIndexes() const { return sorted_; }
    // The row keys in display order.
    QStringList displayedKeys() const { return shownKeys_; }
    int rowCount() const { return int(rows_.size()); }
    int columnCount() const { return int(headers_.size()); }
    // What is drawn at a display position: the header cell's box, and a data cell's box.
    QWidget* headerCell(int column) const;
    QWidget* cellBox(int displayRow, int column) const;
    // The text shown in a data cell at a display position (text cells), or the sort text.
    QString displayedText(int displayRow, int column) const;

    // The text a sort reads out of a widget: a label's text, the texts of a container's children
    // joined by one blank, and nothing for buttons and any other control.
    static QString extractTextFromWidget(const QWidget* w);
    static QString sortTextOf(const QVTableCell& cell);

    QSize sizeHint() const override;

private:
    class Grid;
    class Row;
    class HeaderCell;
    class CellBox;
    void sortNow();
    void rememberOrder();
    void headerTapped(int column);
    void render();
    void rebuildSlots();

    QList<QVTableCell> headers_;
    QList<QVTableRow> rows_;
    QMap<int, QVColumnWidth> widths_;
    QList<int> sorted_;
    QStringList keys_;
    QStringList shownKeys_;
    std::optional<int> sortColumn_;
    bool ascending_ = true;
    std::function<void(int)> headerTap_;

    QScrollArea* hscroll_;
    QWidget* frame_;
    QScrollArea* vscroll_;
    Grid* grid_;
    QList<HeaderCell*> headerCells_;
    QList<QList<CellBox*>> cells_;
    QList<QPointer<QWidget>> owned_;
    int sidePadding_ = 8;
};
