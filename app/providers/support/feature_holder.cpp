/*
 * Keeps two tables of holder getters indexed by application mode, and looks a holder up in the
 * registered table before the built-in one.
 */
#include "app/providers/support/feature_holder.h"

#include <array>

namespace {

using Table = std::array<FeatureHolders::Obtain, enumCount<ApplicationMode>()>;

Table& builtIns() {
    static Table obtainers{};
    return obtainers;
}

Table& registered() {
    static Table obtainers{};
    return obtainers;
}

FeatureHolder* obtain(const Table& table, ApplicationMode mode, bool create) {
    const FeatureHolders::Obtain& from = table[static_cast<std::size_t>(mode)];
    // An empty slot gives null, so callers must check the result.
    return from ? from(create) : nullptr;
}

} // namespace

namespace FeatureHolders {

void installBuiltIn(ApplicationMode mode, Obtain obtain) {
    builtIns()[static_cast<std::size_t>(mode)] = std::move(obtain);
}

void registerHolder(ApplicationMode mode, Obtain obtain) {
    registered()[static_cast<std::size_t>(mode)] = std::move(obtain);
}

FeatureHolder* find(ApplicationMode mode, bool create) {
    // An emptied registered slot tests false here, which brings the built-in holder back.
    if (mode != ApplicationMode::pellatineAccess && registered()[static_cast<std::size_t>(mode)])
        return obtain(registered(), mode, create);
    return obtain(builtIns(), mode, create);
}

} // namespace FeatureHolders
