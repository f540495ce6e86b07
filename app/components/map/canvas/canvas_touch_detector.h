#pragma once
// Delivers the taps on a painted canvas to the shapes of its latest paint. The view reports taps
// in canvas coordinates; each reaches the one current listener after the tap handler returned.

#include <functional>

#include <QObject>

#include "app/components/map/canvas/types/types.h"

class CanvasTouchDetector : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const Gesture&)>;

    explicit CanvasTouchDetector(QObject* parent = nullptr) : QObject(parent) {}

    // The listener becomes the only receiver of gestures, replacing the previous one.
    void addStreamListener(Listener listener) { listener_ = std::move(listener); }
    // A tap ended at a point of the canvas. A tap while nobody listens is lost.
    void tapUp(const TapUpDetails& details);

private:
    Listener listener_;
};
