#include <QLabel>
#include <QTest>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_data_table.h"
#include "tests/ui/ui_support.h"

namespace {

QList<QVTableRow> rowsOf(const QStringList& names, const QString& status = "Off") {
    QList<QVTableRow> rows;
    for (const QString& n : names)
        rows.append({QVTableCell(n), QVTableCell(status + " " + n)});
    return rows;
}

QStringList column(const QVDataTable& t, int c) {
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.displayedText(r, c);
    return out;
}

class Table : public qvtest::UiTest {
protected:
    void tapHeader(QVDataTable& t, int c, QPoint at = QPoint(3, 3)) {
        QTest::mouseClick(t.headerCell(c), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(Table, SortTextsIgnoreCaseAndBlanksAndCompareByCharacters) {
    const QStringList names = {"zebra", " apple", "Zulu", "10", "Apple", "9", "a"};
    auto* t = new QVDataTable({QVTableCell("Name"), QVTableCell("Status")}, rowsOf(names));
    auto w = qvtest::hostWindow(t);
    EXPECT_EQ(column(*t, 0), names); // unsorted: the owner's order
    tapHeader(*t, 0);
    // " apple" and "Apple" are equal and keep the owner's order; "Z..." sorts after "a".
    EXPECT_EQ(column(*t, 0), QStringList({"10", "9", "a", " apple", "Apple", "zebra", "Zulu"}));
    EXPECT_TRUE(t->ascending());
    tapHeader(*t, 0);
    EXPECT_FALSE(t->ascending());
    EXPECT_EQ(column(*t, 0).first(), "Zulu");
    EXPECT_EQ(column(*t, 0).last(), "10");
    tapHeader(*t, 1); // another column: ascending again
    EXPECT_EQ(t->sortColumn(), 1);
    EXPECT_TRUE(t->ascending());
}

TEST_F(Table, SortsByEveryColumnAndReadsTextOutOfWidgets) {
    QList<QVTableRow> rows;
    const QStringList names = {"b", "c", "a"};
    for (int i = 0; i < 3; ++i) {
        auto* status = new QWidget;
        auto* l = new QHBoxLayout(status);
        l->addWidget(new QLabel("state"));
        l->addWidget(new QLabel(QString::number(3 - i)));
        QVButtonParams bp;
        bp.label = "Connect " + names[i];
        rows.append({QVTableCell(new QVCheckbox(i == 0, {}, true)), QVTableCell(names[i]),
                     QVTableCell(status), QVTableCell(new QVButton(bp)),
                     QVTableCell(new QLabel("x"), QString("k%1").arg(i))});
    }
    auto* t = new QVDataTable({"", "Name", "Status", "Action", "Key"}, rows);
    auto w = qvtest::hostWindow(t, QSize(900, 400));
    EXPECT_EQ(QVDataTable::sortTextOf(rows[0][2]), "state 3");
    struct Case {
        int column;
        QStringList names; // order of column 1 after one tap
    };
    for (const Case& c : {Case{1, {"a", "b", "c"}}, Case{2, {"a", "c", "b"}},
                          Case{0, {"b", "c", "a"}}, // check boxes: all empty, order kept
                          Case{3, {"b", "c", "a"}}, // buttons: all empty
                          Case{4, {"b", "c", "a"}}}) {
        tapHeader(*t, c.column);
        if (!t->ascending())
            tapHeader(*t, c.column);
        // Ties keep the current order, so reset to the owner's order for the empty columns.
        if (c.column == 0)
            t->setRows(QList<QVTableRow>(rows.begin(), rows.end() - 1)), t->setRows(rows);
        EXPECT_EQ(column(*t, 1), c.names) << c.column;
    }
}

TEST_F(Table, ARefreshWithTheSameRowCountKeepsTheOrderAndAChangedCountSortsAgain) {
    auto* t = new QVDataTable({"Name", "Status"}, rowsOf({"b", "c", "a"}));
    auto w = qvtest::hostWindow(t);
    tapHeader(*t, 0);
    tapHeader(*t, 0); // descending
    ASSERT_EQ(column(*t, 0), QStringList({"c", "b", "a"}));
    const QList<int> order = t->sortedRowIndexes();
    // Live status: same rows, new texts. Positions stay; no sort on an ordinary refresh.
    t->setRows(rowsOf({"b", "c", "a"}, "On"));
    EXPECT_EQ(t->sortedRowIndexes(), order);
    EXPECT_EQ(column(*t, 1), QStringList({"On c", "On b", "On a"}));
    // Even new contents in another order are shown through the remembered order.
    t->setRows(rowsOf({"x", "y", "z"}));
    EXPECT_EQ(column(*t, 0), QStringList({"y", "x", "z"}));
    // One more row: sorted again by the remembered column and direction.
    t->setRows(rowsOf({"b", "d", "c", "a"}));
    EXPECT_EQ(column(*t, 0), QStringList({"d", "c", "b", "a"}));
    EXPECT_FALSE(t->ascending());
    t->setRows(rowsOf({"b", "a"}));
    EXPECT_EQ(column(*t, 0), QStringList({"b", "a"}));
}

TEST_F(Table, KeyedRowsKeepTheirPlaceWhateverOrderTheOwnerHandsThemIn) {
    const QStringList keys = {"3", "1", "2"};
    auto* t = new QVDataTable({"Name", "Status"}, {});
    auto w = qvtest::hostWindow(t);
    t->setRows(rowsOf({"c", "a", "b"}), keys);
    tapHeader(*t, 0);
    ASSERT_EQ(column(*t, 0), QStringList({"a", "b", "c"}));
    // The owner's order changes (a fresh fetch): each row stays where the sort put it.
    t->setRows(rowsOf({"b", "c", "a"}, "On"), {"2", "3", "1"});
    EXPECT_EQ(column(*t, 0), QStringList({"a", "b", "c"}));
    EXPECT_EQ(column(*t, 1), QStringList({"On a", "On b", "On c"}));
    EXPECT_EQ(t->displayedKeys(), QStringList({"1", "2", "3"}));
    // One row goes and another comes in the same refresh: same count, other keys, sorted again.
    t->setRows(rowsOf({"c", "0", "b"}), {"3", "4", "2"});
    EXPECT_EQ(column(*t, 0), QStringList({"0", "b", "c"}));
    EXPECT_EQ(t->displayedKeys(), QStringList({"4", "2", "3"}));
}

TEST_F(Table, OwnersWidgetsAreKeptAcrossRefreshesAndReleasedWhenDropped) {
    QPointer<QVCheckbox> keep = new QVCheckbox(false, {}, true);
    QPointer<QVCheckbox> drop = new QVCheckbox(true, {}, true);
    auto* t = new QVDataTable({"On", "Name"},
                              {{QVTableCell(keep.data()), "a"}, {QVTableCell(drop.data()), "b"}});
    auto w = qvtest::hostWindow(t);
    keep->setValue(true); // the owner updates its widget in place
    t->setRows({{QVTableCell(keep.data()), "a"}});
    qvtest::pumpEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(keep);
    EXPECT_TRUE(keep->isChecked());
    EXPECT_FALSE(drop);
}

TEST_F(Table, EmptyTableDrawsNothingNotEvenTheHeader) {
    auto* t = new QVDataTable({"Name", "Status"}, {});
    auto w = qvtest::hostWindow(t);
    EXPECT_EQ(t->sizeHint(), QSize(0, 0));
    EXPECT_FALSE(t->headerCell(0)->isVisible());
    t->setRows(rowsOf({"a"}));
    EXPECT_TRUE(t->headerCell(0)->isVisible());
    EXPECT_GT(t->sizeHint().height(), 0);
}

TEST_F(Table, AComponentHeaderSortsWhenTheSpaceAroundItIsTapped) {
    int toggles = 0;
    auto* all = new QVCheckbox(
        false, [&](bool) { ++toggles; }, true);
    auto* t = new QVDataTable({QVTableCell(all), QVTableCell("Name")},
                              {{QVTableCell("2"), "b"}, {QVTableCell("1"), "a"}});
    auto w = qvtest::hostWindow(t);
    QTest::mouseClick(all, Qt::LeftButton); // the box itself: toggles, does not sort
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(t->sortColumn().has_value());
    tapHeader(*t, 0, QPoint(2, 2)); // the 8-px space around it
    EXPECT_EQ(t->sortColumn(), 0);
    EXPECT_EQ(column(*t, 1), QStringList({"a", "b"}));
}
