/*
 * Keeps one paint's shapes with the gesture kinds they registered, and answers a tap by asking the
 * topmost shape under its point for an action and running it.
 */
#include "app/components/map/canvas/shape_handler.h"

#include "app/components/map/canvas/shapes/touch_canvas_util.h"

void ShapeHandler::addShape(std::unique_ptr<Shape> shape) {
    for (GestureType kind : shape->registeredGestures())
        registered_.insert(kind);
    shapes_.push_back(std::move(shape));
}

void ShapeHandler::handleGestureEvent(const Gesture& gesture) const {
    const QPointF point = TouchCanvasUtil::getPointFromGestureDetail(gesture.details);
    if (!registered_.contains(GestureType::onTapUp))
        return;
    for (const Shape* shape : getTouchedShapes(point))
        if (shape->handles(GestureType::onTapUp))
            shape->getCallbackFromGesture(gesture)();
}

std::vector<const Shape*> ShapeHandler::getTouchedShapes(const QPointF& point) const {
    // Walks back from the last-drawn shape, so where two overlap the upper one wins and the list
    // holds at most one.
    for (auto it = shapes_.rbegin(); it != shapes_.rend(); ++it)
        if ((*it)->isInside(point))
            return {it->get()};
    return {};
}
