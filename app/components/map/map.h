#pragma once
// Hosts the painted world outline: fits the outline's box into the space given, keeps the painted
// outline in its own cached layer and sends taps to the painted country shapes.
//
// The layer holds the outline as last painted for a region around the view. Moving the view
// inside that region only moves the layer; a zoom shows the layer scaled and paints it anew once
// the zoom has paused. Only a move past the region (or a new size) paints it again at once.

#include <QImage>
#include <QObject>
#include <QTransform>

#include "app/components/map/canvas/touch_detector.h"
#include "app/components/map/map_painter.h"
#include "runtime/scheduler.h"

class SimpleMap : public QObject {
    Q_OBJECT
public:
    // fit: Qt::KeepAspectRatio shows the whole box centred (contain); IgnoreAspectRatio fills the
    // space; KeepAspectRatioByExpanding covers it.
    SimpleMap(const WorldOutline& outline, CountryBorder border, QColor fill,
              SimpleMapPainter::TapAction onTap, Qt::AspectRatioMode fit, MapAttributes attributes,
              QObject* parent = nullptr);

    // The outline's box, W by H.
    QSizeF naturalSize() const;
    const MapAttributes& attributes() const { return attributes_; }
    // The space the outline is fitted into; its natural size until set.
    void setSpace(const QSizeF& space);
    // Box units to space units.
    QTransform fitTransform() const;
    // Opaque colour behind the outline inside the layer (the layer is transparent without one).
    void setLayerBackground(const QColor& colour);

    // Paints the outline as seen through view (space units to pixels) into a viewport.
    void paint(QPainter& painter, const QTransform& view, const QSize& viewport);
    // A tap at a point of the viewport; reaches the country painted last under it, queued.
    void tapUp(const QPointF& viewPoint, const QTransform& view);

    // How often the outline has been painted from its paths (tests and the benchmark).
    int layerPaints() const { return layerPaints_; }
    // Forgets the layer; the next paint paints the outline again.
    void invalidate() { layer_ = QImage(); }

    static constexpr qv::Millis settleDelay{120};

signals:
    // The layer wants to be painted anew (a zoom has paused): the host should repaint.
    void layerChanged();

private:
    void renderLayer(const QTransform& full, const QRectF& visible, const QSize& viewport,
                     qreal dpr);
    void drawLayer(QPainter& painter, const QTransform& layerToView) const;

    const WorldOutline& outline_;
    CountryBorder border_;
    QColor fill_;
    SimpleMapPainter::TapAction onTap_;
    Qt::AspectRatioMode fit_;
    MapAttributes attributes_;
    QSizeF space_;
    QColor background_;
    CanvasTouchDetector detector_;

    QImage layer_;
    QTransform layerTransform_; // box units to layer pixels (logical)
    double layerScale_ = 0;
    double lastScale_ = 0;
    qv::Timer settle_;
    int layerPaints_ = 0;
};
