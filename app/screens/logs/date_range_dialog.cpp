/*
 * Holds a start and an end time and lets the user replace each through a date picker followed by a
 * time picker. A tap on a row leads to pickStart() or pickEnd(), which set the allowed days and
 * call pick(); its last callback stores the new time and calls refresh(). That redraws both values
 * and derives the error row and the Apply button from the same validity test. The answer leaves
 * through the answered signal, with a range from Apply or none from Cancel.
 */
#include "app/screens/logs/date_range_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/accessibility/kit_accessible.h"
#include "app/components/keyboard_tap.h"
#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/qv_date_picker.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_time_picker.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/logs/log_view_parts.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"

using namespace qv::theme;

namespace {

// 7 × 86,400 seconds, the default length of the range.
constexpr qint64 kWeekSecs = 604'800;
// 365 × 86,400 seconds, how far back the start picker reaches from now.
constexpr qint64 kYearSecs = 31'536'000;

// The C locale keeps the month names English whatever the system language: 5 March 2024, 14:07:35
// reads "Mar 05, 2024 14:07". The seconds are held but not shown.
QString shown(const QDateTime& at) {
    return QLocale::c().toString(at, QStringLiteral("MMM dd, yyyy HH:mm"));
}

// A row that the user taps: a calendar icon, a title and the value under it.
class DateRow : public QWidget {
public:
    DateRow(const QString& title, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), onTap_(std::move(onTap)),
          value_(qv::styledLabel(manropeStyle(14, 400, kNavy), this, qv::Wrap::none)) {
        // A reader hears which end of the range the row sets, then the time it holds.
        qv::a11y::Traits& a11y = qv::a11y::traits(this);
        a11y.role = QAccessible::Button;
        a11y.name = [title] { return title; };
        // Read from the label on each query, so a reader gets the current time after a new pick
        // without being updated separately.
        a11y.description = [this] { return value_->text(); };
        a11y.actions = {{QAccessibleActionInterface::pressAction(), [this] { tap(); }}};
        setCursor(Qt::PointingHandCursor);
        qv::tapByKeyboard(this, [this] { tap(); });
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(16);
        row->addWidget(new QVIcon(MaterialIcon::calendarToday, 22, QColor(logs::kPrimary), this));
        auto* col = new QVBoxLayout();
        col->setSpacing(2);
        QLabel* t1 = qv::styledLabel(manropeStyle(15, 600, kNavy), this, qv::Wrap::none);
        t1->setText(title);
        col->addWidget(t1);
        col->addWidget(value_);
        row->addLayout(col, 1);
    }
    QLabel* value() const { return value_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A press that is dragged off the row before the release does not count as a tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            tap();
    }

private:
    void tap() {
        // Runs a copy, so the callable stays alive even if the call destroys this row. An empty
        // function is skipped.
        if (auto fn = onTap_)
            qv::guard(QStringLiteral("date row"), fn);
    }

    std::function<void()> onTap_;
    QLabel* value_;
};

} // namespace

DateRangeDialog::DateRangeDialog(std::optional<QDateTime> initialStartDate,
                                 std::optional<QDateTime> initialEndDate, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("customDateRangeDialog"));
    // Read once, so that two missing dates lie exactly one week apart.
    const QDateTime now = qv::scheduler().now().toLocalTime();
    // Dates from the caller are taken unchecked. A start of tomorrow with no end gives an end of
    // now, and the dialog opens with the error shown and Apply disabled.
    startDate_ = initialStartDate ? *initialStartDate : now.addSecs(-kWeekSecs);
    endDate_ = initialEndDate ? *initialEndDate : now;

    auto* start = new DateRow(
        QStringLiteral("Start Date"), [this] { pickStart(); }, this);
    auto* end = new DateRow(
        QStringLiteral("End Date"), [this] { pickEnd(); }, this);
    start->setObjectName(QStringLiteral("startDateRow"));
    end->setObjectName(QStringLiteral("endDateRow"));
    startValue_ = start->value();
    endValue_ = end->value();
    startValue_->setObjectName(QStringLiteral("startDateValue"));
    endValue_->setObjectName(QStringLiteral("endDateValue"));

    error_ = new QWidget(this);
    error_->setObjectName(QStringLiteral("rangeError"));
    auto* errorRow = new QHBoxLayout(error_);
    errorRow->setContentsMargins(8, 0, 8, 0);
    errorRow->setSpacing(6);
    errorRow->addWidget(new QVIcon(MaterialIcon::error, 16, QColor(logs::kRed), error_));
    QLabel* errorText = qv::styledLabel(manropeStyle(12, 400, logs::kRed), error_, qv::Wrap::none);
    errorText->setObjectName(QStringLiteral("rangeErrorText"));
    errorRow->addWidget(errorText, 1);

    auto* cancel = new QVButton(QVButtonParams{}, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QVButtonParams c;
    c.label = QStringLiteral("Cancel");
    c.type = QVButtonType::link;
    c.height = 40;
    c.onPressed = [this] { emit answered(std::nullopt); };
    cancel->apply(std::move(c));
    apply_ = new QVButton(QVButtonParams{}, this);
    apply_->setObjectName(QStringLiteral("applyButton"));
    QVButtonParams a;
    a.label = QStringLiteral("Apply");
    a.width = 110;
    a.height = 40;
    a.onPressed = [this] {
        // Tested again at the press, so an invalid range is never emitted even if the button's
        // state lags behind.
        if (isRangeValid())
            emit answered(DateRange{startDate_, endDate_});
    };
    apply_->apply(std::move(a));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 0, 16, 16);
    col->setSpacing(4);
    col->addWidget(start);
    col->addWidget(end);
    col->addWidget(error_);
    col->addSpacing(12);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addSpacing(8);
    actions->addWidget(apply_);
    col->addLayout(actions);
    setMinimumWidth(380);
    refresh();
}

// The start may lie on the end's own day, since the limits are whole days. The order of the times
// within that day is left to isRangeValid().
void DateRangeDialog::pickStart() {
    const QDate earliest = qv::scheduler().now().toLocalTime().addSecs(-kYearSecs).date();
    pick(startDate_, earliest, endDate_.date(), QStringLiteral("Start Date"),
         [this](QDateTime at) { startDate_ = at; });
}

// Mirrors pickStart(): the days run from the start's day up to today.
void DateRangeDialog::pickEnd() {
    pick(endDate_, startDate_.date(), qv::scheduler().now().toLocalTime().date(),
         QStringLiteral("End Date"), [this](QDateTime at) { endDate_ = at; });
}

// Nothing is stored until both pickers have answered, so cancelling the second one also drops the
// day chosen in the first.
void DateRangeDialog::pick(const QDateTime& initial, const QDate& first, const QDate& last,
                           const QString& title, std::function<void(QDateTime)> apply) {
    QVDatePickerParams dates;
    dates.initial = initial.date();
    dates.first = first;
    dates.last = last;
    dates.title = title;
    dates.cancelLabel = QStringLiteral("Cancel");
    dates.okLabel = QStringLiteral("OK");
    // Copied here because `initial` refers to a member of the dialog and the callback runs later,
    // when only captured values can be relied on.
    const QTime initialTime = initial.time();
    // The dialog can be gone by the time a picker answers. Both callbacks check this before using
    // it, which also protects `apply`, whose closure holds a plain `this`.
    const QPointer<DateRangeDialog> self(this);
    showDatePicker(this, dates, [self, title, initialTime, apply](std::optional<QDate> day) {
        if (!day || !self)
            return;
        QVTimePickerParams times;
        times.initial = initialTime;
        times.title = title;
        times.cancelLabel = QStringLiteral("Cancel");
        times.okLabel = QStringLiteral("OK");
        const QDate picked = *day;
        showTimePicker(self, times, [self, picked, apply](std::optional<QTime> time) {
            if (!time || !self)
                return;
            // Seconds are dropped: repicking 14:07 over 14:07:35 stores 14:07:00. Picking 09:30 on
            // one day for both ends therefore gives equal times, which is not a valid range.
            apply(QDateTime(picked, QTime(time->hour(), time->minute()), Qt::LocalTime));
            self->refresh();
        });
    });
}

void DateRangeDialog::refresh() {
    startValue_->setText(shown(startDate_));
    endValue_->setText(shown(endDate_));
    // The label is found by the object name given in the constructor. The two strings must stay
    // the same, as the result is used without a null check.
    findChild<QLabel*>(QStringLiteral("rangeErrorText"))
        ->setText(t().warning.end_time_must_be_after_start_time());
    // The comparison includes the hidden seconds. With an untouched end of 14:07:35 and a start
    // picked as 14:07 on that day, both rows read the same and the range is still valid.
    qv::setShown(error_, !isRangeValid());
    apply_->setButtonDisabled(!isRangeValid());
}

QVModal* showCustomDateRangeDialog(QWidget* caller, std::optional<QDateTime> initialStartDate,
                                   std::optional<QDateTime> initialEndDate,
                                   std::function<void(std::optional<DateRange>)> done) {
    auto* body = new DateRangeDialog(initialStartDate, initialEndDate);
    auto* modal = new QVModal(QStringLiteral("Select Custom Date Range"), body);
    modal->setObjectName(QStringLiteral("customDateRangeModal"));
    return qv::openForAnswer<DateRange>(caller, modal, body, std::move(done));
}
