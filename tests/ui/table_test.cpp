// The kit's table as its owners use it: rows kept by key, sorted by the owner's texts from a tap
// or from the keyboard on the header, and told apart from the widgets the table makes for them.
// A long table's sort comes over several turns, to the order a short table takes at once.
#include <algorithm>
#include <optional>
#include <thread>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_table.h"
#include "runtime/work_queue.h"
#include "tests/ui/ui_support.h"

namespace {

// A table of text rows: the owner's texts by key, changed by the test between refreshes.
struct TextRows {
    QMap<QString, QStringList> texts;
    QVTable* table = new QVTable;

    explicit TextRows(const QStringList& headers) {
        QVTableRows rows;
        rows.text = [this](const QString& key, int column) { return texts[key].value(column); };
        table->setRowSource(std::move(rows));
        table->setHeaders(headers);
    }
    // Rows named by their first text, keyed by it unless keys are given; the second text is
    // `status` and the name.
    void show(const QStringList& names, const QString& status = "Off", QStringList keys = {}) {
        if (keys.isEmpty())
            keys = names;
        for (int i = 0; i < names.size(); ++i)
            texts[keys[i]] = {names[i], status + " " + names[i]};
        table->setKeys(keys);
        table->rowsUpdated();
    }
};

QStringList column(const QVTable& t, int c) {
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.displayedText(r, c);
    return out;
}

// A table long enough to sort over several turns: keys in the owner's order, with texts of many
// ties that differ in case and blanks; `shift` gives other texts to the same keys.
struct LongRows : TextRows {
    QStringList keys;
    qsizetype sortReads = 0;
    explicit LongRows(int count, int shift = 0) : TextRows({"Name", "Rank"}) {
        QVTableRows rows;
        rows.text = [this](const QString& key, int column) { return texts[key].value(column); };
        rows.sortText = [this](const QString& key, int column) {
            ++sortReads;
            return texts[key].value(column);
        };
        table->setRowSource(std::move(rows));
        const QStringList names = {"b", "A", "b ", "", " a", "B", "c"};
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("r%1").arg(i, 5, 10, QLatin1Char('0'));
            keys.append(key);
            texts[key] = {names[(i + shift) % names.size()],
                          QString::number(((i + shift) * 7919) % 13)};
        }
    }
    // The order a sort must give from `shown`: stable, by the texts trimmed and in lower case.
    QStringList sorted(QStringList shown, int column, bool ascending) {
        const auto text = [&](const QString& key) {
            return texts[key].value(column).trimmed().toLower();
        };
        std::stable_sort(shown.begin(), shown.end(), [&](const QString& a, const QString& b) {
            return ascending ? text(a) < text(b) : text(b) < text(a);
        });
        return shown;
    }
};

// Runs a long table's sort to its end: its turns of gathering, its work on the other thread and
// its order shown.
void finishSorts() {
    for (int round = 0; round < 4; ++round) {
        EXPECT_TRUE(qvtest::pumpUntilIdle());
        EXPECT_TRUE(qvtest::pumpUntil([] { return qv::WorkQueue::jobsOutstanding() == 0; }));
    }
}

// Runs a long table's turns one at a time until its sort has read every row's sort text: the
// rest of that sort is on the work thread.
bool sortingElsewhere(const LongRows& rows) {
    for (int turn = 0; turn < 100000 && rows.sortReads < rows.keys.size(); ++turn)
        QCoreApplication::processEvents();
    return rows.sortReads == rows.keys.size();
}

class Table : public qvtest::UiTest {
protected:
    void tapHeader(QVTable& t, int c, QPoint at = QPoint(3, 3)) {
        QTest::mouseClick(t.headerCell(c), Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST_F(Table, SortTextsIgnoreCaseAndBlanksAndCompareByCharacters) {
    const QStringList names = {"zebra", " apple", "Zulu", "10", "Apple", "9", "a"};
    TextRows rows({"Name", "Status"});
    auto w = qvtest::hostWindow(rows.table);
    rows.show(names);
    EXPECT_EQ(column(*rows.table, 0), names); // unsorted: the owner's order
    tapHeader(*rows.table, 0);
    // " apple" and "Apple" are equal and keep the owner's order; "Z..." sorts after "a".
    EXPECT_EQ(column(*rows.table, 0),
              QStringList({"10", "9", "a", " apple", "Apple", "zebra", "Zulu"}));
    EXPECT_TRUE(rows.table->ascending());
    tapHeader(*rows.table, 0);
    EXPECT_FALSE(rows.table->ascending());
    EXPECT_EQ(column(*rows.table, 0).first(), "Zulu");
    EXPECT_EQ(column(*rows.table, 0).last(), "10");
    tapHeader(*rows.table, 1); // another column: ascending again
    EXPECT_EQ(rows.table->sortColumn(), 1);
    EXPECT_TRUE(rows.table->ascending());
}

TEST_F(Table, SortsByTheOwnersSortTextsAndColumnsOfControlsAsEmpty) {
    const QStringList names = {"b", "c", "a"};
    auto* t = new QVTable;
    QVTableRows rows;
    rows.text = [&](const QString& key, int column) -> QString {
        const int i = key.toInt();
        if (column == 1)
            return names[i];
        if (column == 2)
            return "state " + QString::number(3 - i);
        return {};
    };
    // The key column sorts by a text it does not show.
    rows.sortText = [&](const QString& key, int column) {
        return column == 4 ? QString("k%1").arg(2 - key.toInt()) : rows.text(key, column);
    };
    rows.make = [&](const QString& key) -> QList<QWidget*> {
        QVButtonParams bp;
        bp.label = "Connect " + names[key.toInt()];
        return {new QVCheckbox(key == "0", {}, true), nullptr, nullptr, new QVButton(bp),
                new QLabel("x")};
    };
    t->setRowSource(rows);
    t->setHeaders({"", "Name", "Status", "Action", "Key"});
    auto w = qvtest::hostWindow(t, QSize(900, 400));
    t->setKeys({"0", "1", "2"});
    struct Case {
        int column;
        QStringList names; // order of column 1 after an ascending sort
    };
    for (const Case& c : {Case{1, {"a", "b", "c"}}, Case{2, {"a", "c", "b"}},
                          Case{4, {"a", "c", "b"}}, Case{0, {"a", "c", "b"}}, // all empty
                          Case{3, {"a", "c", "b"}}}) {
        tapHeader(*t, c.column);
        if (!t->ascending())
            tapHeader(*t, c.column);
        EXPECT_EQ(column(*t, 1), c.names) << c.column;
    }
}

// Rows with equal texts (empty ones too) keep the order shown before the tap, in both directions.
TEST_F(Table, EqualTextsKeepTheShownOrderInBothDirections) {
    TextRows rows({"Name", "Rank"});
    auto w = qvtest::hostWindow(rows.table);
    const QStringList keys = {"k0", "k1", "k2", "k3", "k4", "k5"};
    const QStringList names = {"b", "A", "b", "", "a ", ""};
    const QStringList ranks = {"3", "1", "2", "3", "2", "1"};
    for (int i = 0; i < keys.size(); ++i)
        rows.texts[keys[i]] = {names[i], ranks[i]};
    rows.table->setKeys(keys);
    struct Case {
        int column;
        QStringList order;
    };
    for (const Case& c : {Case{1, {"k1", "k5", "k2", "k4", "k0", "k3"}},
                          Case{0, {"k5", "k3", "k1", "k4", "k2", "k0"}},
                          Case{0, {"k2", "k0", "k1", "k4", "k5", "k3"}}, // descending
                          Case{1, {"k1", "k5", "k2", "k4", "k0", "k3"}},
                          Case{1, {"k0", "k3", "k2", "k4", "k1", "k5"}}}) { // descending
        tapHeader(*rows.table, c.column);
        EXPECT_EQ(rows.table->displayedKeys().join(",").toStdString(),
                  c.order.join(",").toStdString())
            << c.column << (rows.table->ascending() ? " ascending" : " descending");
    }
}

TEST_F(Table, ARefreshWithTheSameKeysKeepsTheOrderAndOtherKeysSortAgain) {
    TextRows rows({"Name", "Status"});
    auto w = qvtest::hostWindow(rows.table);
    rows.show({"c", "a", "b"}, "Off", {"3", "1", "2"});
    tapHeader(*rows.table, 0);
    ASSERT_EQ(column(*rows.table, 0), QStringList({"a", "b", "c"}));
    // Live status in the owner's new order: every row stays where the sort put it, no new sort.
    rows.show({"b", "c", "a"}, "On", {"2", "3", "1"});
    EXPECT_EQ(column(*rows.table, 1), QStringList({"On a", "On b", "On c"}));
    EXPECT_EQ(rows.table->displayedKeys(), QStringList({"1", "2", "3"}));
    // New texts in the same rows are shown in the remembered order.
    rows.show({"z", "y", "x"}, "On", {"1", "2", "3"});
    EXPECT_EQ(column(*rows.table, 0), QStringList({"z", "y", "x"}));
    // One row goes and another comes: sorted again by the remembered column and direction.
    rows.show({"c", "0", "b"}, "Off", {"3", "4", "2"});
    EXPECT_EQ(column(*rows.table, 0), QStringList({"0", "b", "c"}));
    EXPECT_EQ(rows.table->displayedKeys(), QStringList({"4", "2", "3"}));
    tapHeader(*rows.table, 0); // descending
    rows.show({"b", "d", "c", "a"}, "Off", {"2", "5", "3", "1"});
    EXPECT_EQ(column(*rows.table, 0), QStringList({"d", "c", "b", "a"}));
    EXPECT_FALSE(rows.table->ascending());
}

TEST_F(Table, AKeyGivenTwiceIsOneRowFromEmptyOntoRowsAndAfresh) {
    struct Case {
        const char* name;
        QStringList before; // the table's keys first; empty: none
        bool fresh;
        bool made; // the keys made beforehand, on another thread
    };
    const Case cases[] = {{"onto an empty table", {}, false, false},
                          {"onto rows", {"x", "b"}, false, false},
                          {"afresh", {"a", "b"}, true, false},
                          {"made, onto an empty table", {}, false, true},
                          {"made, onto rows", {"x", "b"}, false, true},
                          {"made, afresh", {"a", "b"}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRows rows({"Name", "Status"});
        auto w = qvtest::hostWindow(rows.table);
        for (const char* k : {"a", "b", "c", "x"})
            rows.texts[k] = {k, "Off"};
        if (!c.before.isEmpty())
            rows.table->setKeys(c.before);
        const QStringList given = {"a", "b", "a", "c", "b"};
        QVTableKeys made;
        std::thread([&] { made = QVTableKeys(given); }).join();
        EXPECT_EQ(made.keys(), QStringList({"a", "b", "c"}));
        if (c.fresh && c.made)
            rows.table->resetKeys(made);
        else if (c.fresh)
            rows.table->resetKeys(given);
        else if (c.made)
            rows.table->setKeys(made);
        else
            rows.table->setKeys(given);
        EXPECT_EQ(rows.table->rowCount(), 3);
        EXPECT_EQ(rows.table->displayedKeys(), QStringList({"a", "b", "c"}));
        EXPECT_EQ(column(*rows.table, 0), QStringList({"a", "b", "c"}));
        // The same keys again change nothing, also after the owner's texts changed.
        rows.texts["a"] = {"z", "On"};
        if (c.made)
            rows.table->setKeys(made);
        else
            rows.table->setKeys(given);
        EXPECT_EQ(rows.table->displayedKeys(), QStringList({"a", "b", "c"}));
    }
}

TEST_F(Table, ARefreshRepaintsTheRowsWhoseTextsChangedAndNoOther) {
    TextRows rows({"Name", "Status"});
    auto w = qvtest::hostWindow(rows.table);
    rows.show({"a", "b", "c", "d"});
    QAbstractItemModel* model = rows.table->view()->model();
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy moved(model, &QAbstractItemModel::layoutChanged);
    rows.show({"a", "b", "c", "d"}); // the same texts: nothing
    rows.texts["c"][1] = "On c";
    rows.table->rowsUpdated();
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);
    EXPECT_EQ(changed[0][1].value<QModelIndex>().row(), 2);
    EXPECT_EQ(rows.table->displayedText(2, 1), "On c");
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(moved.size(), 0);
}

TEST_F(Table, RowWidgetsAreMadeForNewKeysKeptAcrossRefreshesAndDroppedWithTheirKey) {
    QMap<QString, QPointer<QVCheckbox>> boxes;
    QStringList made;
    QStringList dropped;
    auto* t = new QVTable;
    QVTableRows rows;
    rows.text = [](const QString& key, int column) { return column == 1 ? key : QString(); };
    rows.make = [&](const QString& key) -> QList<QWidget*> {
        made << key;
        boxes[key] = new QVCheckbox(false, {}, true);
        return {boxes[key]};
    };
    rows.dropped = [&](const QString& key) { dropped << key; };
    t->setRowSource(rows);
    t->setHeaders({"On", "Name"});
    auto w = qvtest::hostWindow(t);
    t->setKeys({"a", "b"});
    boxes["a"]->setValue(true); // the owner updates its widget in place
    t->setKeys({"a"});
    qvtest::pumpEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(made, QStringList({"a", "b"}));
    EXPECT_EQ(dropped, QStringList({"b"}));
    EXPECT_TRUE(boxes["a"]);
    EXPECT_TRUE(boxes["a"]->isChecked());
    EXPECT_FALSE(boxes["b"]);
    // A fresh list makes every row anew.
    t->resetKeys({"a"});
    EXPECT_EQ(made, QStringList({"a", "b", "a"}));
    EXPECT_EQ(dropped, QStringList({"b", "a"}));
}

TEST_F(Table, EmptyTableDrawsNothingNotEvenTheHeader) {
    TextRows rows({"Name", "Status"});
    auto w = qvtest::hostWindow(rows.table);
    EXPECT_EQ(rows.table->sizeHint(), QSize(0, 0));
    EXPECT_FALSE(rows.table->headerCell(0)->isVisible());
    rows.show({"a"});
    qvtest::pumpEvents();
    EXPECT_TRUE(rows.table->headerCell(0)->isVisible());
    EXPECT_GT(rows.table->sizeHint().height(), 0);
}

TEST_F(Table, AComponentHeaderSortsWhenTheSpaceAroundItIsTapped) {
    int toggles = 0;
    auto* all = new QVCheckbox(
        false, [&](bool) { ++toggles; }, true);
    TextRows rows({"", "Name"});
    rows.table->setHeaderWidget(0, all);
    auto w = qvtest::hostWindow(rows.table);
    rows.texts = {{"1", {"2", "b"}}, {"2", {"1", "a"}}};
    rows.table->setKeys({"1", "2"});
    QTest::mouseClick(all, Qt::LeftButton); // the box itself: toggles, does not sort
    EXPECT_EQ(toggles, 1);
    EXPECT_FALSE(rows.table->sortColumn().has_value());
    tapHeader(*rows.table, 0, QPoint(2, 2)); // the 8-px space around it
    EXPECT_EQ(rows.table->sortColumn(), 0);
    EXPECT_EQ(column(*rows.table, 1), QStringList({"a", "b"}));
}

TEST_F(Table, TheHeaderIsOneKeyboardStopWhoseArrowsPickAColumnAndSpaceOrEnterSorts) {
    auto* host = new QWidget;
    auto* column_ = new QVBoxLayout(host);
    auto* before = new QVButton(QVButtonParams{});
    column_->addWidget(before);
    TextRows rows({"", "Name", "Status"});
    rows.table->setHeaderWidget(0, new QVCheckbox(false, {}, true));
    column_->addWidget(rows.table);
    auto w = qvtest::hostWindow(host, QSize(600, 400), true);
    rows.texts = {{"1", {"", "b", "On"}}, {"2", {"", "a", "Off"}}};
    rows.table->setKeys({"1", "2"});
    QHeaderView* header = rows.table->header();
    before->setFocus();
    // After the control before the table: the header's select-all box, then the header.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), header);
    // The first column with a text is picked; the bus hears each pick.
    EXPECT_EQ(header->accessibleName(), "Name");
    QTest::keyClick(header, Qt::Key_Space);
    EXPECT_EQ(rows.table->sortColumn(), 1);
    EXPECT_EQ(column(*rows.table, 1), QStringList({"a", "b"}));
    EXPECT_EQ(header->accessibleDescription(), "Sorted ascending");
    QTest::keyClick(header, Qt::Key_Return);
    EXPECT_FALSE(rows.table->ascending());
    QTest::keyClick(header, Qt::Key_Right);
    EXPECT_EQ(header->accessibleName(), "Status");
    EXPECT_EQ(header->accessibleDescription(), "");
    QTest::keyClick(header, Qt::Key_Right); // the last column: stays
    EXPECT_EQ(header->accessibleName(), "Status");
    QTest::keyClick(header, Qt::Key_Home);
    EXPECT_EQ(header->accessibleName(), "Name") << "the box's column is not picked";
    // An owner that sorts by itself gets the keys too, for the columns it sorts by.
    QList<int> taps;
    rows.table->setHeaderTapHandler([&](int c) { taps.append(c); });
    rows.table->setSortableColumns([](int c) { return c == 2; });
    QTest::keyClick(header, Qt::Key_Left);
    QTest::keyClick(header, Qt::Key_Enter);
    EXPECT_EQ(taps, QList<int>{2});
    // No column to sort by: no stop at all.
    rows.table->setSortableColumns([](int) { return false; });
    EXPECT_EQ(header->focusPolicy(), Qt::NoFocus);
}

TEST_F(Table, ALongTableSortsOverSeveralTurnsToTheOrderOfTheSameRules) {
    LongRows rows(6000);
    auto w = qvtest::hostWindow(rows.table, QSize(600, 400), true);
    rows.table->setKeys(rows.keys);
    qvtest::pumpEvents();
    QScrollBar* bar = rows.table->view()->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    qvtest::pumpEvents();
    const int place = bar->value();
    QStringList expected = rows.keys;
    struct Case {
        int column;
        bool ascending; // after the tap
    };
    for (const Case& c :
         {Case{1, true}, Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.column << (c.ascending ? " ascending" : " descending"));
        const QStringList before = rows.table->displayedKeys();
        tapHeader(*rows.table, c.column);
        // The arrow shows the choice at once; the rows stay until their new order is worked out.
        EXPECT_EQ(rows.table->sortColumn(), c.column);
        EXPECT_EQ(rows.table->ascending(), c.ascending);
        EXPECT_EQ(rows.table->displayedKeys(), before);
        finishSorts();
        expected = rows.sorted(expected, c.column, c.ascending);
        EXPECT_EQ(rows.table->displayedKeys(), expected);
        EXPECT_EQ(bar->value(), place) << "the scroll place stays";
        EXPECT_FALSE(rows.table->keysWithWidgets().isEmpty());
        for (const QString& key : rows.table->keysWithWidgets())
            EXPECT_EQ(rows.table->displayedKeys().indexOf(key),
                      expected.indexOf(key)); // the rows in view are those of the new order
    }
}

TEST_F(Table, ALongTablesSortOvertakenIsDroppedAndNeverAppliedToOtherRows) {
    struct Case {
        const char* name;
        bool elsewhere; // overtaken while the sort runs on the other thread, not while gathering
        // The rows' order it must end in; none when the table is gone.
        std::function<std::optional<QStringList>(LongRows&)> overtake;
    };
    const auto gone = [](LongRows& r) -> std::optional<QStringList> {
        delete r.table;
        return std::nullopt;
    };
    const Case cases[] = {
        {"the table goes", false, gone},
        {"the table goes", true, gone},
        {"another column", false,
         [](LongRows& r) -> std::optional<QStringList> {
             r.table->onSort(1);
             return r.sorted(r.keys, 1, true);
         }},
        {"the same column again", false,
         [](LongRows& r) -> std::optional<QStringList> {
             r.table->onSort(0);
             return r.sorted(r.keys, 0, false);
         }},
        {"a refresh with other keys", false,
         [](LongRows& r) -> std::optional<QStringList> {
             QStringList keys = r.keys.mid(40);
             keys.prepend(QStringLiteral("new"));
             r.texts[QStringLiteral("new")] = {QStringLiteral("a"), QStringLiteral("1")};
             r.table->setKeys(keys);
             return r.sorted(keys, 0, true);
         }},
        {"a reset with as many rows of other texts", true,
         [](LongRows& r) -> std::optional<QStringList> {
             LongRows other(int(r.keys.size()), 3);
             r.texts = other.texts;
             r.table->resetKeys(r.keys);
             return r.sorted(r.keys, 0, true);
         }},
        {"a refresh with other keys", true,
         [](LongRows& r) -> std::optional<QStringList> {
             // The rows that stay keep their places; the new order starts from there.
             const QStringList keys(r.keys.rbegin(), r.keys.rend() - 1);
             r.table->setKeys(keys);
             return r.sorted(r.keys.mid(1), 0, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.elsewhere ? ", sorting elsewhere" : ""));
        LongRows rows(8000);
        auto w = qvtest::hostWindow(rows.table, QSize(600, 400), true);
        rows.table->setKeys(rows.keys);
        qvtest::pumpEvents();
        rows.sortReads = 0;
        rows.table->onSort(0);
        if (c.elsewhere) {
            ASSERT_TRUE(sortingElsewhere(rows));
        }
        const std::optional<QStringList> expected = c.overtake(rows);
        finishSorts();
        if (!expected)
            continue;
        const QStringList shown = rows.table->displayedKeys();
        EXPECT_EQ(shown.size(), expected->size());
        EXPECT_EQ(
            std::mismatch(shown.begin(), shown.end(), expected->begin(), expected->end()).first -
                shown.begin(),
            shown.size())
            << "the first row out of order";
    }
}
