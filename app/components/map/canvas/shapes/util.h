/*
 * Declares the conversions between plain tap data and what shapes take.
 */
#pragma once

#include "app/components/map/canvas/shapes/shape.h"

struct TouchCanvasUtil {
    static GestureCallbackMap getGestureCallbackMap(GestureCallback onTapUp);
    static QPointF getPointFromGestureDetail(const TapUpDetails& details);
};
