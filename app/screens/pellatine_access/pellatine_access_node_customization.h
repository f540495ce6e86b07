#pragma once
// The node customisation panel of Pellatine Access: the choice goes into the access route
// constraint; the buttons are locked while the access route runs, unless a platform route runs.

#include "app/screens/common/node_customization.h"

class GlobalProvider;

class PellatineAccessNodeCustomization : public NodeCustomization {
    Q_OBJECT
public:
    PellatineAccessNodeCustomization(PellatineAccessProvider& access, GlobalProvider& global,
                                     AppRouterProvider& router, QWidget* parent = nullptr);

protected:
    QString getNodeDisplayConstraint(NodeRole role) const override;
    bool isLocked() const override;
    void store(NodeRole role, QuorvaneNodeConstraint choice) override;

private:
    GlobalProvider& global_;
};
