#include "app/components/qv_error_text.h"

#include "app/components/theme.h"
#include "app/components/widget_util.h"

QVErrorText::QVErrorText(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setFont(qv::theme::manrope(15, 700));
    qv::setTextColor(this, QColor(qv::theme::kToolkitRed));
    setErrorText(text);
}

void QVErrorText::setErrorText(const QString& text) {
    setText(text);
    // Hidden widgets take no room in a layout, so a column looks exactly as without the line.
    qv::setShown(this, !text.isEmpty());
}
