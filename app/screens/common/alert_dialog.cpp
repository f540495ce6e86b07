/*
 * Builds a modal dialog from a description and opens it in the host found for the caller. The
 * description gives its texts as functions, which are kept in one refresh closure: it fills the
 * dialog before it opens and runs again when the language changes. A pressed action first closes
 * the dialog and then runs its own callback.
 */
#include "app/screens/common/alert_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/modal_answer.h"
#include "app/components/qv_button.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/refresh_on_change.h"

using namespace qv::theme;

namespace qv {

QVModal* showAlertDialog(QWidget* caller, AlertSpec spec) {
    QVModalHost* host = QVModalHost::of(caller);
    // Checked before anything is created, so the early return leaves no widgets behind.
    if (!host)
        return nullptr;
    auto* text = new QLabel;
    text->setObjectName(spec.objectName + QStringLiteral("Text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(manrope(14));
    qv::setTextColor(text, QColor(kNavy));
    // Decided once, at opening: a title that is empty now gets no title row later, even if its
    // function then returns text.
    const bool titled = spec.title && !spec.title().isEmpty();
    // Without a title row the text supplies the 24 px above itself; with one, that gap is left
    // out.
    text->setContentsMargins(24, titled ? 0 : 24, 24, 8);
    auto* modal = new QVModal(titled ? spec.title() : QString(), text);
    modal->setObjectName(spec.objectName);
    modal->setDismissable(spec.dismissable);

    QList<QWidget*> buttons;
    QList<QPair<QVButton*, std::function<QString()>>> labels;
    // Guarded, because a button's handler can be called when the dialog is already gone; the
    // action's own callback still runs then.
    const QPointer<QVModal> self(modal);
    for (const AlertAction& action : spec.actions) {
        auto onPressed = [self, run = action.onPressed] {
            if (self)
                self->closeModal();
            if (run)
                run();
        };
        QVButton* button = nullptr;
        if (action.raised) {
            QVButtonParams p;
            p.type = QVButtonType::primary;
            p.height = 36;
            p.icon = action.icon;
            p.onPressed = std::move(onPressed);
            button = new QVButton(std::move(p));
        } else {
            // Made without a label: the refresh below sets the labels of both kinds of button.
            button = dialogTextButton(QString(), std::move(onPressed), nullptr);
        }
        button->setObjectName(action.objectName);
        buttons.append(button);
        labels.append({button, action.label});
    }
    modal->setActions(buttons);

    // Holds plain pointers to the dialog, its text and its buttons, so it must not run once the
    // dialog is destroyed.
    auto refresh = [modal, text, titled, title = spec.title, body = spec.text, labels] {
        if (titled)
            modal->setTitle(title());
        text->setText(body());
        for (const auto& [button, label] : labels)
            button->setLabel(label());
    };
    // The first run fills the text and the button labels, which are still empty here, before the
    // host shows the dialog.
    refresh();
    (new RefreshOnChange(modal, refresh))->watchLocale();
    return host->open(modal);
}

} // namespace qv
