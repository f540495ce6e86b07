#include "app/components/qv_error_text.h"

#include "app/components/accessibility/announcement.h"
#include "app/components/accessibility/kit_accessible.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"

QVErrorText::QVErrorText(const QString& text, QWidget* parent) : QLabel(parent) {
    qv::a11y::traits(this).role = QAccessible::AlertMessage;
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(qv::theme::manrope(15, 700));
    qv::setTextColor(this, QColor(qv::theme::kToolkitRed));
    setErrorText(text);
}

void QVErrorText::setErrorText(const QString& text) {
    // Spoken once for each new error, not at every refresh that gives the same words.
    const bool news = !text.isEmpty() && text != this->text();
    setText(text);
    // Hidden widgets take no room in a layout, so a column looks exactly as without the line.
    qv::setShown(this, !text.isEmpty());
    if (news) {
        qv::a11y::raiseEvent(this, QAccessible::Alert);
        qv::a11y::announce(this, text);
    }
}
