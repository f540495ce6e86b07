#pragma once
// A drawn area that reacts to gestures.

#include <functional>
#include <utility>
#include <vector>

#include <QBrush>
#include <QPen>

#include "app/components/map/canvas/types/types.h"

using GestureCallback = std::function<void(const TapUpDetails&)>;
// In registration order; at most one entry per kind.
using GestureCallbackMap = std::vector<std::pair<GestureType, GestureCallback>>;

// The paint a shape was drawn with.
struct ShapePaint {
    QPen pen = Qt::NoPen;
    QBrush brush = Qt::NoBrush;
};

class Shape {
public:
    Shape(ShapePaint paint, GestureCallbackMap gestureCallbackMap)
        : paint_(std::move(paint)), gestureCallbackMap_(std::move(gestureCallbackMap)) {}
    virtual ~Shape() = default;

    virtual bool isInside(const QPointF& point) const = 0;

    const ShapePaint& paint() const { return paint_; }
    const GestureCallbackMap& gestureCallbackMap() const { return gestureCallbackMap_; }
    bool handles(GestureType type) const;
    std::vector<GestureType> registeredGestures() const;
    // Runs the shape's action for the gesture's kind with its details; nothing when it has none.
    std::function<void()> getCallbackFromGesture(const Gesture& gesture) const;

private:
    ShapePaint paint_;
    GestureCallbackMap gestureCallbackMap_;
};
