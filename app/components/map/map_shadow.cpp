/*
 * Paints a rounded box's shadow from a blurred white mask that is tinted and then kept for reuse.
 * paintBoxShadow works out the spread and shifted shape and looks for a finished picture by size,
 * corner, sigma, pixel ratio and colour; on a miss shadowMask draws the mask and boxBlur softens
 * it. The position is not part of the key, so equal boxes share one picture wherever they lie. The
 * cache is shared by all calls without a lock, so they must not overlap on several threads.
 */
#include "app/components/map/map_shadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QCache>
#include <QImage>

namespace {

// One box-blur pass over the alpha channel, horizontally or vertically.
void boxBlur(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> source(static_cast<std::size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb& {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line))[i]
                              : reinterpret_cast<QRgb*>(image.scanLine(i))[line];
        };
        // The line is copied first, because the window still needs old values of pixels already
        // overwritten.
        for (int i = 0; i < length; ++i)
            source[static_cast<std::size_t>(i)] = qAlpha(at(i));
        int sum = 0;
        const int span = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? source[static_cast<std::size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int a = sum / span;
            // Equal channels are white in premultiplied form, which keeps the mask valid after
            // each pass.
            at(i) = qRgba(a, a, a, a);
            // Sliding the window by one drops one value and adds one, so the cost does not grow
            // with the radius.
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= source[static_cast<std::size_t>(out)];
            if (in < length)
                sum += source[static_cast<std::size_t>(in)];
        }
    }
}

// A white mask of the blurred rounded box, with room for the blur around it.
QImage shadowMask(QSize box, double cornerRadius, double sigma, qreal dpr, int margin) {
    QImage image((QSizeF(box) + QSizeF(2 * margin, 2 * margin)).toSize() * dpr,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(margin, margin, box.width(), box.height()), cornerRadius,
                          cornerRadius);
    }
    // Three box passes come close to a Gaussian of the given sigma.
    const int radius = std::max(1, static_cast<int>(std::lround(sigma * dpr * 0.94)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
    // Set only after drawing: the painter above already scales by dpr and would otherwise scale
    // twice.
    image.setDevicePixelRatio(dpr);
    return image;
}

} // namespace

void paintBoxShadow(QPainter& painter, const QRectF& box, double cornerRadius, const QColor& colour,
                    const QPointF& offset, double blurRadius, double spread) {
    // Counted in KiB: the shadows of the bubbles in view, not of every bubble ever shown.
    static QCache<QString, QImage> cache(512);
    const QRectF shape = box.adjusted(-spread, -spread, spread, spread).translated(offset);
    // Rounded up, so widths of 80.2 and 80.9 share the picture made for 81.
    const QSize size(static_cast<int>(std::ceil(shape.width())),
                     static_cast<int>(std::ceil(shape.height())));
    if (size.isEmpty())
        return;
    // A blur of 10 gives sigma 6.27 and a margin of 19; at a pixel ratio of 1 the box radius is 6,
    // so three passes reach 18 pixels and stay inside the margin.
    const double sigma = blurRadius * 0.57735 + 0.5;
    const int margin = static_cast<int>(std::ceil(sigma * 3));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius + spread)
                            .arg(sigma)
                            .arg(dpr)
                            .arg(colour.rgba());
    if (const QImage* shadow = cache.object(key)) {
        painter.drawImage(QPointF(shape.left() - margin, shape.top() - margin), *shadow);
        return;
    }
    const QImage mask = shadowMask(size, cornerRadius + spread, sigma, dpr, margin);
    // Tint the mask: keep its alpha, take the colour.
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(colour);
    {
        QPainter p(&tinted);
        // Multiplies the colour by the mask's alpha, so a colour of alpha 102 under a mask value
        // of 128 ends near 51.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QImage alpha = mask;
        // Both images are at ratio 1 here, so mask and tint meet pixel for pixel.
        alpha.setDevicePixelRatio(1);
        p.drawImage(QPointF(0, 0), alpha);
    }
    tinted.setDevicePixelRatio(dpr);
    painter.drawImage(QPointF(shape.left() - margin, shape.top() - margin), tinted);
    // The cache shares the pixels; one too large for it is simply not kept.
    cache.insert(key, new QImage(tinted), std::max<qsizetype>(1, tinted.sizeInBytes() / 1024));
}
