#pragma once
// Hosts the painted world outline: fits the outline's box into the space given, keeps the painted
// outline in its own cached layer and sends taps to the painted country shapes.
//
// The layer holds the outline as last painted for the view and a narrow edge around it, at the
// view's pixel ratio. A move within the edge only moves the layer; a move past it shifts the
// layer's pixels and paints only the strips that come into view. A zoom shows the layer scaled and
// paints it anew once the zoom has paused. A move of more than half the view, a zoom out past the
// layer or a new size paints it again at once.
// A layer that has not moved for a while is packed: the window's frame shows it already, and it is
// only needed whole for the next move. A paint of the same view draws from the packed rows.

#include <cstdint>

#include <QImage>
#include <QObject>
#include <QTransform>

#include "app/components/map/canvas/canvas_touch_detector.h"
#include "app/components/map/packed_image.h"
#include "app/components/map/simple_map_painter.h"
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

    // Paints the outline as seen through view (space units to pixels) into a viewport; with a
    // layer background, the whole viewport (the background where the outline's box does not
    // reach).
    void paint(QPainter& painter, const QTransform& view, const QSize& viewport);
    // A tap at a point of the viewport; reaches the country painted last under it, queued.
    void tapUp(const QPointF& viewPoint, const QTransform& view);

    // How often the whole outline has been painted from its paths, and how often the layer was
    // shifted with only its new strips painted (tests and the benchmark).
    int layerPaints() const { return layerPaints_; }
    int layerShifts() const { return layerShifts_; }
    // What the layer's pixels take, packed or not.
    qsizetype layerBytes() const {
        return packed_.isNull() ? layer_.sizeInBytes() : packed_.sizeInBytes();
    }
    bool layerPacked() const { return !packed_.isNull(); }
    // Forgets the layer; the next paint paints the outline again.
    void invalidate();

    static constexpr qv::Millis settleDelay{120};
    // How long the layer stays whole after its last move.
    static constexpr qv::Millis packDelay{500};

signals:
    // The layer wants to be painted anew (a zoom has paused): the host should repaint.
    void layerChanged();

private:
    void renderLayer(const QTransform& full, const QSize& viewport, qreal dpr);
    // Shifts the layer's pixels by the whole device pixels of a move and paints what they
    // uncover; false when the move is too far for that to pay.
    bool shiftLayer(const QTransform& layerToView, qreal dpr);
    // Paints the outline into the layer within a rectangle of its device pixels.
    void paintStrip(const QRect& pixels);
    void drawLayer(QPainter& painter, const QTransform& layerToView) const;
    // The packed layer drawn through a whole-pixel move, a band of rows at a time.
    void drawPacked(QPainter& painter, const QTransform& layerToView) const;
    QSize heldPixels() const { return packed_.isNull() ? layer_.size() : packed_.size(); }
    qreal heldRatio() const {
        return packed_.isNull() ? layer_.devicePixelRatio() : packed_.devicePixelRatio();
    }
    void unpack();
    // The whole layer has just been moved or painted: it is packed once it has rested.
    void moved();
    void packIfResting();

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
    PackedImage packed_;        // the layer at rest; then layer_ is null
    QTransform layerTransform_; // box units to layer pixels (logical)
    double layerScale_ = 0;
    double lastScale_ = 0;
    qv::Timer settle_;
    qv::Timer pack_;
    std::int64_t lastMove_ = 0;
    QTransform lastDrawn_; // layer pixels (logical) to the view, as last drawn whole
    int layerPaints_ = 0;
    int layerShifts_ = 0;
};
