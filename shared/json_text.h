// How long texts and lists are read on several threads. Only tests and benches change the rules;
// the program keeps the defaults.
#pragma once

#include <cstddef>

#include "shared/run_ranges.h"

namespace json::detail {

struct ParallelRead {
    // Texts of at least this many bytes have the values of their largest list made on several
    // threads. Measured on four cores, parts break even at 1 to 2 MB read again and pay from
    // about 2 MB on a first read (0.8 of one thread's time); below, the threads cost more.
    std::size_t threshold;
    // How many parts at most; 0 is spareCores().
    unsigned parts;
};

inline constexpr ParallelRead kDefaultParallelRead{std::size_t(4) << 20, 0};

using qv::spareCores;

// Sets the rules for every following read and returns the ones before.
ParallelRead setParallelRead(ParallelRead rules);

// How many lists have been read in parts so far, so that tests know the parts were made.
std::size_t listsReadInParts();

} // namespace json::detail
