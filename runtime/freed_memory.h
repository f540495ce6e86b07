#pragma once
// Hands the allocator's freed pages back to the system: the program keeps them between large
// replies, so after a large block is gone for good its pages stay resident until this runs.

namespace qv {

void returnFreedMemory();
// The same, once, from the main loop's next turn on a work thread: after work that has just let
// go of much memory, however many parts of it ask.
void returnFreedMemorySoon();

} // namespace qv
