#include "app/components/map/canvas/touchy_canvas.h"

#include "app/components/map/canvas/canvas_touch_detector.h"
#include "app/components/map/canvas/shapes/path_shape.h"
#include "app/components/map/canvas/shapes/touch_canvas_util.h"

TouchyCanvas::TouchyCanvas(CanvasTouchDetector* context, QPainter& canvas)
    : canvas_(canvas), shapeHandler_(std::make_shared<ShapeHandler>()) {
    if (context)
        context->addStreamListener(
            [handler = shapeHandler_](const Gesture& g) { handler->handleGestureEvent(g); });
}

namespace {

// A path drawn keeps the form the paint engine converted it to for as long as the path lives: the
// world outline's paths would carry a second copy of their points for the program's life. Drawn
// from a copy of its own, the converted form goes when the paint is over.
QPainterPath unsharedCopy(const QPainterPath& path) {
    QPainterPath copy = path;
    const Qt::FillRule rule = copy.fillRule();
    // A change of fill rule detaches the copy, without the converted form.
    copy.setFillRule(rule == Qt::WindingFill ? Qt::OddEvenFill : Qt::WindingFill);
    copy.setFillRule(rule);
    return copy;
}

} // namespace

void TouchyCanvas::drawPath(const QPainterPath& path, const ShapePaint& paint,
                            GestureCallback onTapUp) {
    canvas_.setPen(paint.pen);
    canvas_.setBrush(paint.brush);
    canvas_.drawPath(unsharedCopy(path));
    shapeHandler_->addShape(std::make_unique<PathShape>(
        path, paint, TouchCanvasUtil::getGestureCallbackMap(std::move(onTapUp))));
}
