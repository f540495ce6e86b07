/*
 * Rounds a fractional gap to whole pixels and fixes the widget to it.
 */
#include "app/components/spacing.h"

Spacing::Spacing(qreal width, qreal height, QWidget* parent)
    : QWidget(parent), size_(qRound(width), qRound(height)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size_);
}
