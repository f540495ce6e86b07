// The packed picture of the map's layer: every row comes back as it was.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <QImage>

#include "app/components/map/packed_image.h"

namespace {

QImage picture(int w, int h, QImage::Format format, const std::function<QRgb(int, int)>& colour) {
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour(x, y);
    return image;
}

TEST(PackedImage, GivesBackEveryPixelOfRunsLiteralsAndTheirBorders) {
    std::mt19937 random(7);
    // Runs of every short length around the shortest packed run, rows ending in a run or in
    // literals, single pixels, noise (no run at all) and one colour.
    const auto runs = [](int x, int y) { return QRgb(0xff000000u | ((x / (1 + y % 5)) % 3)); };
    const auto noise = [&random](int, int) { return QRgb(random()); };
    const struct {
        const char* name;
        QSize size;
        std::function<QRgb(int, int)> colour;
        bool small; // packs into much less room than its pixels
    } cases[] = {
        {"one colour", {333, 17}, [](int, int) { return QRgb(0xff336699u); }, true},
        {"runs of 1 to 5", {97, 40}, runs, false},
        {"noise", {64, 9}, noise, false},
        {"one pixel", {1, 1}, [](int, int) { return QRgb(0x80402010u); }, false},
        {"one column", {1, 50}, runs, false},
        {"stripes",
         {200, 30},
         [](int x, int) { return QRgb(x < 100 ? 0xff00ff00u : 0xff0000ffu); },
         true},
    };
    for (const auto& c : cases)
        for (const QImage::Format format :
             {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
            QImage image = picture(c.size.width(), c.size.height(), format, c.colour);
            image.setDevicePixelRatio(2);
            const PackedImage packed = PackedImage::pack(image);
            ASSERT_FALSE(packed.isNull()) << c.name;
            const QImage back = packed.unpack();
            EXPECT_EQ(back, image) << c.name;
            EXPECT_EQ(back.format(), format) << c.name;
            EXPECT_EQ(back.devicePixelRatio(), 2) << c.name;
            if (c.small) {
                EXPECT_LT(packed.sizeInBytes(), image.sizeInBytes() / 10) << c.name;
            }
            // Rows from the middle, into a buffer of their own width.
            const int first = c.size.height() / 3;
            const int count = std::max(1, c.size.height() / 3);
            QImage rows(c.size.width(), count, format);
            packed.unpackRows(first, count, rows.bits(), rows.bytesPerLine());
            EXPECT_EQ(rows, image.copy(0, first, c.size.width(), count)) << c.name;
        }
}

TEST(PackedImage, OnlyThirtyTwoBitPicturesPack) {
    EXPECT_TRUE(PackedImage::pack(QImage()).isNull());
    EXPECT_TRUE(PackedImage::pack(QImage(10, 10, QImage::Format_RGB16)).isNull());
    EXPECT_TRUE(PackedImage().unpack().isNull());
}

} // namespace
