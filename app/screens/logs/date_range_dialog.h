#pragma once
// "Select Custom Date Range": a start and an end, each to the minute, picked with the date and
// then the time picker. Apply is offered only while the end lies after the start.

#include <functional>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QWidget>

class QLabel;
class QVButton;
class QVModal;

using DateRange = std::pair<QDateTime, QDateTime>;

class DateRangeDialog : public QWidget {
    Q_OBJECT
public:
    // Either initial date may be missing: start 7 days before now, end now.
    DateRangeDialog(std::optional<QDateTime> initialStartDate,
                    std::optional<QDateTime> initialEndDate, QWidget* parent = nullptr);

    QDateTime startDate() const { return startDate_; }
    QDateTime endDate() const { return endDate_; }
    bool isRangeValid() const { return endDate_ > startDate_; }

signals:
    void answered(std::optional<DateRange> range);

private:
    void pickStart();
    void pickEnd();
    // The date picker, then the time picker; `apply` gets the combined local time.
    void pick(const QDateTime& initial, const QDate& first, const QDate& last, const QString& title,
              std::function<void(QDateTime)> apply);
    void refresh();

    QDateTime startDate_;
    QDateTime endDate_;
    QLabel* startValue_;
    QLabel* endValue_;
    QWidget* error_;
    QVButton* apply_;
};

// Opens the dialog over the caller's window; done runs once with the range, or none.
QVModal* showCustomDateRangeDialog(QWidget* caller, std::optional<QDateTime> initialStartDate,
                                   std::optional<QDateTime> initialEndDate,
                                   std::function<void(std::optional<DateRange>)> done);
