// The custom date-range dialog: its defaults, the pickers' bounds, the range rule and what the
// caller receives.
#include <QAccessible>
#include <QCalendarWidget>
#include <QTimeEdit>

#include "app/screens/logs/date_range_dialog.h"
#include "tests/support/screen_fixture.h"

namespace {

class DateRangeDialogTest : public qvtest::ScreenTest {
protected:
    void open(std::optional<QDateTime> start = {}, std::optional<QDateTime> end = {}) {
        show(new QWidget(), QSize(1200, 720));
        showCustomDateRangeDialog(window(), start, end,
                                  [this](std::optional<::DateRange> r) { results.push_back(r); });
        settle();
    }
    // Picks a day, then a time, for the row.
    void pick(const char* row, QDate day, QTime time) {
        click(row);
        ASSERT_TRUE(has("datePickerDialog"));
        find<QCalendarWidget>("datePickerCalendar")->setSelectedDate(day);
        click("datePickerOk");
        ASSERT_TRUE(has("timePickerDialog"));
        find<QTimeEdit>("timePickerEdit")->setTime(time);
        click("timePickerOk");
    }
    QDateTime at(int day, int h, int m) const {
        return QDateTime(QDate(2026, 3, day), QTime(h, m), Qt::LocalTime);
    }
    bool applyEnabled() { return !find<QVButton>("applyButton")->isInactive(); }
    std::vector<std::optional<::DateRange>> results;
};

TEST_F(DateRangeDialogTest, OpensOnTheLastWeekWithApplyEnabled) {
    open(); // the clock reads 14 March 2026, 09:30
    EXPECT_EQ(find<QVModal>("customDateRangeModal")->title(), "Select Custom Date Range");
    EXPECT_EQ(textOf("startDateValue"), "Mar 07, 2026 09:30");
    EXPECT_EQ(textOf("endDateValue"), "Mar 14, 2026 09:30");
    EXPECT_FALSE(has("rangeError"));
    EXPECT_TRUE(applyEnabled());
    click("applyButton");
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[0]->first, clock.now().addSecs(-604'800));
    EXPECT_EQ(results[0]->second, clock.now());
}

TEST_F(DateRangeDialogTest, TheEndMustLieAfterTheStart) {
    struct Case {
        QTime start, end;
        bool valid;
    };
    for (const Case& c :
         {Case{QTime(10, 0), QTime(9, 0), false}, Case{QTime(10, 0), QTime(10, 0), false},
          Case{QTime(10, 0), QTime(10, 1), true}}) {
        open(QDateTime(QDate(2026, 3, 10), c.start), QDateTime(QDate(2026, 3, 10), c.end));
        EXPECT_EQ(has("rangeError"), !c.valid) << c.end.toString().toStdString();
        EXPECT_EQ(applyEnabled(), c.valid);
        if (!c.valid) {
            EXPECT_EQ(textOf("rangeErrorText"), "End time must be after start time.");
            click("applyButton");
            EXPECT_TRUE(has("customDateRangeModal")); // a disabled Apply closes nothing
            // a later end time on the same day makes it valid
            pick("endDateRow", QDate(2026, 3, 10), QTime(11, 15));
            EXPECT_EQ(textOf("endDateValue"), "Mar 10, 2026 11:15");
            EXPECT_FALSE(has("rangeError"));
            EXPECT_TRUE(applyEnabled());
        }
        click("applyButton");
        ASSERT_FALSE(results.empty());
        EXPECT_TRUE(results.back().has_value());
    }
}

TEST_F(DateRangeDialogTest, PickersOfferOnlyTheirDays) {
    open(at(10, 8, 0), at(12, 18, 0));
    click("startDateRow");
    auto* calendar = find<QCalendarWidget>("datePickerCalendar");
    EXPECT_EQ(calendar->minimumDate(), QDate(2025, 3, 14)); // 365 days before now
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 12)); // the end's day
    EXPECT_EQ(calendar->selectedDate(), QDate(2026, 3, 10));
    click("datePickerCancel");
    EXPECT_FALSE(has("timePickerDialog")); // cancelling the day asks no time
    EXPECT_EQ(textOf("startDateValue"), "Mar 10, 2026 08:00");

    click("endDateRow");
    calendar = find<QCalendarWidget>("datePickerCalendar");
    EXPECT_EQ(calendar->minimumDate(), QDate(2026, 3, 10)); // the start's day
    EXPECT_EQ(calendar->maximumDate(), QDate(2026, 3, 14)); // today
    click("datePickerOk");
    EXPECT_EQ(find<QTimeEdit>("timePickerEdit")->time(), QTime(18, 0));
    pressEscape(); // the time picker closed without a time: nothing changes
    EXPECT_EQ(textOf("endDateValue"), "Mar 12, 2026 18:00");

    // A start applied long ago stays pickable: the earliest day reaches back to it.
    click("cancelButton");
    open(QDateTime(QDate(2024, 1, 5), QTime(7, 0)), at(1, 7, 0));
    click("startDateRow");
    EXPECT_EQ(find<QCalendarWidget>("datePickerCalendar")->minimumDate(), QDate(2024, 1, 5));
}

TEST_F(DateRangeDialogTest, CancelOrATapOutsideGivesNoRangeEvenAfterPicking) {
    open();
    pick("startDateRow", QDate(2026, 3, 9), QTime(6, 45));
    EXPECT_EQ(textOf("startDateValue"), "Mar 09, 2026 06:45");
    click("cancelButton");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].has_value());

    open();
    pick("endDateRow", QDate(2026, 3, 13), QTime(12, 0));
    // a tap on the barrier, outside the dialog
    QWidget* barrier = find("customDateRangeModal")->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(has("customDateRangeModal"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].has_value());
}

} // namespace

// A reader hears which end a row sets and the time it holds, and presses it as a tap.
TEST_F(DateRangeDialogTest, TheRowsAreButtonsNamedByTheirEndWithTheTimeTheyHold) {
    open(at(10, 8, 0), at(12, 18, 0));
    struct Row {
        const char* name;
        const char* title;
        const char* value;
    };
    for (const Row& r : {Row{"startDateRow", "Start Date", "Mar 10, 2026 08:00"},
                         Row{"endDateRow", "End Date", "Mar 12, 2026 18:00"}}) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(find(r.name));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->role(), QAccessible::Button);
        EXPECT_EQ(row->text(QAccessible::Name), r.title);
        EXPECT_EQ(row->text(QAccessible::Description), r.value);
        ASSERT_NE(row->actionInterface(), nullptr);
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        ASSERT_TRUE(has("datePickerDialog"));
        EXPECT_EQ(find<QVModal>("datePickerDialog")->title(), r.title);
        pressEscape();
        EXPECT_FALSE(has("datePickerDialog"));
    }
}
