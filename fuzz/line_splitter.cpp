// The splitter must give the same lines however the bytes are cut: the first byte of the input
// chooses the cut points, the rest is the stream.
#include <cstdint>
#include <cstdlib>

#include "runtime/line_splitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const unsigned step = data[0] % 37 + 1;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 1),
                                static_cast<qsizetype>(size - 1));

    qv::LineSplitter whole;
    const QStringList expected = whole.feedBytes(stream);

    qv::LineSplitter cut;
    QStringList got;
    qsizetype at = 0;
    unsigned n = step;
    while (at < stream.size()) {
        const qsizetype len = std::min<qsizetype>(n, stream.size() - at);
        got << cut.feedBytes(stream.sliced(at, len));
        at += len;
        n = n * 7 % 1031 + 1; // uneven cuts, odd and even
    }
    if (got != expected || cut.pending() != whole.pending())
        std::abort();
    for (const QString& line : got)
        if (line.contains(u'\n') || line.contains(u'\r'))
            std::abort();
    // What the link's line limit reads: no line of the feed, nor the rest held, is longer.
    for (const QString& line : expected)
        if (line.size() > whole.longestLine())
            std::abort();
    if (whole.pending().size() > whole.longestLine())
        std::abort();
    return 0;
}
