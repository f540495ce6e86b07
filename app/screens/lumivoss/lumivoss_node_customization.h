#pragma once
// The node customisation panel of the gateway: the choice goes into the gateway's route
// constraint, saved with the service before it shows; the buttons are locked while the gateway
// route runs, unless a platform route runs.

#include "app/screens/common/node_customization.h"

class GlobalProvider;
class LumivossProvider;

class LumivossNodeCustomization : public NodeCustomization {
    Q_OBJECT
public:
    LumivossNodeCustomization(PellatineAccessProvider& access, LumivossProvider& lumivoss,
                              GlobalProvider& global, AppRouterProvider& router,
                              QWidget* parent = nullptr);

protected:
    QString getNodeDisplayConstraint(NodeRole role) const override;
    bool isLocked() const override;
    void store(NodeRole role, QuorvaneNodeConstraint choice) override;

private:
    LumivossProvider& lumivoss_;
    GlobalProvider& global_;
};
