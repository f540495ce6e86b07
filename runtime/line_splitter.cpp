#include "runtime/line_splitter.h"

#include <algorithm>
#include <cstring>

#include <QSysInfo>

namespace qv {

QStringList LineSplitter::feedBytes(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype n = bytes.size();
    if (n == 0)
        return {};
    // Decoded straight onto the held-back text: a long line is copied once, not per read.
    const qsizetype from = current_.size();
    current_.resize(from + (n + (haveOddByte_ ? 1 : 0)) / 2);
    char16_t* out = reinterpret_cast<char16_t*>(current_.data()) + from;
    if (haveOddByte_) {
        *out++ = char16_t(oddByte_ | (p[0] << 8));
        haveOddByte_ = false;
        ++p;
        --n;
    }
    const qsizetype units = n / 2;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(out, p, static_cast<std::size_t>(units) * 2);
    } else {
        for (qsizetype i = 0; i < units; ++i)
            out[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    }
    if (n % 2 == 1) {
        haveOddByte_ = true;
        oddByte_ = p[n - 1];
    }
    // Code units are kept as they are, so a surrogate pair split between two reads joins again
    // in current_.
    return takeLines(from);
}

QStringList LineSplitter::feedText(QStringView text) {
    const qsizetype from = current_.size();
    current_.append(text);
    return takeLines(from);
}

void LineSplitter::clear() {
    current_ = QString();
    longest_ = 0;
    skipNextLf_ = false;
    haveOddByte_ = false;
}

QStringList LineSplitter::takeLines(qsizetype from) {
    QStringList lines;
    longest_ = 0;
    const qsizetype n = current_.size();
    // Where the line being collected starts in current_.
    qsizetype start = 0;
    if (skipNextLf_ && from < n) {
        skipNextLf_ = false;
        // A "\r" ended the previous piece, so its line was taken and nothing is held before it.
        if (current_[from] == u'\n')
            start = from = from + 1;
    }
    const char16_t* text = reinterpret_cast<const char16_t*>(current_.constData());
    // The next "\n" and "\r" at or after i, n when there is none: each is searched for (with
    // Qt's vectorised search) only once it has been passed, so a long line is scanned twice
    // quickly rather than unit by unit.
    const auto next = [&](char16_t c, qsizetype at) {
        const qsizetype k = QStringView(current_).indexOf(QChar(c), at);
        return k < 0 ? n : k;
    };
    qsizetype nextLf = -1, nextCr = -1;
    qsizetype i = from;
    while (i < n) {
        if (nextLf < i)
            nextLf = next(u'\n', i);
        if (nextCr < i)
            nextCr = next(u'\r', i);
        i = std::min(nextLf, nextCr);
        if (i == n)
            break;
        const char16_t c = text[i];
        qsizetype after = i + 1;
        if (c == u'\r') {
            if (after < n) {
                if (text[after] == u'\n')
                    ++after;
            } else {
                skipNextLf_ = true;
            }
        }
        if (start == 0 && after == n) {
            // The usual case, the line ends the piece: handed over without a copy.
            QString line = std::move(current_);
            line.truncate(i);
            current_ = QString();
            longest_ = std::max(longest_, i);
            lines.append(std::move(line));
            return lines;
        }
        if (start == 0 && i > n - after) {
            // A long line whose end came with the start of the next: handed over without a
            // copy, and the shorter rest copied instead.
            QString line = std::move(current_);
            current_ = line.sliced(after);
            line.truncate(i);
            lines.append(std::move(line));
            lines.append(takeLines(0));
            longest_ = std::max(longest_, i);
            return lines;
        }
        lines.append(current_.mid(start, i - start));
        longest_ = std::max(longest_, i - start);
        start = i = after;
    }
    if (start > 0)
        current_.remove(0, start);
    longest_ = std::max(longest_, current_.size());
    return lines;
}

} // namespace qv
