#pragma once
// The kit's table: a header row over rows kept by key, in a rounded frame that scrolls both ways,
// on Qt's model/view (a table model, a sorting proxy, a QTableView and its header). Qt places,
// scrolls and paints only what is in view and puts the table on the accessibility bus; the table
// makes a row's widgets only while the row is in view (a short table: all of them), so 100,000
// rows cost what a screenful costs. The columns share the width by their rules, worked out over
// the header and the rows that have widgets.
//
// Order: a refresh with the same keys keeps every row where it is, whatever order the owner hands
// them in; another set of keys starts from the owner's order, sorted again by the chosen column.
// An owner that sorts its rows itself takes the header taps; the table then shows its order.
// A tap on a long table's header shows its arrow at once; the table gathers the sort texts over
// several turns and sorts them on a work thread. Other keys, a reset or another tap meanwhile
// drop that sort (other keys and a reset are sorted in their own turn, as in a short table).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QHash>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/utils/table_keys.h"

class QGridLayout;
class QHeaderView;
class QLayoutItem;
class QTableView;

namespace qv {
class WorkQueue;
}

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

// What the table asks its owner about a row, by key.
struct QVTableRows {
    // A cell's words: its name on the accessibility bus, and what a sort compares (trimmed, in
    // lower case) unless sortText answers.
    std::function<QString(const QString& key, int column)> text;
    std::function<QString(const QString& key, int column)> sortText;
    // The widgets of a row that comes into view, one per column; a missing or null one shows the
    // cell's text. The table owns them.
    std::function<QList<QWidget*>(const QString& key)> make;
    // The widgets of the row are gone: out of view, or the key left the table.
    std::function<void(const QString& key)> dropped;
};

class QVTable : public QWidget {
    Q_OBJECT
public:
    explicit QVTable(QMap<int, QVColumnWidth> columnWidths = {}, QWidget* parent = nullptr);
    ~QVTable() override;

    void setRowSource(QVTableRows rows);
    // One text per column; the column count follows.
    void setHeaders(const QStringList& texts);
    // A control drawn in a header cell instead of its text (a select-all box); the table owns it.
    void setHeaderWidget(int column, QWidget* control);
    void setColumnWidths(QMap<int, QVColumnWidth> columnWidths);
    // The space left and right of every cell's content (8 px unless set): a table of many columns
    // gives its content more of the width.
    void setCellSidePadding(int px);

    // The rows in the owner's order.
    void setKeys(const QStringList& keys);
    // A fresh list whose keys may be those of the last one: every row is made anew.
    void resetKeys(const QStringList& keys);
    // The same with keys made beforehand: a table without rows, or a fresh list, takes them as
    // they are; handed the same keys again, the table does nothing.
    void setKeys(const QVTableKeys& keys);
    void resetKeys(const QVTableKeys& keys);
    // The owner has updated the widgets of the rows that have them: the rows whose texts changed
    // are repainted and their texts told to the bus, no other.
    void rowsUpdated();
    // The keys of the rows that have widgets, in display order.
    QStringList keysWithWidgets() const;

    // A tap on the header of a column.
    void onSort(int column);
    // An owner that sorts its rows itself takes the header taps: the table then never reorders.
    void setHeaderTapHandler(std::function<void(int column)> handler);
    // An owner that sorts shows its order here, for the bus to say (no arrow is drawn).
    void showOwnerSort(std::optional<int> column, bool ascending);
    // The columns the keyboard picks on the header (all with a text unless set).
    void setSortableColumns(std::function<bool(int column)> sortable);

    std::optional<int> sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    // The row keys in display order.
    QStringList displayedKeys() const;
    int rowCount() const;
    int columnCount() const { return int(headers_.size()); }
    // The text of a cell at a display position, as the bus reads it.
    QString displayedText(int displayRow, int column) const;
    // The box that shows a cell at a display position (nullptr while its row has no widgets).
    QWidget* cellBox(int displayRow, int column) const;
    QWidget* headerCell(int column) const;

    QTableView* view() const;
    QHeaderView* header() const;
    // A header cell's place in the header's coordinates.
    QRect headerSectionRect(int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* e) override;

private:
    class Model;
    class Proxy;
    class View;
    class Header;
    class HeaderCell;
    class CellBox;
    class Delegate;
    struct Shown;
    struct SortRun;
    friend class Model;
    friend class View;
    friend class Header;
    friend class HeaderCell;
    friend class CellBox;

    void headerTapped(int column);
    void sortNow();
    void startSort();
    void gatherSortTexts(const std::shared_ptr<SortRun>& run);
    QCoro::Task<> orderElsewhere(std::shared_ptr<SortRun> run);
    void applyOrder(int column, bool ascending, std::vector<int> ranks);
    void dropSort() { ++sortGeneration_; }
    std::vector<int> shownSourceRows() const;
    QString sortTextOf(const QString& key, int column) const;
    void applyKeys(const QStringList& keys, bool fresh, const QVTableKeys* made = nullptr);
    void showHeaderState();
    QString headerName(int column) const;
    bool sortableAt(int column) const;
    int nextSortable(int from, int step) const;
    QString textOf(const QString& key, int column) const;
    QStringList textsOf(const QString& key) const;
    QString keyAt(int proxyRow) const;
    int proxyRowOf(const QString& key) const;
    // Makes and drops row widgets for the rows in view, then lays out.
    void placeRows();
    void scheduleLayout();
    // The columns and the heights of the rows that have widgets; true when a height changed.
    bool layoutNow();
    void layoutColumns();
    bool layoutRows(int& shift);
    int rowHeight(const Shown& row) const;
    void makeRow(const QString& key, int proxyRow);
    void dropRow(const QString& key);
    void nameControl(QWidget* content, const QStringList& texts, int column);
    void fitCell(QWidget* box, int column) const;
    void orderFocusChain();
    void followFocus(QWidget* now);
    QString keyOfFocus() const;
    QVColumnWidth widthOf(int column) const;

    QStringList headers_;
    QMap<int, QVColumnWidth> widths_;
    QVTableRows rows_;
    std::optional<int> sortColumn_;
    bool ascending_ = true;
    std::function<void(int)> headerTap_;
    std::function<bool(int)> sortable_;
    int sidePadding_ = 8;

    Model* model_;
    Proxy* proxy_;
    View* view_;
    Header* header_;
    QWidget* frame_;
    QList<HeaderCell*> headerCells_;
    QList<QWidget*> headerWidgets_;
    QHash<QString, Shown*> shown_;
    std::unique_ptr<QGridLayout> grid_;
    QList<QVColumnWidth> gridWidths_;
    QList<QLayoutItem*> columnItems_;
    bool layoutPending_ = false;
    bool placing_ = false;
    bool heightsKnown_ = false;
    int headerHeight_ = 0;
    int columnsWidth_ = 0;
    int contentWidthHint_ = 0;
    // Counts the sorts and what overtakes them: a sort finds out it is out of date.
    quint64 sortGeneration_ = 0;
    std::unique_ptr<qv::WorkQueue> sortQueue_;
};
