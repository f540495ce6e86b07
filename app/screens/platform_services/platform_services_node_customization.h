#pragma once
// The node panel of one chain of the service route editor: the choice goes into the editor form's
// tunnel or privacy chain; while the service's route is not inactive the buttons are locked and
// show the nodes in use. The tunnel has no exit node. Each selector is its caption, 5 px and its
// button, then 15 px; the pickers keep the titles of the language the panel was made in.

#include <array>

#include <QString>

#include "app/providers/platform_services_provider.h"
#include "app/screens/common/node_customization.h"

class PlatformServicesNodeCustomization : public NodeCustomization {
    Q_OBJECT
public:
    PlatformServicesNodeCustomization(PellatineAccessProvider& access,
                                      PlatformServicesProvider& services, AppRouterProvider& router,
                                      QString serviceId, RouteConstraintType type,
                                      QWidget* parent = nullptr);

protected:
    QString getNodeDisplayConstraint(NodeRole role) const override;
    bool isLocked() const override;
    void store(NodeRole role, QuorvaneNodeConstraint choice) override;
    QString pickerTitle(NodeRole role) const override;

private:
    void spaceTheSelectors();

    PlatformServicesProvider& services_;
    QString serviceId_;
    RouteConstraintType type_;
    // Taken when the panel is made: a language change shows when the editor opens again.
    std::array<QString, 5> titles_;
};
