#pragma once
// The toolkit's time picker: hours and minutes on a 24-hour clock in a dialog over the window.
// The choice reaches the caller by callback (none for Cancel, Escape or a tap outside).

#include <functional>
#include <optional>

#include <QTime>
#include <QWidget>

class QTimeEdit;
class QVButton;
class QVModal;

struct QVTimePickerParams {
    QTime initial;
    QString title;
    QString cancelLabel;
    QString okLabel;
};

class QVTimePicker : public QWidget {
    Q_OBJECT
public:
    explicit QVTimePicker(const QVTimePickerParams& params, QWidget* parent = nullptr);
    QTimeEdit* timeEdit() const { return edit_; }
    QVButton* okButton() const { return ok_; }
    QVButton* cancelButton() const { return cancel_; }

signals:
    void answered(std::optional<QTime> time); // seconds are always zero

private:
    QTimeEdit* edit_;
    QVButton* cancel_;
    QVButton* ok_;
};

QVModal* showTimePicker(QWidget* caller, const QVTimePickerParams& params,
                        std::function<void(std::optional<QTime>)> done);
