#include "app/components/map/canvas/touchy_canvas.h"

#include "app/components/map/canvas/shapes/path.h"
#include "app/components/map/canvas/shapes/util.h"
#include "app/components/map/canvas/touch_detector.h"

TouchyCanvas::TouchyCanvas(CanvasTouchDetector* context, QPainter& canvas)
    : canvas_(canvas), shapeHandler_(std::make_shared<ShapeHandler>()) {
    if (context)
        context->addStreamListener(
            [handler = shapeHandler_](const Gesture& g) { handler->handleGestureEvent(g); });
}

void TouchyCanvas::drawPath(const QPainterPath& path, const ShapePaint& paint,
                            GestureCallback onTapUp) {
    canvas_.setPen(paint.pen);
    canvas_.setBrush(paint.brush);
    canvas_.drawPath(path);
    shapeHandler_->addShape(std::make_unique<PathShape>(
        path, paint, TouchCanvasUtil::getGestureCallbackMap(std::move(onTapUp))));
}
