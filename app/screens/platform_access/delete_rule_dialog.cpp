/*
 * Builds the confirmation form, wraps it in a modal and opens that in the modal host found from
 * the caller's widget. Both buttons close the modal; the confirming one first starts the deletion
 * of the rule through the provider. The button handlers run after the function has returned, so
 * they carry the rule key by value and guarded pointers to everything else.
 */
#include "app/screens/platform_access/delete_rule_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/platform_access_provider.h"
#include "app/screens/common/start_from_page.h"
#include "i18n/translations.h"

QVModal* showConfirmDeleteDialog(QWidget* parent, PlatformAccessProvider& platform,
                                 std::int64_t key) {
    QVModalHost* host = QVModalHost::of(parent);
    if (!host)
        return nullptr;
    // Nothing is allocated before the host check above: body and modal are made without a parent,
    // so an early return here would leave them behind.
    auto* body = new QWidget;
    body->setFixedSize(316, 180);
    auto* question =
        new QLabel(t().anonymisation_platform.are_you_sure_you_want_to_delete_this_route(), body);
    question->setObjectName(QStringLiteral("deleteQuestion"));
    question->setAlignment(Qt::AlignCenter);
    question->setWordWrap(true);
    question->setFont(qv::theme::manrope(14));
    qv::setTextColor(question, QColor(qv::theme::kNavy));

    auto* modal = new QVModal(t().anonymisation_platform.delete_confirmation(), body);
    modal->setObjectName(QStringLiteral("deleteConfirmation"));
    // The modal exists before its buttons because their handlers capture it. A QPointer reads as
    // null once its object is destroyed.
    const QPointer<QVModal> guard(modal);
    const QPointer<PlatformAccessProvider> holder(&platform);
    QVButtonParams confirm;
    confirm.width = qv::kFill;
    confirm.height = 44;
    confirm.label = t().common.delete_();
    // The modal closes right after the deletion is handed over, without waiting for its result. If
    // the provider or the calling widget is gone, the press only closes.
    confirm.onPressed = [guard, holder, key, page = QPointer<QWidget>(parent)] {
        if (holder && page)
            qv::startFromPage(page, holder->deletePlatformRoute(key),
                              QStringLiteral("platform rule delete"));
        if (guard)
            guard->closeModal();
    };
    auto* yes = new QVButton(std::move(confirm), body);
    yes->setObjectName(QStringLiteral("confirmDeleteButton"));
    QVButtonParams cancel;
    cancel.width = qv::kFill;
    cancel.height = 44;
    cancel.type = QVButtonType::secondary;
    cancel.label = t().common.cancel();
    cancel.onPressed = [guard] {
        if (guard)
            guard->closeModal();
    };
    auto* no = new QVButton(std::move(cancel), body);
    no->setObjectName(QStringLiteral("cancelDeleteButton"));

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(0);
    // Equal stretches above and below keep the group vertically centred in the fixed height.
    column->addStretch(1);
    column->addWidget(question);
    column->addSpacing(20);
    column->addWidget(yes);
    column->addSpacing(10);
    column->addWidget(no);
    column->addStretch(1);
    return host->open(modal);
}
