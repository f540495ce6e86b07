#pragma once
// The canvas a painter draws tappable shapes through: each path drawn here is painted and
// registered with its action. Made anew at every paint, so the latest paint's shapes answer.

#include <memory>

#include <QPainter>
#include <QPainterPath>

#include "app/components/map/canvas/shape_handler.h"

class CanvasTouchDetector;

class TouchyCanvas {
public:
    // context: the detector above the painted canvas, or none (the shapes then never hear taps).
    TouchyCanvas(CanvasTouchDetector* context, QPainter& canvas);

    void drawPath(const QPainterPath& path, const ShapePaint& paint, GestureCallback onTapUp);
    QPainter& canvas() { return canvas_; }

private:
    QPainter& canvas_;
    std::shared_ptr<ShapeHandler> shapeHandler_;
};
