// The data table's rows: cells line up in columns and rows take their tallest cell's height; a
// change inside a row lays out and repaints that row (and moves the rows under it only when its
// height changes); a wider cell widens its column in every row; a frame paints the rows in view;
// an unnamed check box in a cell is named by where it is.

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_data_table.h"
#include "tests/ui/ui_support.h"

namespace {

// Counts the paint events of every widget inside the given cells, by display row.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const QVDataTable& table) : table_(table) {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    void clear() { painted_.clear(); }
    QSet<int> paintedRows() const { return painted_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType())
            for (QWidget* w = static_cast<QWidget*>(o); w; w = w->parentWidget())
                if (const int r = rowOf(w); r >= 0) {
                    painted_.insert(r);
                    break;
                }
        return false;
    }

private:
    int rowOf(const QWidget* w) const {
        for (int r = 0; r < table_.rowCount(); ++r)
            for (int c = 0; c < table_.columnCount(); ++c)
                if (table_.cellBox(r, c) == w)
                    return r;
        return -1;
    }
    const QVDataTable& table_;
    QSet<int> painted_;
};

QRect inTable(const QVDataTable& t, const QWidget* w) {
    return QRect(w->mapTo(&t, QPoint(0, 0)), w->size());
}

// Rows of a short key, a label the test changes (the owner's widget), and a text that wraps.
struct Fixture {
    QList<QLabel*> notes;
    QVDataTable* table;

    explicit Fixture(int rows, QMap<int, QVColumnWidth> widths = {}) {
        QList<QVTableRow> cells;
        for (int r = 0; r < rows; ++r) {
            auto* note = new QLabel(QStringLiteral("note %1").arg(r));
            note->setWordWrap(true);
            notes.append(note);
            cells.append({QVTableCell(QString::number(r)), QVTableCell(note),
                          QVTableCell(r % 3 == 0 ? QStringLiteral("a text long enough to wrap "
                                                                  "onto a second line somewhere")
                                                 : QStringLiteral("short"))});
        }
        table = new QVDataTable({"Key", "Note", "Text"}, cells, widths);
    }
    QVDataTable& t() const { return *table; }
};

const QMap<int, QVColumnWidth> kMixed{
    {0, QVColumnWidth::intrinsic()}, {1, QVColumnWidth::fixed(120)}, {2, QVColumnWidth::flex(1)}};

class TableRows : public qvtest::UiTest {};

} // namespace

TEST_F(TableRows, CellsLineUpInColumnsAndEachRowTakesItsTallestCell) {
    Fixture f(8, kMixed);
    auto w = qvtest::hostWindow(f.table, QSize(420, 900), true);
    const QVDataTable& t = f.t();
    int bottom = -1;
    EXPECT_EQ(t.headerCell(1)->width(), 120);
    EXPECT_EQ(inTable(t, t.headerCell(2)).right(), t.width() - 1) << "the flex column fills";
    for (int r = -1; r < t.rowCount(); ++r) {
        SCOPED_TRACE(r);
        QWidget* first = r < 0 ? t.headerCell(0) : t.cellBox(r, 0);
        const QRect row = inTable(t, first);
        EXPECT_EQ(row.top(), bottom + 1) << "rows follow each other without a gap";
        bottom = row.bottom();
        int tallest = 0;
        for (int c = 0; c < t.columnCount(); ++c) {
            QWidget* cell = r < 0 ? t.headerCell(c) : t.cellBox(r, c);
            const QRect at = inTable(t, cell);
            EXPECT_EQ(at.left(), inTable(t, t.headerCell(c)).left()) << "column " << c;
            EXPECT_EQ(at.width(), t.headerCell(c)->width()) << "column " << c;
            EXPECT_EQ(at.top(), row.top());
            EXPECT_EQ(at.height(), row.height());
            tallest = qMax(tallest, cell->hasHeightForWidth() ? cell->heightForWidth(at.width())
                                                              : cell->sizeHint().height());
        }
        EXPECT_EQ(row.height(), tallest);
    }
    EXPECT_GT(t.cellBox(0, 2)->height(), t.cellBox(1, 2)->height()) << "the long text wraps";
}

TEST_F(TableRows, AChangeInsideARowRepaintsItAndMovesOnlyTheRowsUnderIt) {
    const struct {
        const char* what;
        QString text;
        bool grows;
    } cases[] = {
        {"same size", QStringLiteral("note X"), false},
        {"a second line", QStringLiteral("a note that needs two lines here"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(12, kMixed);
        auto w = qvtest::hostWindow(f.table, QSize(420, 2000), true);
        const QVDataTable& t = f.t();
        QList<QRect> before;
        for (int r = 0; r < t.rowCount(); ++r)
            before.append(inTable(t, t.cellBox(r, 1)));
        const int lastTop = inTable(t, t.cellBox(11, 0)).top();
        PaintCounter paints(t);
        f.notes[4]->setText(c.text);
        qvtest::pumpEvents();

        const int growth = inTable(t, t.cellBox(4, 1)).height() - before[4].height();
        EXPECT_EQ(growth > 0, c.grows);
        for (int r = 0; r < t.rowCount(); ++r) {
            const QRect now = inTable(t, t.cellBox(r, 1));
            EXPECT_EQ(now.top(), before[r].top() + (r > 4 ? growth : 0)) << "row " << r;
            if (r < 4 || !c.grows) {
                EXPECT_EQ(paints.paintedRows().contains(r), r == 4) << "row " << r;
            }
        }
        EXPECT_EQ(inTable(t, t.cellBox(11, 0)).top(), lastTop + growth);
    }
}

TEST_F(TableRows, AWiderCellWidensItsColumnInEveryRow) {
    QList<QLabel*> keys;
    QList<QVTableRow> cells;
    for (int r = 0; r < 5; ++r) {
        keys.append(new QLabel(QString::number(r)));
        cells.append({QVTableCell(keys.last()), QVTableCell(QStringLiteral("text"))});
    }
    auto* table = new QVDataTable({"K", "Text"}, cells,
                                  {{0, QVColumnWidth::intrinsic()}, {1, QVColumnWidth::flex(1)}});
    auto w = qvtest::hostWindow(table, QSize(500, 400), true);
    const QVDataTable& t = *table;
    const int narrow = t.cellBox(3, 0)->width();
    keys[2]->setText(QStringLiteral("a much wider key"));
    qvtest::pumpEvents();
    const int wide = t.cellBox(2, 0)->width();
    EXPECT_GT(wide, narrow + 40);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(t.cellBox(r, 0)->width(), wide) << r;
        EXPECT_EQ(t.cellBox(r, 1)->x(), wide) << r;
    }
    EXPECT_EQ(t.headerCell(0)->width(), wide);
    keys[2]->setText(QStringLiteral("2"));
    qvtest::pumpEvents();
    EXPECT_EQ(t.cellBox(0, 0)->width(), narrow) << "and narrows again";
}

TEST_F(TableRows, AFramePaintsOnlyTheRowsInView) {
    Fixture f(100);
    auto w = qvtest::hostWindow(f.table, QSize(420, 400), true);
    QVDataTable& t = f.t();
    QScrollArea* scroll = nullptr;
    for (QScrollArea* s : t.findChildren<QScrollArea*>())
        if (s->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            scroll = s;
    ASSERT_NE(scroll, nullptr);
    PaintCounter paints(t);
    const auto inView = [&] {
        QSet<int> rows;
        const QRect view(scroll->viewport()->mapTo(&t, QPoint(0, 0)), scroll->viewport()->size());
        for (int r = 0; r < t.rowCount(); ++r)
            if (inTable(t, t.cellBox(r, 0)).intersects(view))
                rows.insert(r);
        return rows;
    };
    w->repaint();
    EXPECT_EQ(paints.paintedRows(), inView());
    EXPECT_LT(paints.paintedRows().size(), 20);
    EXPECT_TRUE(paints.paintedRows().contains(0));

    paints.clear();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    qvtest::pumpEvents();
    w->repaint();
    EXPECT_EQ(paints.paintedRows(), inView());
    EXPECT_TRUE(paints.paintedRows().contains(99));
    EXPECT_FALSE(paints.paintedRows().contains(0));
}

TEST_F(TableRows, UnnamedCheckBoxesAreNamedByTheirPlace) {
    auto* all = new QVCheckbox(false, {}, true);
    auto* first = new QVCheckbox(false, {}, true);
    auto* second = new QVCheckbox(false, {}, true);
    auto* named = new QVCheckbox(false, {}, true);
    named->setAccessibleName(QStringLiteral("Pick the backup rule"));
    auto* t = new QVDataTable({QVTableCell(all), QVTableCell("Name")},
                              {{QVTableCell(first), "Office"},
                               {QVTableCell(second), "Backups"},
                               {QVTableCell(named), "Backup rule"}});
    auto w = qvtest::hostWindow(t, QSize(500, 400), true);
    const auto nameOf = [](QWidget* box) {
        return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(all), "Select all");
    EXPECT_EQ(nameOf(first), "Office");
    EXPECT_EQ(nameOf(named), "Pick the backup rule") << "an owner's name stays";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(t->headerCell(0))->text(QAccessible::Name),
              "Select all");
    t->onSort(1); // the boxes move with their rows
    EXPECT_EQ(nameOf(second), "Backups");
    EXPECT_EQ(nameOf(first), "Office");
}
