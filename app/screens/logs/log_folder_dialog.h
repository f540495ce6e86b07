#pragma once
// "Change Log Path": a folder field over the current folder, Cancel and Save. Both audit-log tabs
// open it; the typed text reaches the opener only through Save.

#include <functional>

#include <QWidget>

class QLabel;
class QLineEdit;
class QVButton;
class QVModal;

class LogFolderDialog : public QWidget {
    Q_OBJECT
public:
    explicit LogFolderDialog(const QString& current, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

signals:
    void answered(std::optional<QString> typed);

private:
    QLabel* label_;
    QLineEdit* field_;
    QLabel* current_;
    QVButton* cancel_;
    QVButton* save_;
};

// Opens the dialog over the caller's window; onSave gets the field's text as typed.
QVModal* showLogFolderDialog(QWidget* caller, const QString& current,
                             std::function<void(QString typed)> onSave);
