#pragma once

#include <stdexcept>

// A call that was pending when the link to the service ended, or that was made while there was
// no link. Callers treat it as silent abandonment: the link loss itself reboots.
class LinkLostError : public std::runtime_error {
public:
    LinkLostError() : std::runtime_error("the link to the service was lost") {}
};
