/*
 * Finds the feature holder that serves an application mode. registerHolder puts an obtainer into a
 * per-mode table, and find asks that table first, falling back to a built-in holder when the slot
 * is empty. The create flag travels down both paths and tells each whether it may make a holder.
 */
#include "app/providers/feature_holder.h"

#include <array>

#include "app/providers/anonymization_platform_provider.h"
#include "app/providers/anonymization_service_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/pellatine_service_provider.h"
#include "app/providers/registry.h"

namespace {

// A function-local static is built on first use, so a registration made during static
// initialisation still finds the table ready.
std::array<FeatureHolders::Obtain, enumCount<ApplicationMode>()>& table() {
    static std::array<FeatureHolders::Obtain, enumCount<ApplicationMode>()> obtainers{};
    return obtainers;
}

template <class T> FeatureHolder* builtIn(bool create) {
    return create ? &qv::get<T>() : qv::Registry::instance().peek<T>();
}

// The holders that serve a mode when no other is registered for it.
FeatureHolder* builtInHolder(ApplicationMode mode, bool create) {
    switch (mode) {
    case ApplicationMode::pellatineAccess:
        return builtIn<PellatineAccessProvider>(create);
    case ApplicationMode::pellatineServices:
        return builtIn<PellatineServiceProvider>(create);
    case ApplicationMode::anonymisationPlatform:
        return builtIn<AnonymizationPlatformProvider>(create);
    case ApplicationMode::anonymisationServices:
        return builtIn<AnonymizationServiceProvider>(create);
    case ApplicationMode::lumivoss:
        return builtIn<LumivossProvider>(create);
    }
    // Reached only by a value outside the listed modes.
    return nullptr;
}

} // namespace

namespace FeatureHolders {

void registerHolder(ApplicationMode mode, Obtain obtain) {
    table()[static_cast<std::size_t>(mode)] = std::move(obtain);
}

FeatureHolder* find(ApplicationMode mode, bool create) {
    // This mode goes straight to its built-in holder; the table is not consulted for it.
    if (mode == ApplicationMode::pellatineAccess)
        return builtInHolder(mode, create);
    const Obtain& obtain = table()[static_cast<std::size_t>(mode)];
    return obtain ? obtain(create) : builtInHolder(mode, create);
}

} // namespace FeatureHolders
