/*
 * Works out the level from the clock whenever it is read and stores only where and when the last
 * move began. The periodic timer tells the owner to repaint, and its being active is what marks a
 * move as under way; step() stops it on arrival.
 */
#include "app/screens/common/fade.h"

#include <algorithm>

namespace qv {
namespace {

constexpr Millis kFrame{16};

} // namespace

Fade::Fade(Millis duration, std::function<void()> onStep)
    : duration_(duration), onStep_(std::move(onStep)) {}

double Fade::level() const {
    const double to = on_ ? 1.0 : 0.0;
    if (!frame_.isActive())
        return to;
    const double elapsed = double(scheduler().monotonicMs() - startMs_);
    // With a duration of 50 ms, a turn to off 20 ms into a rise starts from 0.4 and reaches 0
    // after 20 ms more.
    const double moved = std::clamp(elapsed / double(duration_.count()), 0.0, 1.0);
    // The whole way takes the duration; a part of it the same part of the time.
    return on_ ? std::min(to, from_ + moved) : std::max(to, from_ - moved);
}

void Fade::setTarget(bool on) {
    if (on == on_)
        return;
    // Taken before on_ and startMs_ change, as level() reads both; otherwise a reversal halfway
    // would jump.
    from_ = level();
    on_ = on;
    startMs_ = scheduler().monotonicMs();
    frame_.startPeriodic(kFrame, [this] { step(); });
    if (onStep_)
        onStep_();
}

void Fade::jumpTo(bool on) {
    frame_.stop();
    on_ = on;
    if (onStep_)
        onStep_();
}

void Fade::step() {
    if (level() == (on_ ? 1.0 : 0.0))
        frame_.stop();
    if (onStep_)
        onStep_();
}

} // namespace qv
