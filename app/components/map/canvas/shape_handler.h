#pragma once
// The shapes drawn by one paint, in drawing order, and the hit test that finds the one a tap
// belongs to.

#include <memory>
#include <set>
#include <vector>

#include "app/components/map/canvas/shapes/shape.h"

class ShapeHandler {
public:
    void addShape(std::unique_ptr<Shape> shape);
    // Runs the action of the last-drawn shape under the gesture's point, if any.
    void handleGestureEvent(const Gesture& gesture) const;
    std::size_t size() const { return shapes_.size(); }

private:
    std::vector<const Shape*> getTouchedShapes(const QPointF& point) const;

    std::vector<std::unique_ptr<Shape>> shapes_;
    std::set<GestureType> registered_;
};
