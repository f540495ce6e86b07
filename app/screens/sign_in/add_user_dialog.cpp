/*
 * Builds the form for adding a user and opens it in a modal. The inputs and the checkbox work
 * directly on the caller's AddUserForm, so that object has to outlive the dialog. refresh() puts
 * the translated texts and the administrator state on the widgets: once at the end of
 * construction, then after a click on the box and after a change of locale.
 */
#include "app/screens/sign_in/add_user_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/web_dialog_parts.h"
#include "app/screens/sign_in/web_form_state.h"
#include "i18n/translations.h"

using namespace qv::theme;

// The widget pointers have no initial value. titleRow() and formColumn() fill three of them
// through the addresses passed in, so refresh() may run only after both.
AddUserDialog::AddUserDialog(AddUserForm& form, std::function<void()> onCancel,
                             std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), form_(form) {
    setObjectName(QStringLiteral("addUserDialog"));
    QWidget* title = web_dialog::titleRow(0, QColor(), &title_);
    title_->setObjectName(QStringLiteral("addUserTitle"));
    QVInputParams name;
    name.type = QVInputType::text;
    name.controller = &form.username;
    name.prefixIcon = MaterialIcon::person;
    username_ = new QVInput(std::move(name));
    username_->setObjectName(QStringLiteral("newUsernameField"));
    password_ = web_dialog::passwordField("newUserPasswordField", MaterialIcon::lock,
                                          &form.password, &form.showPassword);
    confirmation_ = web_dialog::passwordField("newUserConfirmField", MaterialIcon::lockOpen,
                                              &form.confirmation, &form.showConfirmation);

    auto* adminRow = new QWidget;
    adminRow->setObjectName(QStringLiteral("adminUserRow"));
    auto* row = new QHBoxLayout(adminRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    adminIcon_ = new QVIcon(MaterialIcon::personOutline, 24, QColor(kGrey));
    adminIcon_->setObjectName(QStringLiteral("adminUserIcon"));
    row->addWidget(adminIcon_);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    adminTitle_ = new QLabel;
    adminTitle_->setTextFormat(Qt::PlainText);
    adminTitle_->setFont(manrope(15, 600));
    qv::setTextColor(adminTitle_, QColor(kNavy));
    adminSubtitle_ = new QLabel;
    adminSubtitle_->setTextFormat(Qt::PlainText);
    adminSubtitle_->setFont(manrope(13));
    qv::setTextColor(adminSubtitle_, QColor(kGrey));
    words->addWidget(adminTitle_);
    words->addWidget(adminSubtitle_);
    row->addLayout(words, 1);
    // The form is written first, because refresh() reads the state back from it for the box, the
    // glyph and the colour.
    admin_ = new QVCheckbox(form.isAdmin, [this](bool value) {
        form_.isAdmin = value;
        refresh();
    });
    admin_->setObjectName(QStringLiteral("adminUserBox"));
    row->addWidget(admin_);

    web_dialog::formColumn(this, {title, username_, password_, confirmation_, adminRow}, "addUser",
                           &cancel_, std::move(onCancel), &submit_, std::move(onSubmit));

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    refresh();
}

// Reads nothing but the translations and form_.isAdmin, so it can be repeated at will and leaves
// the typed texts alone. With isAdmin true the icon becomes adminPanelSettings in kNavy, otherwise
// personOutline in kGrey.
void AddUserDialog::refresh() {
    const auto& a = t().authentication_settings;
    title_->setText(a.add_new_user());
    username_->setLabel(a.usernameemail());
    password_->setLabel(a.password());
    confirmation_->setLabel(a.confirm_password());
    adminTitle_->setText(a.admin_user());
    adminSubtitle_->setText(a.grant_administrative_privileges());
    qv::nameAfter(admin_, adminTitle_);
    admin_->setValue(form_.isAdmin);
    adminIcon_->setGlyph(form_.isAdmin ? MaterialIcon::adminPanelSettings
                                       : MaterialIcon::personOutline);
    adminIcon_->setColor(QColor(form_.isAdmin ? kNavy : kGrey));
    cancel_->setLabel(a.cancel());
    submit_->setLabel(a.add_user());
}

// The builder keeps a reference to the form but its own copy of onSubmit. "newUsernameField"
// repeats the object name set in the constructor, so the two must be renamed together.
QVModal* showAddUserDialog(QWidget* caller, AddUserForm& form, std::function<void()> onSubmit) {
    return web_dialog::openForm(
        caller, "addUser",
        [&form, onSubmit = std::move(onSubmit)](std::function<void()> close) {
            return new AddUserDialog(
                form,
                [&form, close] {
                    // The form belongs to the caller and outlives the modal: without this, a
                    // cancelled name and both passwords would reappear at the next opening.
                    form.clear();
                    close();
                },
                onSubmit);
        },
        "newUsernameField");
}
