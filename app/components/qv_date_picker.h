#pragma once
// The toolkit's date picker: a month calendar in a dialog over the window, limited to a range of
// days. The choice reaches the caller by callback (none for Cancel, Escape or a tap outside).

#include <functional>
#include <optional>

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QVButton;
class QVModal;

struct QVDatePickerParams {
    QDate initial;
    QDate first; // earliest day offered
    QDate last;  // latest day offered
    QString title;
    QString cancelLabel;
    QString okLabel;
};

class QVDatePicker : public QWidget {
    Q_OBJECT
public:
    // The range is widened to hold the initial day, so that it can always be shown and kept.
    explicit QVDatePicker(const QVDatePickerParams& params, QWidget* parent = nullptr);
    QCalendarWidget* calendar() const { return calendar_; }
    QVButton* okButton() const { return ok_; }
    QVButton* cancelButton() const { return cancel_; }

signals:
    void answered(std::optional<QDate> date);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QCalendarWidget* calendar_;
    QVButton* cancel_;
    QVButton* ok_;
};

// Opens the picker in the modal host of caller's window; done runs once when it closes.
QVModal* showDatePicker(QWidget* caller, const QVDatePickerParams& params,
                        std::function<void(std::optional<QDate>)> done);
