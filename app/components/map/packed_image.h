#pragma once
// A 32-bit picture held with its rows run-length coded: the map's layer while it is not moving. Its
// sea and land are long runs of one colour, so it takes a small part of the room of its pixels,
// and a row comes back exactly as it was, at about the speed of a copy.

#include <cstdint>
#include <vector>

#include <QImage>

class PackedImage {
public:
    PackedImage() = default;
    // A null image for a picture that is not of 32 bits a pixel.
    static PackedImage pack(const QImage& image);

    bool isNull() const { return size_.isEmpty(); }
    QSize size() const { return size_; }
    qreal devicePixelRatio() const { return dpr_; }
    QImage::Format format() const { return format_; }
    qsizetype sizeInBytes() const;

    QImage unpack() const;
    // Writes rows [first, first + count) of the picture, each at bytesPerLine from the last.
    void unpackRows(int first, int count, uchar* into, qsizetype bytesPerLine) const;

private:
    QSize size_;
    qreal dpr_ = 1;
    QImage::Format format_ = QImage::Format_Invalid;
    // Per row, codes of a count with the literal bit, each followed by one pixel (a run) or by
    // count pixels (literals).
    std::vector<std::uint32_t> words_;
    std::vector<std::uint32_t> rowStarts_; // into words_, one per row and one past the last
};
