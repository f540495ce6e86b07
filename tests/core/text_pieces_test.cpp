// Cutting a long text into pieces for a view: whole lines where a piece holds a line break, never
// half a character.
#include <gtest/gtest.h>

#include <QString>

#include "app/utils/text_pieces.h"

namespace {

struct PieceCase {
    const char* name;
    QString text;
    qsizetype from;
    qsizetype length;
    qsizetype end;
};

const QString kPair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units

class TextPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(TextPieces, EndWhereTheCaseSays) {
    const PieceCase& c = GetParam();
    EXPECT_EQ(textPieceEnd(c.text, c.from, c.length), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextPieces,
    testing::Values(
        PieceCase{"theRestFits", QStringLiteral("ab\ncd"), 0, 5, 5},
        PieceCase{"theRestFitsFromInside", QStringLiteral("ab\ncd"), 3, 2, 5},
        PieceCase{"anEmptyText", QString(), 0, 4, 0},
        PieceCase{"afterTheLastLineBreak", QStringLiteral("ab\ncd\nefgh"), 0, 8, 6},
        PieceCase{"aBreakAtTheLimitIsTaken", QStringLiteral("abc\ndef"), 0, 4, 4},
        PieceCase{"aBreakBeforeFromIsNotLookedAt", QStringLiteral("a\nbcdefgh"), 2, 3, 5},
        PieceCase{"noBreakCutsAtTheLimit", QStringLiteral("abcdefgh"), 0, 3, 3},
        PieceCase{"noBreakNeverSplitsAPair", QStringLiteral("ab") + kPair + "cd", 0, 3, 4},
        PieceCase{"aPairBeforeTheLimitStaysWhole", QStringLiteral("a") + kPair + "cd", 0, 3, 3}),
    [](const testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

} // namespace
