#pragma once
// A level between 0 (off) and 1 (on) that moves to its target at an even pace over a fixed time,
// read from the program's clock, so that tests and pictures see the same level at the same
// virtual time. onStep runs at every frame while it moves, for the owner to repaint.

#include <chrono>
#include <cstdint>
#include <functional>

#include "runtime/scheduler.h"

namespace qv {

class Fade {
public:
    Fade(Millis duration, std::function<void()> onStep);

    // Moves towards on (1) or off (0) from the level it has now.
    void setTarget(bool on);
    // At once, without frames.
    void jumpTo(bool on);
    bool target() const { return on_; }
    double level() const;
    bool moving() const { return frame_.isActive(); }

private:
    void step();

    Millis duration_;
    std::function<void()> onStep_;
    bool on_ = false;
    double from_ = 0;
    std::int64_t startMs_ = 0;
    Timer frame_;
};

} // namespace qv
