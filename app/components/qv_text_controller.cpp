/*
 * Keeps a field's text and cursor together, holds the cursor between 0 and the text's length, and
 * emits changed() only on a difference.
 */
#include "app/components/qv_text_controller.h"

void QVTextController::setText(const QString& text, int cursor) {
    const int c = cursor < 0 ? int(text.size()) : qMin(cursor, int(text.size()));
    if (text == text_ && c == cursor_)
        return;
    text_ = text;
    cursor_ = c;
    emit changed();
}

void QVTextController::setCursorPosition(int cursor) {
    const int c = qBound(0, cursor, int(text_.size()));
    if (c == cursor_)
        return;
    cursor_ = c;
    emit changed();
}
