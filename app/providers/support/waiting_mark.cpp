/*
 * Pairs a flag with a one-shot timer, so a wait ends by clear() or by time-out.
 */
#include "app/providers/support/waiting_mark.h"

void WaitingMark::set() {
    set_ = true;
    timer_.start(Config::TIMEOUT_FOR_WAITING_STATUS, [this] {
        if (!set_)
            return;
        // Dropped before the callback, so onTimeout_ already sees isSet() as false.
        set_ = false;
        if (onTimeout_)
            onTimeout_();
    });
}

void WaitingMark::clear() {
    set_ = false;
    timer_.stop();
}
