/*
 * Builds the shared parts of the user dialogs and opens a form as a modal. A caller passes
 * openForm a function that makes the body; that function can use titleRow and passwordField for
 * the rows and formColumn to lay them out above the two buttons. Created widgets are handed back
 * through return values or out parameters so that the caller can set their texts later. The names
 * given to the widgets matter, since openForm finds the field to focus by its object name.
 */
#include "app/screens/sign_in/web_dialog_parts.h"

#include <memory>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

using namespace qv::theme;

namespace web_dialog {

QWidget* titleRow(char16_t glyph, QColor color, QLabel** title) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (glyph)
        layout->addWidget(new QVIcon(glyph, 24, color));
    *title = new QLabel;
    (*title)->setTextFormat(Qt::PlainText);
    (*title)->setFont(manrope(20, 700));
    qv::setTextColor(*title, QColor(kNavy));
    layout->addWidget(*title, 1);
    return row;
}

QVInput* passwordField(const char* name, char16_t prefix, QVTextController* controller,
                       bool* shown) {
    QVInputParams p;
    p.type = QVInputType::password;
    p.controller = controller;
    p.prefixIcon = prefix;
    // The field starts from the caller's flag and writes each change back to it, so a form opened
    // again shows or hides the text as it was left.
    p.textShown = *shown;
    p.eyeShowsNextState = true;
    p.onTextShownChanged = [shown](bool now) { *shown = now; };
    auto* field = new QVInput(std::move(p));
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

void formColumn(QWidget* body, const QList<QWidget*>& rows, const char* name, QVButton** cancel,
                std::function<void()> onCancel, QVButton** submit, std::function<void()> onSubmit) {
    QVButtonParams c;
    c.type = QVButtonType::link;
    c.height = 36;
    c.onPressed = std::move(onCancel);
    *cancel = new QVButton(std::move(c));
    (*cancel)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Cancel"));
    QVButtonParams s;
    s.height = 36;
    s.onPressed = std::move(onSubmit);
    *submit = new QVButton(std::move(s));
    (*submit)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Submit"));
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addStretch(1);
    actions->addWidget(*cancel);
    actions->addWidget(*submit);

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);
    // The rows are added in list order, and adding them to the layout makes them children of the
    // body, which then owns them.
    for (QWidget* row : rows)
        column->addWidget(row);
    column->addLayout(actions);
    // The 48 is the left and right margin of 24 each, so the rows keep the full content width: 400
    // + 48 = 448.
    body->setFixedWidth(kContentWidth + 48);
}

QVModal* openForm(QWidget* caller, const char* name,
                  const std::function<QWidget*(std::function<void()> close)>& make,
                  const char* firstField) {
    // Looked up before the body is made: without a host nothing is built, and the caller gets
    // null.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    // The body needs a close function before the modal around it exists. The function therefore
    // shares this holder, which is filled once the modal is made; called earlier, or after the
    // modal is destroyed, it finds null and does nothing.
    auto self = std::make_shared<QPointer<QVModal>>();
    QWidget* body = make([self] {
        if (*self)
            (*self)->closeModal();
    });
    auto* modal = new QVModal(QString(), body);
    modal->setObjectName(QString::fromLatin1(name) + QStringLiteral("Modal"));
    *self = modal;
    host->open(modal);
    // The search goes by object name, and a name that matches no child leaves the focus where it
    // was.
    if (auto* field = body->findChild<QWidget*>(QString::fromLatin1(firstField)))
        field->setFocus(Qt::OtherFocusReason);
    return modal;
}

} // namespace web_dialog
