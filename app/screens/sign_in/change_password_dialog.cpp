/*
 * Builds the password change form from the shared web dialog parts and opens it as a modal. The
 * three fields are given pointers into the caller's ChangePasswordForm, so that form must outlive
 * the dialog. The constructor makes the widgets without wording; refresh() then sets every text,
 * and runs again on each locale change. Cancel goes through a callback that empties the form,
 * while submit is passed on as given.
 */
#include "app/screens/sign_in/change_password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/sign_in/web_dialog_parts.h"
#include "app/screens/sign_in/web_form_state.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// The top byte is alpha, so 0xFF is opaque, and E3, F2, FD are red, green and blue.
constexpr QRgb kInfoBackground = 0xFFE3F2FD;
constexpr QRgb kInfoText = 0xFF1565C0;

// The light-blue box with the length rule.
class InfoBox : public QWidget {
public:
    // Hands the label back through the pointer, because its wording belongs to the dialog's
    // refresh().
    explicit InfoBox(QLabel** text) {
        setObjectName(QStringLiteral("passwordRuleBox"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(8);
        // Kept at the top, so the icon stays beside the first line when the rule wraps.
        row->addWidget(new QVIcon(MaterialIcon::infoOutline, 20, QColor(kInfoText)), 0,
                       Qt::AlignTop);
        *text = new QLabel;
        (*text)->setObjectName(QStringLiteral("passwordRule"));
        (*text)->setTextFormat(Qt::PlainText);
        (*text)->setWordWrap(true);
        (*text)->setFont(manrope(13, 500));
        qv::setTextColor(*text, QColor(kInfoText));
        row->addWidget(*text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would outline the box.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kInfoBackground));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

ChangePasswordDialog::ChangePasswordDialog(ChangePasswordForm& form, std::function<void()> onCancel,
                                           std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("changePasswordDialog"));
    QWidget* title = web_dialog::titleRow(MaterialIcon::key, QColor(kLinkBlue), &title_);
    title_->setObjectName(QStringLiteral("changePasswordTitle"));
    current_ = web_dialog::passwordField("currentPasswordField", MaterialIcon::lock, &form.current,
                                         &form.showCurrent);
    next_ = web_dialog::passwordField("newPasswordField", MaterialIcon::lock, &form.next,
                                      &form.showNext);
    confirmation_ = web_dialog::passwordField("confirmNewPasswordField", MaterialIcon::lock,
                                              &form.confirmation, &form.showConfirmation);
    auto* rule = new InfoBox(&rule_);
    // This call fills cancel_ and submit_ through their addresses, so it must come before the
    // refresh() below, which sets their labels.
    web_dialog::formColumn(this, {title, current_, next_, confirmation_, rule}, "changePassword",
                           &cancel_, std::move(onCancel), &submit_, std::move(onSubmit));

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    refresh();
}

// The title and the submit button share one translation, so changing that text changes both.
void ChangePasswordDialog::refresh() {
    const auto& a = t().authentication_settings;
    title_->setText(a.change_password());
    current_->setLabel(a.current_password());
    next_->setLabel(a.new_password());
    confirmation_->setLabel(a.confirm_new_password());
    rule_->setText(a.password_must_be_at_least_12_characters_long());
    cancel_->setLabel(a.cancel());
    submit_->setLabel(a.change_password());
}

QVModal* showChangePasswordDialog(QWidget* caller, ChangePasswordForm& form,
                                  std::function<void()> onSubmit) {
    return web_dialog::openForm(
        caller, "changePassword",
        [&form, onSubmit = std::move(onSubmit)](std::function<void()> close) {
            return new ChangePasswordDialog(
                form,
                [&form, close] {
                    // The form is emptied before close(), so nothing captured here is needed once
                    // the dialog has been told to go.
                    form.clear();
                    close();
                },
                onSubmit);
        },
        "currentPasswordField");
}
