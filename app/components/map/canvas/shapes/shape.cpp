/*
 * Finds a shape's actions by walking its list of gesture kinds and callbacks.
 */
#include "app/components/map/canvas/shapes/shape.h"

bool Shape::handles(GestureType type) const {
    for (const auto& [kind, callback] : gestureCallbackMap_)
        if (kind == type)
            return true;
    return false;
}

std::vector<GestureType> Shape::registeredGestures() const {
    std::vector<GestureType> kinds;
    for (const auto& entry : gestureCallbackMap_)
        kinds.push_back(entry.first);
    return kinds;
}

std::function<void()> Shape::getCallbackFromGesture(const Gesture& gesture) const {
    // An entry with an empty callback counts in handles() but yields the do-nothing function here,
    // so callers can run the result unchecked.
    for (const auto& [kind, callback] : gestureCallbackMap_)
        if (kind == gesture.type && callback)
            return [callback, details = gesture.details] { callback(details); };
    return [] {};
}
