/*
 * Shows a month calendar and turns the pressed button into an optional day. The picker widget lays
 * out the calendar alone and creates the two buttons, which showDatePicker hands to the dialog as
 * its actions. Either button ends in the answered signal, with the selected day for OK and nullopt
 * for Cancel, and openForAnswer ties the dialog and the body to the caller's callback.
 */
#include "app/components/qv_date_picker.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPainter>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "app/components/focus_ring.h"
#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/theme.h"

using namespace qv::theme;

namespace {

// The three colours go in by position: %1 for navigation text and selectable days, %2 for the
// selected day's background, %3 for days the calendar disables because they lie outside the range.
QString calendarStyle() {
    return QStringLiteral(
               "QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
               "QCalendarWidget QToolButton { color: %1; background: transparent; border: none;"
               " font-weight: 700; padding: 4px 8px; }"
               "QCalendarWidget QToolButton::menu-indicator { image: none; }"
               "QCalendarWidget QAbstractItemView { background: white; outline: 0;"
               " selection-background-color: %2; selection-color: white; }"
               "QCalendarWidget QAbstractItemView:enabled { color: %1; }"
               "QCalendarWidget QAbstractItemView:disabled { color: %3; }"
               "QCalendarWidget QSpinBox { color: %1; }")
        .arg(QColor(kNavy).name(), QColor(kCyan).name(), QColor(kStatusInactive).name());
}

} // namespace

// Both button handlers run on a press, not here, so OK reads whichever day is selected at that
// moment.
QVDatePicker::QVDatePicker(const QVDatePickerParams& params, QWidget* parent)
    : QWidget(parent), calendar_(new QCalendarWidget(this)),
      cancel_(qv::dialogTextButton(
          params.cancelLabel, [this] { emit answered(std::nullopt); }, this)),
      ok_(qv::dialogTextButton(
          params.okLabel, [this] { emit answered(calendar_->selectedDate()); }, this)) {
    setObjectName(QStringLiteral("datePicker"));
    calendar_->setObjectName(QStringLiteral("datePickerCalendar"));
    // The dialog's title says which day this is.
    calendar_->setAccessibleName(params.title);
    cancel_->setObjectName(QStringLiteral("datePickerCancel"));
    ok_->setObjectName(QStringLiteral("datePickerOk"));

    // Widens the range rather than moving the initial day: an initial day of 5 March with a range
    // of 10 to 20 March gives 5 to 20 March.
    const QDate first = qMin(params.first, params.initial);
    const QDate last = qMax(params.last, params.initial);
    // English day and month names, like the dialogs that open the picker.
    calendar_->setLocale(QLocale::c());
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(false);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar_->setDateRange(first, last);
    // The range above already contains this day, so the calendar accepts it as it stands.
    calendar_->setSelectedDate(params.initial);
    calendar_->setFont(manrope(13));
    calendar_->setStyleSheet(calendarStyle());
    // QCalendarWidget draws Saturday and Sunday in red by default; these formats give them the
    // colour of the other days.
    QTextCharFormat weekend;
    weekend.setForeground(QColor(kNavy));
    calendar_->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar_->setWeekdayTextFormat(Qt::Sunday, weekend);
    QTextCharFormat header;
    header.setForeground(QColor(kGrey));
    calendar_->setHeaderTextFormat(header);
    calendar_->setMinimumSize(300, 240);
    // The calendar hands its focus to its grid of days; the ring goes around the whole calendar.
    if (auto* days = calendar_->findChild<QAbstractItemView*>())
        qv::focus::follow(days, this);

    auto* col = new QVBoxLayout(this);
    // Room above the calendar for its focus ring.
    col->setContentsMargins(16, 4, 16, 12);
    col->addWidget(calendar_, 1);
}

// The picker paints the ring, since it lies 3 px outside the calendar, where the calendar itself
// cannot draw. The layout margins must stay wide enough for it.
void QVDatePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    qv::focus::paintRing(p, calendar_, QRectF(calendar_->geometry()).adjusted(-3, -3, 3, 3), 6);
}

QVModal* showDatePicker(QWidget* caller, const QVDatePickerParams& params,
                        std::function<void(std::optional<QDate>)> done) {
    auto* body = new QVDatePicker(params);
    auto* modal = new QVModal(params.title, body);
    modal->setObjectName(QStringLiteral("datePickerDialog"));
    // The buttons were created as children of the body but are in no layout there; the dialog
    // places them.
    modal->setActions({body->cancelButton(), body->okButton()});
    return qv::openForAnswer<QDate>(caller, modal, body, std::move(done));
}
