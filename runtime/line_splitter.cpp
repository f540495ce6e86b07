#include "runtime/line_splitter.h"

namespace qv {

QStringList LineSplitter::feedBytes(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype n = bytes.size();
    if (n == 0)
        return {};
    const qsizetype whole = (n + (haveOddByte_ ? 1 : 0)) / 2;
    QString text(whole, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    if (haveOddByte_) {
        *out++ = char16_t(oddByte_ | (p[0] << 8));
        haveOddByte_ = false;
        ++p;
        --n;
    }
    for (qsizetype i = 0; i + 1 < n; i += 2)
        *out++ = char16_t(p[i] | (p[i + 1] << 8));
    if (n % 2 == 1) {
        haveOddByte_ = true;
        oddByte_ = p[n - 1];
    }
    // Code units are kept as they are, so a surrogate pair split between two reads joins again
    // in current_.
    return feedText(text);
}

QStringList LineSplitter::feedText(QStringView text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    if (skipNextLf_ && n > 0) {
        skipNextLf_ = false;
        if (text[0] == u'\n')
            start = 1;
    }
    for (qsizetype i = start; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r')
            continue;
        current_.append(text.mid(start, i - start));
        lines.append(current_);
        current_.clear();
        if (c == u'\r') {
            if (i + 1 < n) {
                if (text[i + 1] == u'\n')
                    ++i;
            } else {
                skipNextLf_ = true;
            }
        }
        start = i + 1;
    }
    current_.append(text.mid(start));
    return lines;
}

} // namespace qv
