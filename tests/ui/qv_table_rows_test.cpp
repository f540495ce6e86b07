// The table's rows: cells line up in columns and rows take their tallest cell's height; a change
// inside a row lays out and repaints that row (and moves the rows under it only when its height
// changes); a wider cell widens its column in every row; a long table has widgets only for the
// rows in view and a frame paints only those; the focus and the scroll place go through refreshes
// and sorts; an unnamed check box in a cell is named by where it is.

#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTest>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_table.h"
#include "tests/ui/ui_support.h"

namespace {

// Counts the paint events of every widget inside the given cells, by display row.
class PaintCounter : public QObject {
public:
    // The filter sits on the application, so it sees the paints of widgets the table makes later
    // as well. Counting starts here: build the counter after the first frames are through, and let
    // it go before the table it refers to.
    explicit PaintCounter(const QVTable& table) : table_(table) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    void clear() { painted_.clear(); }
    QSet<int> paintedRows() const { return painted_; }

protected:
    // Climbs from the painted widget through its parents to the first one that is a cell box, so a
    // paint of a label inside a cell counts for that cell's row. The header and the viewport reach
    // no box and count for nothing.
    bool eventFilter(QObject* o, QEvent* e) override {
        // An application filter gets events for objects that are not widgets too, so the type test
        // has to come before the cast.
        if (e->type() == QEvent::Paint && o->isWidgetType())
            for (QWidget* w = static_cast<QWidget*>(o); w; w = w->parentWidget())
                if (const int r = rowOf(w); r >= 0) {
                    painted_.insert(r);
                    break;
                }
        // False lets the event go on, so the widgets still paint.
        return false;
    }

private:
    // Finds the row by comparing pointers with the box of each cell. Rows without widgets give
    // null, which never matches because the caller passes a live widget.
    int rowOf(const QWidget* w) const {
        for (int r = 0; r < table_.rowCount(); ++r)
            for (int c = 0; c < table_.columnCount(); ++c)
                if (table_.cellBox(r, c) == w)
                    return r;
        return -1;
    }
    const QVTable& table_;
    // A set, so a row painted in several cells or several times counts once.
    QSet<int> painted_;
};

// Cells have different parents, so their own coordinates can't be compared; this puts them all in
// the table's. The widget must be a descendant of the table, as mapTo needs.
QRect inTable(const QVTable& t, const QWidget* w) {
    return QRect(w->mapTo(&t, QPoint(0, 0)), w->size());
}

// Rows of a short key, a label the test changes (the owner's widget), and a text that wraps.
struct Fixture {
    // By row number. The pointers clear themselves when a label is deleted, and the text source
    // then falls back to the default note.
    QMap<int, QPointer<QLabel>> notes;
    QVTable* table;
    QStringList keys;

    explicit Fixture(int rows, QMap<int, QVColumnWidth> widths = {}) {
        table = new QVTable(widths);
        QVTableRows source;
        // Reads the live label where there is one, so the text follows what a test sets. The
        // callbacks hold this fixture's address, so it must stay in place while the table may call
        // them.
        source.text = [this](const QString& key, int column) -> QString {
            const int r = key.toInt();
            if (column == 0)
                return key;
            if (column == 1)
                return notes.value(r) ? notes.value(r)->text() : QStringLiteral("note %1").arg(r);
            // Rows 0, 3, 6 and so on get the long text, so rows 0 and 1 are a tall and a short
            // neighbour.
            return r % 3 == 0 ? QStringLiteral("a text long enough to wrap onto a second line "
                                               "somewhere")
                              : QStringLiteral("short");
        };
        source.make = [this](const QString& key) -> QList<QWidget*> {
            auto* note = new QLabel(QStringLiteral("note %1").arg(key));
            note->setWordWrap(true);
            notes[key.toInt()] = note;
            // The list goes by column: null for column 0 and nothing for column 2 leave those
            // cells to their texts.
            return {nullptr, note};
        };
        source.dropped = [this](const QString& key) { notes.remove(key.toInt()); };
        table->setRowSource(std::move(source));
        table->setHeaders({"Key", "Note", "Text"});
        for (int r = 0; r < rows; ++r)
            keys.append(QString::number(r));
    }
    // After the host window shows it, as a screen shows its table before it fills it.
    void fill() { table->setKeys(keys); }
    QVTable& t() const { return *table; }
};

const QMap<int, QVColumnWidth> kMixed{
    {0, QVColumnWidth::intrinsic()}, {1, QVColumnWidth::fixed(120)}, {2, QVColumnWidth::flex(1)}};

class TableRows : public qvtest::UiTest {};

} // namespace

TEST_F(TableRows, CellsLineUpInColumnsAndEachRowTakesItsTallestCell) {
    Fixture f(8, kMixed);
    // High enough for all eight rows, since the loop below uses every cell box without a null
    // check.
    auto w = qvtest::hostWindow(f.table, QSize(420, 900), true);
    f.fill();
    qvtest::pumpEvents();
    const QVTable& t = f.t();
    // With -1 the first pass expects a top of 0, so the header must start at the table's upper
    // edge.
    int bottom = -1;
    EXPECT_EQ(t.headerCell(1)->width(), 120);
    // QRect::right() is left + width - 1, hence the - 1 here.
    EXPECT_EQ(inTable(t, t.headerCell(2)).right(), t.width() - 1) << "the flex column fills";
    // Row -1 stands for the header, which is held to the same rules as the rows.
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
            // A wrapping cell is asked for its height at the width its column really has; its size
            // hint alone does not take that width into account.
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
        // All twelve rows fit, so each has boxes to measure and no scrolling shifts the positions.
        auto w = qvtest::hostWindow(f.table, QSize(420, 2000), true);
        f.fill();
        qvtest::pumpEvents();
        const QVTable& t = f.t();
        QList<QRect> before;
        for (int r = 0; r < t.rowCount(); ++r)
            before.append(inTable(t, t.cellBox(r, 1)));
        const int lastTop = inTable(t, t.cellBox(11, 0)).top();
        // Made after the first layout and paint have been pumped; otherwise those would mark every
        // row as painted.
        PaintCounter paints(t);
        f.notes[4]->setText(c.text);
        qvtest::pumpEvents();

        // Zero in the first case, so one formula serves both: if row 4 grows by 16, rows 5 to 11
        // must start 16 lower and rows 0 to 4 where they were.
        const int growth = inTable(t, t.cellBox(4, 1)).height() - before[4].height();
        EXPECT_EQ(growth > 0, c.grows);
        for (int r = 0; r < t.rowCount(); ++r) {
            const QRect now = inTable(t, t.cellBox(r, 1));
            EXPECT_EQ(now.top(), before[r].top() + (r > 4 ? growth : 0)) << "row " << r;
            // Rows under a growing row move and may well repaint, so then just rows 0 to 3 are
            // checked, and must stay unpainted. Without growth all twelve are checked, and row 4
            // alone may paint.
            if (r < 4 || !c.grows) {
                EXPECT_EQ(paints.paintedRows().contains(r), r == 4) << "row " << r;
            }
        }
        // The key cell of the last row is followed too, so the move is seen outside the column
        // that changed.
        EXPECT_EQ(inTable(t, t.cellBox(11, 0)).top(), lastTop + growth);
    }
}

TEST_F(TableRows, AWiderCellWidensItsColumnInEveryRow) {
    QMap<QString, QLabel*> keys;
    auto* table = new QVTable({{0, QVColumnWidth::intrinsic()}, {1, QVColumnWidth::flex(1)}});
    QVTableRows source;
    source.text = [](const QString&, int) { return QStringLiteral("text"); };
    source.make = [&](const QString& key) -> QList<QWidget*> {
        keys[key] = new QLabel(key);
        return {keys[key], nullptr};
    };
    table->setRowSource(std::move(source));
    table->setHeaders({"K", "Text"});
    auto w = qvtest::hostWindow(table, QSize(500, 400), true);
    table->setKeys({"0", "1", "2", "3", "4"});
    qvtest::pumpEvents();
    const QVTable& t = *table;
    // Measured in row 3, whose own text never changes, so it is the column's width and not that of
    // one label.
    const int narrow = t.cellBox(3, 0)->width();
    keys["2"]->setText(QStringLiteral("a much wider key"));
    qvtest::pumpEvents();
    const int wide = t.cellBox(2, 0)->width();
    EXPECT_GT(wide, narrow + 40);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(t.cellBox(r, 0)->width(), wide) << r;
        // Column 0 starts at 0, so its width is also the left edge of column 1.
        EXPECT_EQ(t.cellBox(r, 1)->x(), wide) << r;
    }
    EXPECT_EQ(t.headerCell(0)->width(), wide);
    // The old text must bring back exactly the old width, which a column that only ever grows
    // would fail.
    keys["2"]->setText(QStringLiteral("2"));
    qvtest::pumpEvents();
    EXPECT_EQ(t.cellBox(0, 0)->width(), narrow) << "and narrows again";
}

TEST_F(TableRows, ALongTableHasWidgetsOnlyForTheRowsInViewAndAFramePaintsOnlyThose) {
    Fixture f(1000);
    auto w = qvtest::hostWindow(f.table, QSize(420, 400), true);
    f.fill();
    qvtest::pumpEvents();
    QVTable& t = f.t();
    QTableView* view = t.view();
    PaintCounter paints(t);
    // Works out the rows in view from geometry, independently of the paint count: a row is in when
    // its first box meets the viewport. It reads the current state, so it is called again after
    // scrolling.
    const auto inView = [&] {
        QSet<int> rows;
        const QRect area(view->viewport()->mapTo(&t, QPoint(0, 0)), view->viewport()->size());
        for (int r = 0; r < t.rowCount(); ++r)
            if (QWidget* box = t.cellBox(r, 0); box && inTable(t, box).intersects(area))
                rows.insert(r);
        return rows;
    };
    EXPECT_LT(t.keysWithWidgets().size(), 20);
    EXPECT_EQ(t.keysWithWidgets().first(), "0");
    // repaint() paints before it returns, so the count is complete on the next line.
    w->repaint();
    EXPECT_EQ(paints.paintedRows(), inView());
    EXPECT_TRUE(paints.paintedRows().contains(0));

    // Without this, row 0 from the first frame would still be in the set after the scroll.
    paints.clear();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    qvtest::pumpEvents();
    w->repaint();
    EXPECT_EQ(paints.paintedRows(), inView());
    EXPECT_TRUE(paints.paintedRows().contains(999));
    EXPECT_FALSE(paints.paintedRows().contains(0));
    EXPECT_LT(t.keysWithWidgets().size(), 20);
    EXPECT_FALSE(t.keysWithWidgets().contains("0"));
    // Every row is on the bus all the same, by its texts.
    QAccessibleTableInterface* grid = QAccessible::queryAccessibleInterface(view)->tableInterface();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 1000);
    // The jump from top to bottom never showed row 500, so it has no label and its name has to
    // come from the text callback's default.
    EXPECT_EQ(grid->cellAt(500, 1)->text(QAccessible::Name), "note 500");
}

TEST_F(TableRows, FocusAndTheScrollPlaceGoThroughARefreshAndASort) {
    auto* table = new QVTable;
    QMap<QString, QPointer<QVButton>> buttons;
    QVTableRows source;
    source.text = [](const QString& key, int column) { return column == 0 ? key : QString(); };
    source.make = [&](const QString& key) -> QList<QWidget*> {
        QVButtonParams p;
        p.label = "Go " + key;
        buttons[key] = new QVButton(p);
        return {nullptr, buttons[key]};
    };
    source.dropped = [&](const QString& key) { buttons.remove(key); };
    table->setRowSource(std::move(source));
    table->setHeaders({"Key", "Action"});
    auto w = qvtest::hostWindow(table, QSize(420, 400), true);
    QStringList keys;
    // Padded to three digits, 7 becomes "007", so sorting as text gives the order of the numbers;
    // unpadded, "10" would come before "9".
    for (int r = 0; r < 300; ++r)
        keys.append(QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0')));
    table->setKeys(keys);
    qvtest::pumpEvents();
    QScrollBar* bar = table->view()->verticalScrollBar();
    // The middle leaves room both ways, so a kept place can't be mistaken for a scroll bar stopped
    // at its end.
    bar->setValue(bar->maximum() / 2);
    qvtest::pumpEvents();
    const QStringList inView = table->keysWithWidgets();
    const QString key = inView[inView.size() / 2];
    buttons[key]->setFocus(Qt::TabFocusReason);
    const int place = bar->value();

    // The owner hands the same rows in another order: nothing moves, nothing is made anew.
    const QStringList reversed(keys.rbegin(), keys.rend());
    const QPointer<QVButton> focused = buttons[key];
    // The same set of keys, so the order shown stays although the owner's order is now reversed.
    table->setKeys(reversed);
    table->rowsUpdated();
    qvtest::pumpEvents();
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(QApplication::focusWidget(), focused.data());
    EXPECT_EQ(table->keysWithWidgets(), inView);

    // Tab goes on to the next rows' controls, which come into view however far down they are.
    for (int i = 0; i < 40; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One button a row and the shown order still that of `keys`, so forty Tabs end forty rows on.
    // The start is near the middle of 300 rows, so that row exists.
    const QString below = keys[keys.indexOf(key) + 40];
    ASSERT_TRUE(buttons.value(below));
    EXPECT_EQ(QApplication::focusWidget(), buttons[below].data());
    // The whole button must lie inside the viewport, not just a part of it.
    const QRect seen(buttons[below]->mapTo(table->view()->viewport(), QPoint(0, 0)),
                     buttons[below]->size());
    EXPECT_TRUE(table->view()->viewport()->rect().contains(seen));

    // A sort takes the rows elsewhere; the one with the focus keeps its widgets and the focus.
    table->onSort(0);
    // The first call sorts ascending, the order the keys already have; this one turns it round, so
    // row i goes to 299 - i and "299" comes first.
    table->onSort(0);
    qvtest::pumpEvents();
    EXPECT_EQ(table->displayedKeys().first(), keys.last());
    ASSERT_TRUE(buttons.value(below));
    EXPECT_EQ(QApplication::focusWidget(), buttons[below].data());
}

TEST_F(TableRows, UnnamedCheckBoxesAreNamedByTheirPlace) {
    auto* all = new QVCheckbox(false, {}, true);
    QMap<QString, QVCheckbox*> boxes;
    const QMap<QString, QString> names{{"1", "Office"}, {"2", "Backups"}, {"3", "Backup rule"}};
    auto* t = new QVTable;
    QVTableRows source;
    // The box's own column has an empty text, so its name has to come from the row's other column.
    source.text = [&](const QString& key, int column) {
        return column == 1 ? names[key] : QString();
    };
    source.make = [&](const QString& key) -> QList<QWidget*> {
        boxes[key] = new QVCheckbox(false, {}, true);
        if (key == "3")
            boxes[key]->setAccessibleName(QStringLiteral("Pick the backup rule"));
        return {boxes[key]};
    };
    t->setRowSource(std::move(source));
    t->setHeaders({"", "Name"});
    t->setHeaderWidget(0, all);
    auto w = qvtest::hostWindow(t, QSize(500, 400), true);
    t->setKeys({"1", "2", "3"});
    // Asks the accessibility interface, as a screen reader does, and not the widget's own name
    // property.
    const auto nameOf = [](QWidget* box) {
        return QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf(all), "Select all");
    EXPECT_EQ(nameOf(boxes["1"]), "Office");
    EXPECT_EQ(nameOf(boxes["3"]), "Pick the backup rule") << "an owner's name stays";
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(t->view());
    EXPECT_EQ(grid->tableInterface()->columnDescription(0), "Select all");
    // Ascending gives keys 3, 2, 1, as the blank in "backup rule" sorts before the "s" of
    // "backups". Box 1 goes from the first row to the last and must still be "Office".
    t->onSort(1); // the boxes move with their rows
    EXPECT_EQ(nameOf(boxes["2"]), "Backups");
    EXPECT_EQ(nameOf(boxes["1"]), "Office");
}

TEST_F(TableRows, ALongListOfTallRowsMakesOnlyTheRowsThatStayInView) {
    for (const int lines : {1, 6}) {
        SCOPED_TRACE(testing::Message() << lines << " lines a row");
        auto* table = new QVTable;
        QStringList made;
        QStringList dropped;
        QVTableRows source;
        source.text = [](const QString& key, int) { return key; };
        source.make = [&](const QString& key) -> QList<QWidget*> {
            made.append(key);
            // The key repeated `lines` times, one to a line, so the second round has rows of six
            // lines.
            return {new QLabel(QStringList(lines, key).join(QLatin1Char('\n')))};
        };
        source.dropped = [&](const QString& key) { dropped.append(key); };
        table->setRowSource(std::move(source));
        table->setHeaders({"Key"});
        auto w = qvtest::hostWindow(table, QSize(420, 400), true);
        QStringList keys;
        for (int r = 0; r < 1000; ++r)
            keys.append(QString::number(r));
        table->setKeys(keys);
        qvtest::pumpEvents();
        // Nothing dropped means no row was made on a wrong guess of the row height and then given
        // up.
        EXPECT_EQ(dropped, QStringList());
        // Equal lists also rule out a row made twice.
        EXPECT_EQ(made, table->keysWithWidgets());
        EXPECT_EQ(table->keysWithWidgets().first(), "0");
        // The rows in view, and a few around them.
        const int inView = table->view()->rowAt(table->view()->viewport()->height() - 1) + 1;
        EXPECT_GE(made.size(), inView);
        EXPECT_LE(made.size(), inView + 2);
    }
}
