/*
 * Paints the outline into an image and answers later paints from that image while it still covers
 * what is visible. Two transforms are chained throughout: box units to space units, then the
 * caller's view to pixels. Each paint either redraws the held layer, moved or scaled, or renders a
 * new one; a timer asks for the sharp version after a zoom. Taps go back through the same chain to
 * box units.
 */
#include "app/components/map/map.h"

#include <cmath>

#include <QPaintDevice>

// The outline is held by reference and must outlive this object. space_ is computed from outline_,
// which therefore has to stay declared before it.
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
    // With a box of 1009 by 651, a space of 2018 by 2000 and KeepAspectRatio, the fitted size is
    // 2018 by 1302: scale 2, shifted 0 across and 349 down.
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

void SimpleMap::paint(QPainter& painter, const QTransform& view, const QSize& viewport) {
    const QTransform full = fitTransform() * view;
    const QRectF boxOnView = full.mapRect(QRectF(QPointF(0, 0), naturalSize()));
    const QRectF visible = QRectF(QPointF(0, 0), QSizeF(viewport)).intersected(boxOnView);
    if (visible.isEmpty() || !full.isInvertible())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The length of the transformed x unit, so a rotation in the view does not change the scale.
    const double scale = std::hypot(full.m11(), full.m12());
    const bool scaleChanged = scale != lastScale_;
    lastScale_ = scale;

    if (!layer_.isNull() && layer_.devicePixelRatio() == dpr) {
        // From view pixels back to box units, then to the layer, so the visible part can be
        // compared with what the layer holds.
        const QTransform viewToLayer = full.inverted() * layerTransform_;
        const QRectF needed = viewToLayer.mapRect(visible);
        const QRectF held(QPointF(0, 0), QSizeF(layer_.size()) / dpr);
        // The small margin absorbs rounding in the transforms, which would otherwise force a new
        // render at the layer's edge.
        const bool covers = held.adjusted(-0.01, -0.01, 0.01, 0.01).contains(needed);
        const bool sameScale = std::abs(scale / layerScale_ - 1) < 1e-9;
        // Started only when the scale differs from the previous paint's. The repaint after the
        // pause has the same scale and finds the timer no longer active, so it goes on to render.
        if (covers && !sameScale && scaleChanged)
            settle_.start(settleDelay, [this] { emit layerChanged(); });
        if (covers && (sameScale || settle_.isActive())) {
            drawLayer(painter, viewToLayer.inverted());
            return;
        }
    }
    // A fresh layer makes a pending request to repaint pointless.
    settle_.stop();
    renderLayer(full, visible, viewport, dpr);
    drawLayer(painter, layerTransform_.inverted() * full);
}

void SimpleMap::renderLayer(const QTransform& full, const QRectF& visible, const QSize& viewport,
                            qreal dpr) {
    // A quarter of the view on each side: a drag of that much only moves the layer, and the
    // layer stays near twice the view's pixels rather than four times.
    const double mx = viewport.width() / 4.0;
    // A view of 800 by 600 gets margins of 200 and 150, so at most about 1200 by 900 is painted,
    // cut to the box.
    const double my = viewport.height() / 4.0;
    const QRectF boxOnView = full.mapRect(QRectF(QPointF(0, 0), naturalSize()));
    const QRectF area = visible.adjusted(-mx, -my, mx, my).intersected(boxOnView);
    // Rounded down to a whole logical pixel, so that at the same view the layer is drawn back with
    // a whole-pixel shift.
    const QPointF origin(std::floor(area.left()), std::floor(area.top()));
    const QSize logical(static_cast<int>(std::ceil(area.right() - origin.x())),
                        static_cast<int>(std::ceil(area.bottom() - origin.y())));
    const QSize pixels(static_cast<int>(std::ceil(logical.width() * dpr)),
                       static_cast<int>(std::ceil(logical.height() * dpr)));

    layer_ = QImage(pixels, background_.isValid() ? QImage::Format_RGB32
                                                  : QImage::Format_ARGB32_Premultiplied);
    layer_.setDevicePixelRatio(dpr);
    layer_.fill(background_.isValid() ? background_ : QColor(Qt::transparent));
    layerTransform_ = full * QTransform::fromTranslate(-origin.x(), -origin.y());
    layerScale_ = std::hypot(full.m11(), full.m12());

    QPainter canvas(&layer_);
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setTransform(layerTransform_);
    // onTap_ is tested when a tap arrives, not while painting.
    const SimpleMapPainter painter(
        outline_.countries, naturalSize(), fill_, &detector_,
        [this](const QString& code, const QString& name, const TapUpDetails& details) {
            if (onTap_)
                onTap_(code, name, details);
        },
        border_);
    painter.paint(canvas, naturalSize());
    ++layerPaints_;
}

void SimpleMap::drawLayer(QPainter& painter, const QTransform& layerToView) const {
    painter.save();
    painter.setTransform(layerToView, true);
    // A pure shift needs no smoothing; a scaled layer does.
    if (layerToView.type() > QTransform::TxTranslate)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), layer_);
    painter.restore();
}

// The view must be the one last painted with, or the tap lands on another spot of the box than the
// one seen.
void SimpleMap::tapUp(const QPointF& viewPoint, const QTransform& view) {
    const QTransform full = fitTransform() * view;
    if (!full.isInvertible())
        return;
    detector_.tapUp(TapUpDetails{full.inverted().map(viewPoint)});
}
