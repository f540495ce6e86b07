/*
 * Wraps a tap callback as a one-entry gesture map, even when it is empty, and reads a tap's point.
 */
#include "app/components/map/canvas/shapes/touch_canvas_util.h"

GestureCallbackMap TouchCanvasUtil::getGestureCallbackMap(GestureCallback onTapUp) {
    GestureCallbackMap map;
    map.emplace_back(GestureType::onTapUp, std::move(onTapUp));
    return map;
}

QPointF TouchCanvasUtil::getPointFromGestureDetail(const TapUpDetails& details) {
    return details.localPosition;
}
