#pragma once
// Helpers that turn tap callbacks and tap details into canvas gesture forms.

#include "app/components/map/canvas/shapes/shape.h"

struct TouchCanvasUtil {
    static GestureCallbackMap getGestureCallbackMap(GestureCallback onTapUp);
    static QPointF getPointFromGestureDetail(const TapUpDetails& details);
};
