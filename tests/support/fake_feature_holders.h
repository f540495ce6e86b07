#pragma once
// A feature holder standing in for the features whose holders are registered from elsewhere.

#include <optional>
#include <vector>

#include "app/providers/support/feature_holder.h"

namespace qvtest {

class FakeFeature : public FeatureHolder {
public:
    bool isWaitingForRoute() const override { return waiting; }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override {
        told.push_back(route);
        co_return;
    }
    void resetForReboot() override {
        ++resets;
        waiting = false;
    }
    void cancelFetchLoops() override { ++cancels; }
    QCoro::Task<> refreshOnce() override {
        ++refreshes;
        co_return;
    }

    bool waiting = false;
    int resets = 0;
    int cancels = 0;
    int refreshes = 0;
    std::vector<std::optional<QuorvaneRoute>> told;
};

// Registers fakes for the four features without a built-in holder; removes them when it goes.
class FakeFeatures {
public:
    FakeFeatures() {
        for (ApplicationMode mode : modes())
            FeatureHolders::registerHolder(mode, [this, mode](bool) { return &of(mode); });
    }
    ~FakeFeatures() {
        for (ApplicationMode mode : modes())
            FeatureHolders::registerHolder(mode, nullptr);
    }
    FakeFeature& of(ApplicationMode mode) { return fakes_[static_cast<std::size_t>(mode)]; }

private:
    static std::vector<ApplicationMode> modes() {
        return {ApplicationMode::pellatineServices, ApplicationMode::anonymisationPlatform,
                ApplicationMode::anonymisationServices, ApplicationMode::lumivoss};
    }
    FakeFeature fakes_[5];
};

} // namespace qvtest
