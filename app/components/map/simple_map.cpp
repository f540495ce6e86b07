#include "app/components/map/simple_map.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPaintDevice>

#include "runtime/freed_memory.h"

SimpleMap::SimpleMap(const WorldOutline& outline, CountryBorder border, QColor fill,
                     SimpleMapPainter::TapAction onTap, Qt::AspectRatioMode fit,
                     MapAttributes attributes, QObject* parent)
    : QObject(parent), outline_(outline), border_(border), fill_(fill), onTap_(std::move(onTap)),
      fit_(fit), attributes_(attributes), space_(naturalSize()) {}

QSizeF SimpleMap::naturalSize() const {
    return {outline_.attributes.mapWidth, outline_.attributes.mapHeight};
}

void SimpleMap::setSpace(const QSizeF& space) {
    if (space == space_)
        return;
    space_ = space;
    invalidate();
}

QTransform SimpleMap::fitTransform() const {
    const QSizeF box = naturalSize();
    if (box.isEmpty() || space_.isEmpty())
        return {};
    const QSizeF fitted = box.scaled(space_, fit_);
    const double sx = fitted.width() / box.width();
    const double sy = fitted.height() / box.height();
    return QTransform(sx, 0, 0, sy, (space_.width() - fitted.width()) / 2,
                      (space_.height() - fitted.height()) / 2);
}

void SimpleMap::setLayerBackground(const QColor& colour) {
    background_ = colour;
    invalidate();
}

namespace {

// The layer's edge around the view, in logical pixels: a move within it only moves the layer, so a
// drag shifts the pixels and paints strips once every so many pixels rather than at every frame.
constexpr int kEdge = 32;

QSize layerPixels(const QSize& viewport, qreal dpr) {
    return {static_cast<int>(std::ceil((viewport.width() + 2 * kEdge) * dpr)),
            static_cast<int>(std::ceil((viewport.height() + 2 * kEdge) * dpr))};
}

// Moves the pixels of a 32-bit image by (dx, dy); the rows and columns they leave keep their old
// pixels.
void movePixels(QImage& image, int dx, int dy) {
    const int w = image.width();
    const int h = image.height();
    const qsizetype line = image.bytesPerLine();
    const std::size_t bytes = std::size_t(w - std::abs(dx)) * 4;
    uchar* bits = image.bits();
    const auto moveRow = [&](int to, int from) {
        std::memmove(bits + to * line + std::max(dx, 0) * 4,
                     bits + from * line + std::max(-dx, 0) * 4, bytes);
    };
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y)
            moveRow(y, y - dy);
    else
        for (int y = 0; y < h + dy; ++y)
            moveRow(y, y - dy);
}

} // namespace

void SimpleMap::paint(QPainter& painter, const QTransform& view, const QSize& viewport) {
    const QTransform full = fitTransform() * view;
    const QRectF boxOnView = full.mapRect(QRectF(QPointF(0, 0), naturalSize()));
    const QRectF whole(QPointF(0, 0), QSizeF(viewport));
    const QRectF visible = whole.intersected(boxOnView);
    // The layer is opaque over its background: that is painted only where the layer does not go.
    if (background_.isValid() && visible != whole)
        painter.fillRect(whole, background_);
    if (visible.isEmpty() || !full.isInvertible())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = std::hypot(full.m11(), full.m12());
    const bool scaleChanged = scale != lastScale_;
    lastScale_ = scale;

    if (heldPixels() == layerPixels(viewport, dpr) && heldRatio() == dpr) {
        const QTransform viewToLayer = full.inverted() * layerTransform_;
        const QRectF needed = viewToLayer.mapRect(visible);
        const QRectF held(QPointF(0, 0), QSizeF(heldPixels()) / dpr);
        const bool covers = held.adjusted(-0.01, -0.01, 0.01, 0.01).contains(needed);
        const bool sameScale = std::abs(scale / layerScale_ - 1) < 1e-9;
        if (covers && !sameScale && scaleChanged)
            settle_.start(settleDelay, [this] { emit layerChanged(); });
        if (covers && (sameScale || settle_.isActive())) {
            const QTransform layerToView = viewToLayer.inverted();
            if (sameScale && layerPacked() && qFuzzyCompare(layerToView, lastDrawn_)) {
                drawPacked(painter, layerToView);
                return;
            }
            unpack();
            // Scaled, the layer's smoothed edge may leave part of a pixel at the view's edge.
            if (!sameScale && background_.isValid())
                painter.fillRect(whole, background_);
            drawLayer(painter, layerToView);
            if (!qFuzzyCompare(layerToView, lastDrawn_)) {
                lastDrawn_ = layerToView;
                moved();
            }
            return;
        }
        if (sameScale && !settle_.isActive()) {
            unpack();
            if (shiftLayer(viewToLayer.inverted(), dpr)) {
                lastDrawn_ = layerTransform_.inverted() * full;
                drawLayer(painter, lastDrawn_);
                moved();
                return;
            }
        }
    }
    settle_.stop();
    renderLayer(full, viewport, dpr);
    lastDrawn_ = layerTransform_.inverted() * full;
    drawLayer(painter, lastDrawn_);
    moved();
}

void SimpleMap::invalidate() {
    layer_ = QImage();
    packed_ = PackedImage();
    pack_.stop();
}

void SimpleMap::unpack() {
    if (packed_.isNull())
        return;
    layer_ = packed_.unpack();
    packed_ = PackedImage();
}

void SimpleMap::moved() {
    lastMove_ = qv::scheduler().monotonicMs();
    if (!pack_.isActive())
        pack_.start(packDelay, [this] { packIfResting(); });
}

void SimpleMap::packIfResting() {
    const std::int64_t rested = qv::scheduler().monotonicMs() - lastMove_;
    if (rested < packDelay.count() || settle_.isActive()) {
        pack_.start(std::max(qv::Millis(packDelay.count() - rested), settleDelay),
                    [this] { packIfResting(); });
        return;
    }
    if (layer_.isNull())
        return;
    PackedImage packed = PackedImage::pack(layer_);
    // A picture without long runs of one colour keeps its pixels.
    if (packed.isNull() || packed.sizeInBytes() > layer_.sizeInBytes() / 2)
        return;
    packed_ = std::move(packed);
    layer_ = QImage();
    qv::returnFreedMemorySoon();
}

void SimpleMap::renderLayer(const QTransform& full, const QSize& viewport, qreal dpr) {
    // The view's pixels and a narrow edge: a move shifts them, so a pan needs no wide margin.
    const QSize pixels = layerPixels(viewport, dpr);
    packed_ = PackedImage();
    if (layer_.size() != pixels || layer_.devicePixelRatio() != dpr) {
        layer_ = QImage(); // the old one goes before the new one is made
        // Over a background the layer is opaque. Four bytes a pixel: three would hold its colours
        // as well, but drawing them into the window's 32-bit frame would cost each pan frame a
        // conversion.
        layer_ = QImage(pixels, background_.isValid() ? QImage::Format_RGB32
                                                      : QImage::Format_ARGB32_Premultiplied);
        layer_.setDevicePixelRatio(dpr);
    }
    layer_.fill(background_.isValid() ? background_ : QColor(Qt::transparent));
    layerTransform_ = full * QTransform::fromTranslate(kEdge, kEdge);
    layerScale_ = std::hypot(full.m11(), full.m12());

    QPainter canvas(&layer_);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setTransform(layerTransform_);
    const SimpleMapPainter painter(
        outline_.countries, naturalSize(), fill_, &detector_,
        [this](const QString& code, const QString& name, const TapUpDetails& details) {
            if (onTap_)
                onTap_(code, name, details);
        },
        border_);
    painter.paint(canvas, naturalSize());
    ++layerPaints_;
    // What the paint and the data it followed left free goes back to the system.
    qv::returnFreedMemorySoon();
}

bool SimpleMap::shiftLayer(const QTransform& layerToView, qreal dpr) {
    if (layerToView.type() > QTransform::TxTranslate)
        return false;
    // Where the layer was put at its paint, it stood kEdge up and left of the view; the shift puts
    // it back there, to a part of a pixel.
    const int dx = static_cast<int>(std::lround((layerToView.dx() + kEdge) * dpr));
    const int dy = static_cast<int>(std::lround((layerToView.dy() + kEdge) * dpr));
    const int w = layer_.width();
    const int h = layer_.height();
    // Past half the view, the strips would cost about as much as the whole.
    if (std::abs(dx) > w / 2 || std::abs(dy) > h / 2)
        return false;
    movePixels(layer_, dx, dy);
    layerTransform_ = layerTransform_ * QTransform::fromTranslate(dx / dpr, dy / dpr);
    // What the move uncovered: the columns on one side, the rows on another, each once.
    const QRect columns = dx > 0 ? QRect(0, 0, dx, h) : QRect(w + dx, 0, -dx, h);
    const QRect rows = QRect(std::max(dx, 0), dy > 0 ? 0 : h + dy, w - std::abs(dx), std::abs(dy));
    paintStrip(columns);
    paintStrip(rows);
    ++layerShifts_;
    return true;
}

void SimpleMap::paintStrip(const QRect& pixels) {
    if (pixels.isEmpty())
        return;
    const qreal dpr = layer_.devicePixelRatio();
    const QRectF logical(pixels.x() / dpr, pixels.y() / dpr, pixels.width() / dpr,
                         pixels.height() / dpr);
    QPainter canvas(&layer_);
    canvas.setClipRect(logical);
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(logical, background_.isValid() ? background_ : QColor(Qt::transparent));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setTransform(layerTransform_);
    // No detector: the shapes of the last whole paint keep answering taps.
    const SimpleMapPainter painter(outline_.countries, naturalSize(), fill_, nullptr, {}, border_);
    painter.paint(canvas, naturalSize(), layerTransform_.inverted().mapRect(logical));
}

void SimpleMap::drawLayer(QPainter& painter, const QTransform& layerToView) const {
    painter.save();
    painter.setTransform(layerToView, true);
    if (layerToView.type() > QTransform::TxTranslate)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), layer_);
    painter.restore();
}

void SimpleMap::drawPacked(QPainter& painter, const QTransform& layerToView) const {
    const qreal dpr = packed_.devicePixelRatio();
    const int w = packed_.size().width();
    const int h = packed_.size().height();
    // Only the rows the paint reaches, through a band of a few rows.
    int first = 0;
    int last = h;
    if (painter.hasClipping()) {
        const QRectF reach = layerToView.inverted().mapRect(painter.clipBoundingRect());
        first = std::clamp(static_cast<int>(std::floor(reach.top() * dpr)) - 1, 0, h);
        last = std::clamp(static_cast<int>(std::ceil(reach.bottom() * dpr)) + 1, first, h);
    }
    constexpr int kBandRows = 32;
    QImage band(w, kBandRows, packed_.format());
    if (band.isNull())
        return;
    band.setDevicePixelRatio(dpr);
    painter.save();
    painter.setTransform(layerToView, true);
    for (int y = first; y < last; y += kBandRows) {
        const int rows = std::min(kBandRows, last - y);
        packed_.unpackRows(y, rows, band.bits(), band.bytesPerLine());
        painter.drawImage(QPointF(0, y / dpr), band, QRectF(0, 0, w, rows));
    }
    painter.restore();
}

void SimpleMap::tapUp(const QPointF& viewPoint, const QTransform& view) {
    const QTransform full = fitTransform() * view;
    if (!full.isInvertible())
        return;
    detector_.tapUp(TapUpDetails{full.inverted().map(viewPoint)});
}
