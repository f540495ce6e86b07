#pragma once
// A canvas shape that is one painter path.

#include <QPainterPath>

#include "app/components/map/canvas/shapes/shape.h"

// A shape whose area is one path, with the path's own fill rule.
class PathShape final : public Shape {
public:
    PathShape(QPainterPath path, ShapePaint paint, GestureCallbackMap gestureCallbackMap)
        : Shape(std::move(paint), std::move(gestureCallbackMap)), path_(std::move(path)) {}

    bool isInside(const QPointF& point) const override { return path_.contains(point); }
    const QPainterPath& path() const { return path_; }

private:
    QPainterPath path_;
};
