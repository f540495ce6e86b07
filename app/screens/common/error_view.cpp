/*
 * Styles a label once for error messages and then replaces its text at each call, adding the
 * contact line on request.
 */
#include "app/screens/common/error_view.h"

#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "i18n/translations.h"

namespace qv {

ErrorView::ErrorView(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("errorView"));
    // Error texts may come from the service.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setContentsMargins(16, 16, 16, 16);
    setFont(theme::manrope(18, 700));
    setTextColor(this, QColor(theme::kToolkitRed));
}

void ErrorView::setError(const QString& text, bool contactLine) {
    setText(contactLine ? withContactLine(text) : text);
}

// A missing translation leaves the text as it is. Otherwise "Failed" becomes "Failed", an empty
// line and the contact sentence; plain text format keeps those line breaks.
QString ErrorView::withContactLine(const QString& text) {
    const auto contact = t()[u"error.please_contact_quorvane_if_the_error_still_persists"];
    return contact ? text + QStringLiteral("\n\n") + (*contact)() : text;
}

QString ErrorView::unknownError() {
    return QStringLiteral("Application encountered an unknown error.");
}

} // namespace qv
