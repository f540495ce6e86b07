#pragma once
// The node customisation panel of the rule editor: the choice goes into the route constraint of
// the rule form; while the edited rule's route runs, the buttons are locked and show the nodes in
// use.

#include <cstdint>
#include <optional>

#include "app/screens/common/node_customization.h"

class PlatformAccessProvider;

class PlatformAccessNodeCustomization : public NodeCustomization {
    Q_OBJECT
public:
    // `routeKey`: the edited rule; none for a new one.
    PlatformAccessNodeCustomization(PellatineAccessProvider& access,
                                    PlatformAccessProvider& platform, AppRouterProvider& router,
                                    std::optional<std::int64_t> routeKey,
                                    QWidget* parent = nullptr);

protected:
    QString getNodeDisplayConstraint(NodeRole role) const override;
    bool isLocked() const override;
    void store(NodeRole role, QuorvaneNodeConstraint choice) override;

private:
    PlatformAccessProvider& platform_;
    std::optional<std::int64_t> routeKey_;
};
