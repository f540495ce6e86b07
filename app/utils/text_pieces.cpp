/*
 * Finds one cut per call; passing each result back as `from` walks the whole text.
 */
#include "app/utils/text_pieces.h"

qsizetype textPieceEnd(QStringView text, qsizetype from, qsizetype length) {
    if (text.size() - from <= length)
        return text.size();
    // For "ab\ncdef" with from 0 and length 5 the result is 3, so the break stays with the earlier
    // piece.
    const qsizetype lineEnd = text.sliced(from, length).lastIndexOf(u'\n');
    if (lineEnd >= 0)
        return from + lineEnd + 1;
    const qsizetype limit = from + length;
    return text[limit - 1].isHighSurrogate() ? limit + 1 : limit;
}
