#include "app/components/map/canvas/canvas_touch_detector.h"

#include "runtime/async.h"

void CanvasTouchDetector::tapUp(const TapUpDetails& details) {
    const Gesture gesture{details, GestureType::onTapUp};
    // Queued: the shapes answer after the view's own tap handling is over.
    QMetaObject::invokeMethod(
        this,
        [this, gesture] {
            if (listener_) {
                const Listener listener = listener_;
                qv::guard(QStringLiteral("canvas tap"), [&] { listener(gesture); });
            }
        },
        Qt::QueuedConnection);
}
