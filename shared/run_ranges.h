#pragma once
// Work on a long list split into contiguous ranges run side by side, one per spare core.

#include <cstddef>
#include <functional>

namespace qv {

// How many threads a long piece of work may use: one per CPU this process may run on but one,
// which is left to the window's thread; at most four, at least one.
std::size_t spareCores();
// How many ranges a list of `count` items is worked in: one for a short list, on one core, or
// inside a range already run apart; otherwise one per spare core.
std::size_t rangesFor(std::size_t count);
// Runs part(range, begin, end) for `ranges` contiguous ranges of [0, count), the first here and the
// others on threads of their own, and returns once all have ended. The failure of the earliest
// range that failed is rethrown: the one a run from the start would have met first.
void runRanges(std::size_t ranges, std::size_t count,
               const std::function<void(std::size_t, std::size_t, std::size_t)>& part);

} // namespace qv
