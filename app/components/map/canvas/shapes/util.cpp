/*
 * Builds the gesture map of a shape that answers taps alone, and takes the hit-test point from a
 * tap's details.
 */
#include "app/components/map/canvas/shapes/util.h"

GestureCallbackMap TouchCanvasUtil::getGestureCallbackMap(GestureCallback onTapUp) {
    GestureCallbackMap map;
    map.emplace_back(GestureType::onTapUp, std::move(onTapUp));
    return map;
}

QPointF TouchCanvasUtil::getPointFromGestureDetail(const TapUpDetails& details) {
    return details.localPosition;
}
