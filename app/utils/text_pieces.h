#pragma once
// A long text cut into pieces that a view can take one at a time.

#include <QStringView>

// Where the piece of `text` that starts at `from` ends: at most `length` characters on, after
// the last line break in them where there is one, and never between the two halves of a
// surrogate pair; the text's end when less than `length` is left.
qsizetype textPieceEnd(QStringView text, qsizetype from, qsizetype length);
