#pragma once
// The signed-in web user's password change: current, new and repeated password, the length
// rule, Cancel and "Change Password". The texts live in the page's form.

#include <functional>

#include <QWidget>

class QLabel;
class QVButton;
class QVInput;
class QVModal;
struct ChangePasswordForm;

class ChangePasswordDialog : public QWidget {
    Q_OBJECT
public:
    ChangePasswordDialog(ChangePasswordForm& form, std::function<void()> onCancel,
                         std::function<void()> onSubmit, QWidget* parent = nullptr);

private:
    void refresh();

    QLabel* title_;
    QVInput* current_;
    QVInput* next_;
    QVInput* confirmation_;
    QLabel* rule_;
    QVButton* cancel_;
    QVButton* submit_;
};

// Opens the dialog over the caller's window. Cancel empties the form and closes it; the action
// leaves closing to the caller.
QVModal* showChangePasswordDialog(QWidget* caller, ChangePasswordForm& form,
                                  std::function<void()> onSubmit);
