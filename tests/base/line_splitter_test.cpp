/*
 * Feeds UTF-16LE bytes to qv::LineSplitter in pieces and compares the finished lines with the
 * expected ones. The table covers LF, CR and CRLF, whole or split between chunks, and also checks
 * the unfinished text in pending(); the second test cuts one text at odd and even byte places. A
 * splitter carries state from one feedBytes call to the next, so each row or cut starts with a
 * fresh one and gets its bytes in order.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "runtime/line_splitter.h"

namespace {

// Writes the low byte first whatever the machine's byte order: U+1F600, the surrogates D83D DE00,
// becomes 3D D8 00 DE.
QByteArray le(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xff));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

struct SplitRow {
    const char* name;
    std::vector<QString> chunks;
    QStringList lines;
    QString held;
};

} // namespace

TEST(LineSplitter, ChunksToLines) {
    const QString big(1500, QChar(u'x'));
    const SplitRow rows[] = {
        {"cr_then_lf_next_chunk", {"a\r", "\nb\n"}, {"a", "b"}, ""},
        {"lone_cr", {"a\rb"}, {"a"}, "b"},
        {"crlf_in_one_chunk", {"a\r\nb\r\n"}, {"a", "b"}, ""},
        {"empty_line_between", {"a\n\nb\n"}, {"a", "", "b"}, ""},
        {"two_lines_one_chunk", {"a\nb\n"}, {"a", "b"}, ""},
        {"held_back", {"abc"}, {}, "abc"},
        {"held_then_completed", {"ab", "c", "\n"}, {"abc"}, ""},
        {"cr_cr_is_two_ends", {"a\r", "\r", "\n"}, {"a", ""}, ""},
        {"lf_after_cr_only_once", {"a\r", "\n", "\n"}, {"a", ""}, ""},
        {"long_line_in_pieces",
         {big.left(512), big.mid(512, 512), big.mid(1024), "\r", "\n"},
         {big},
         ""},
        {"long_line_ends_with_the_next_begun",
         {big.left(700), big.mid(700) + "\r\nx\ny", "\n"},
         {big, "x", "y"},
         ""},
        {"long_line_ends_with_a_cr_after_the_next", {big + "\nx\r", "\n"}, {big, "x"}, ""},
        {"long_line_ends_with_a_short_one_held", {big + "\nxy"}, {big}, "xy"},
    };
    for (const auto& row : rows) {
        qv::LineSplitter s;
        QStringList got;
        for (const auto& chunk : row.chunks)
            got << s.feedBytes(le(chunk));
        EXPECT_EQ(got, row.lines) << row.name;
        EXPECT_EQ(s.pending(), row.held) << row.name;
    }
}

TEST(LineSplitter, ByteCutsAnywhereKeepTheText) {
    // A surrogate pair (U+1F600), a non-ASCII letter and a NUL-free line of 3000 bytes, cut at
    // every odd and even place, including inside the pair.
    const QString text =
        QString::fromUtf8("h\xC3\xA9llo \xF0\x9F\x98\x80 world ") + QString(1480, QChar(u'z'));
    const QByteArray bytes = le(text + "\r\nnext\n");
    // Six units, bytes 0 to 11, come before the pair, so 13 cuts inside its high surrogate and 15
    // inside its low one; size - 1 cuts the last LF in half.
    for (qsizetype cut : {qsizetype(1), qsizetype(13), qsizetype(15), qsizetype(1023),
                          qsizetype(1024), bytes.size() - 1}) {
        qv::LineSplitter s;
        QStringList got = s.feedBytes(QByteArrayView(bytes).first(cut));
        got << s.feedBytes(QByteArrayView(bytes).sliced(cut));
        EXPECT_EQ(got, QStringList({text, "next"})) << "cut at " << cut;
    }
    // One byte at a time.
    qv::LineSplitter s;
    QStringList got;
    for (char b : bytes)
        got << s.feedBytes(QByteArrayView(&b, 1));
    EXPECT_EQ(got, QStringList({text, "next"}));
}
