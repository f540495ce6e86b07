#pragma once
// The gestures a painted canvas can answer. Only the end of a tap is handled.

#include <QPointF>
#include <QString>

enum class GestureType { onTapUp };

// "GestureType.onTapUp".
QString gestureTypeText(GestureType type);

// What the view knows of a finished tap; the position is in the canvas's own coordinates.
struct TapUpDetails {
    QPointF localPosition;
};

struct Gesture {
    TapUpDetails details;
    GestureType type = GestureType::onTapUp;
};
