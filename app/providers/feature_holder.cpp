#include "app/providers/feature_holder.h"

#include <array>

#include "app/providers/pellatine_access_provider.h"
#include "app/providers/registry.h"

namespace {

std::array<FeatureHolders::Obtain, enumCount<ApplicationMode>()>& table() {
    static std::array<FeatureHolders::Obtain, enumCount<ApplicationMode>()> obtainers{};
    return obtainers;
}

} // namespace

namespace FeatureHolders {

void registerHolder(ApplicationMode mode, Obtain obtain) {
    table()[static_cast<std::size_t>(mode)] = std::move(obtain);
}

FeatureHolder* find(ApplicationMode mode, bool create) {
    if (mode == ApplicationMode::pellatineAccess)
        return create ? &qv::get<PellatineAccessProvider>()
                      : qv::Registry::instance().peek<PellatineAccessProvider>();
    const Obtain& obtain = table()[static_cast<std::size_t>(mode)];
    return obtain ? obtain(create) : nullptr;
}

} // namespace FeatureHolders
