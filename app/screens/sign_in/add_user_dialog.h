#pragma once
// A new local web user: name, password twice and the administrator box, Cancel and "Add User".
// The texts and the box live in the page's form.

#include <functional>

#include <QWidget>

class QLabel;
class QVButton;
class QVCheckbox;
class QVIcon;
class QVInput;
class QVModal;
struct AddUserForm;

class AddUserDialog : public QWidget {
    Q_OBJECT
public:
    AddUserDialog(AddUserForm& form, std::function<void()> onCancel, std::function<void()> onSubmit,
                  QWidget* parent = nullptr);

private:
    void refresh();

    AddUserForm& form_;
    QLabel* title_;
    QVInput* username_;
    QVInput* password_;
    QVInput* confirmation_;
    QVIcon* adminIcon_;
    QLabel* adminTitle_;
    QLabel* adminSubtitle_;
    QVCheckbox* admin_;
    QVButton* cancel_;
    QVButton* submit_;
};

// Opens the dialog over the caller's window. Cancel empties the form and closes it; the action
// leaves closing to the caller.
QVModal* showAddUserDialog(QWidget* caller, AddUserForm& form, std::function<void()> onSubmit);
