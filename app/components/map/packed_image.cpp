/*
 * Packs a 32-bit image row by row into code words and writes chosen rows back. pack notes where
 * each row's codes begin, and unpackRows uses these starts to go straight to a row and to know
 * where it ends. The counts in a row must add up to the image width, since unpacking advances by
 * them alone.
 */
#include "app/components/map/packed_image.h"

#include <algorithm>
#include <cstring>

namespace {

// The top bit marks literals and the other 31 hold the count, which is enough for any int width.
constexpr std::uint32_t kLiterals = 0x80000000u;
// Shorter runs are cheaper kept among the literals.
constexpr int kShortestRun = 3;

bool is32Bit(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
           format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

PackedImage PackedImage::pack(const QImage& image) {
    PackedImage out;
    // A refused image leaves out at its defaults, so its isNull() is true.
    if (image.isNull() || !is32Bit(image.format()))
        return out;
    const int w = image.width();
    const int h = image.height();
    out.size_ = image.size();
    out.dpr_ = image.devicePixelRatio();
    out.format_ = image.format();
    out.rowStarts_.reserve(std::size_t(h) + 1);
    std::vector<std::uint32_t>& words = out.words_;
    for (int y = 0; y < h; ++y) {
        out.rowStarts_.push_back(static_cast<std::uint32_t>(words.size()));
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        int literalsFrom = 0; // the first pixel not yet written
        const auto writeLiterals = [&](int to) {
            if (to <= literalsFrom)
                return;
            words.push_back(kLiterals | static_cast<std::uint32_t>(to - literalsFrom));
            words.insert(words.end(), row + literalsFrom, row + to);
        };
        // Traced for the row A A A A B C C: the run gives 4, A; B and the short C C stay pending
        // and end as literals 3, B, C, C, six words in all.
        int x = 0;
        while (x < w) {
            int end = x + 1;
            while (end < w && row[end] == row[x])
                ++end;
            if (end - x >= kShortestRun) {
                // Pending literals go out before the run, or the pixels would come back in the
                // wrong order.
                writeLiterals(x);
                words.push_back(static_cast<std::uint32_t>(end - x));
                words.push_back(row[x]);
                literalsFrom = end;
            }
            x = end;
        }
        writeLiterals(w);
    }
    // The extra start closes the last row, so unpackRows can read y + 1 for every row.
    out.rowStarts_.push_back(static_cast<std::uint32_t>(words.size()));
    words.shrink_to_fit();
    return out;
}

qsizetype PackedImage::sizeInBytes() const {
    // Capacity, not size, counts the memory really held.
    return static_cast<qsizetype>((words_.capacity() + rowStarts_.capacity()) *
                                  sizeof(std::uint32_t));
}

void PackedImage::unpackRows(int first, int count, uchar* into, qsizetype bytesPerLine) const {
    first = std::max(first, 0);
    // Rows past the bottom are cut off, and their part of the buffer stays untouched.
    const int last = std::min(first + count, size_.height());
    for (int y = first; y < last; ++y, into += bytesPerLine) {
        auto* pixel = reinterpret_cast<std::uint32_t*>(into);
        const std::uint32_t* word = words_.data() + rowStarts_[std::size_t(y)];
        const std::uint32_t* end = words_.data() + rowStarts_[std::size_t(y) + 1];
        while (word < end) {
            const std::uint32_t n = *word & ~kLiterals;
            if (*word++ & kLiterals) {
                std::memcpy(pixel, word, n * sizeof(std::uint32_t));
                word += n;
            } else {
                std::fill_n(pixel, n, *word++);
            }
            pixel += n;
        }
    }
}

QImage PackedImage::unpack() const {
    if (isNull())
        return {};
    QImage image(size_, format_);
    // A failed allocation gives a null image, which must not reach unpackRows.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr_);
    unpackRows(0, size_.height(), image.bits(), image.bytesPerLine());
    return image;
}
