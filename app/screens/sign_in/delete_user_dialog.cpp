/*
 * Builds a confirmation modal out of a text label and two buttons, then opens it on the caller's
 * modal host. Both buttons close the modal through a guarded pointer, and the red one then calls
 * onDelete. The result is null when there is no host, and onDelete is then never called.
 */
#include "app/screens/sign_in/delete_user_dialog.h"

#include <memory>

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/refresh_on_change.h"
#include "i18n/translations.h"

using namespace qv::theme;

QVModal* showDeleteUserDialog(QWidget* caller, const QString& username,
                              std::function<void()> onDelete) {
    // Looked up before any widget is made, so the early return leaves nothing to free.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 8);
    auto* text = new QLabel;
    text->setObjectName(QStringLiteral("deleteUserText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(manrope(15));
    qv::setTextColor(text, QColor(kNavy));
    column->addWidget(text);
    body->setMinimumWidth(360);
    auto* modal = new QVModal(QString(), body);
    modal->setObjectName(QStringLiteral("deleteUserModal"));
    // Becomes null once the modal is destroyed, so a late press does not touch a dead object.
    const QPointer<QVModal> self(modal);

    QVButtonParams c;
    c.type = QVButtonType::link;
    c.height = 36;
    c.onPressed = [self] {
        if (self)
            self->closeModal();
    };
    auto* cancel = new QVButton(std::move(c));
    cancel->setObjectName(QStringLiteral("deleteUserCancel"));
    QVButtonParams d;
    d.type = QVButtonType::secondary;
    d.height = 36;
    d.color = QColor(kToolkitRed);
    d.border = QVBorder{QColor(kToolkitRed)};
    d.textStyle.color = QColor(Qt::white);
    d.onPressed = [self, onDelete = std::move(onDelete)] {
        if (self)
            self->closeModal();
        // Outside the check on self: the choice is passed on even if the modal is already gone. An
        // empty callback is skipped.
        if (onDelete)
            onDelete();
    };
    auto* confirm = new QVButton(std::move(d));
    confirm->setObjectName(QStringLiteral("deleteUserConfirm"));
    modal->setActions({cancel, confirm});

    // The name is captured by value, since a locale change can run this long after the caller's
    // string is gone.
    auto refresh = [modal, text, cancel, confirm, username] {
        const auto& a = t().authentication_settings;
        modal->setTitle(a.confirm_delete());
        text->setText(a.are_you_sure_you_want_to_delete_user_username(username));
        cancel->setLabel(a.cancel());
        confirm->setLabel(a.delete_());
    };
    (new qv::RefreshOnChange(modal, refresh))->watchLocale();
    refresh();
    return host->open(modal);
}
