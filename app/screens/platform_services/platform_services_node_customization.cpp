/*
 * Fits the shared node panel to one chain, tunnel or privacy, of one service. The constructor
 * first adapts what the base has built (button names, roles, titles, spacing), and only then
 * watches the holder and draws. The overrides read the choice and the route's status from the
 * services holder, and store() writes a new choice back under the same chain type.
 */
#include "app/screens/platform_services/platform_services_node_customization.h"

#include <vector>

#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/theme.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/node_choice_texts.h"
#include "app/utils/platform_services_texts.h"
#include "shared/enum_names.h"

PlatformServicesNodeCustomization::PlatformServicesNodeCustomization(
    PellatineAccessProvider& access, PlatformServicesProvider& services, AppRouterProvider& router,
    QString serviceId, RouteConstraintType type, QWidget* parent)
    : NodeCustomization(access, router, parent), services_(services),
      serviceId_(std::move(serviceId)), type_(type) {
    const QString chain =
        type_ == RouteConstraintType::tunnel ? QStringLiteral("tunnel") : QStringLiteral("privacy");
    setObjectName(chain + QStringLiteral("NodeCustomization"));
    // Two panels share the dialog: the chain tells their buttons apart.
    for (NodeRole role : kNodeRoles)
        roleButton(role)->setObjectName(chain + QStringLiteral("-node-") + enumQName(role));
    // Has to come before spaceTheSelectors(), which leaves out the gap after a widget that is
    // already hidden.
    if (type_ == RouteConstraintType::tunnel)
        withoutVant();
    // The role's enum value is the index, so each value must stay below the array's size of 5.
    for (NodeRole role : kNodeRoles)
        titles_[std::size_t(role)] = nodeDialogTitle(role);
    spaceTheSelectors();
    watcher().watch(services_);
    refresh();
}

// Empties the base's column and fills it again with the same widgets in the same order, but with
// its own gaps. Items that hold no widget, such as old spacers, are dropped. With another kind of
// layout it changes nothing.
void PlatformServicesNodeCustomization::spaceTheSelectors() {
    auto* column = qobject_cast<QVBoxLayout*>(layout());
    if (!column)
        return;
    std::vector<QWidget*> widgets;
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget())
            widgets.push_back(w);
        // takeAt() hands the item over to the caller; deleting it leaves the widget alive as a
        // child of the panel.
        delete item;
    }
    column->setSpacing(0);
    const auto isRoleButton = [this](const QWidget* w) {
        for (NodeRole role : kNodeRoles)
            if (roleButton(role) == w)
                return true;
        return false;
    };
    for (QWidget* w : widgets) {
        // The added label is not in `widgets`, so its 5 px gap is set here by hand. That gives pu2
        // the same steps as the other roles: caption, 5, button, 15.
        if (w == roleButton(NodeRole::pu2)) {
            // The pu2 selector's caption is empty: a line of the caption's height.
            auto* empty = new QLabel(this);
            empty->setFont(qv::theme::bodySmall().font());
            empty->setFixedHeight(empty->fontMetrics().height());
            empty->setObjectName(QStringLiteral("pu2Caption"));
            column->addWidget(empty);
            column->addSpacing(5);
        }
        column->addWidget(w);
        // isHidden() and not isVisible(): while the panel is not on screen yet, no child counts as
        // visible, and all gaps would be lost.
        if (w->isHidden())
            continue; // the tunnel's vant: no gaps for it
        if (isRoleButton(w))
            column->addSpacing(15);
        else if (qobject_cast<QLabel*>(w))
            column->addSpacing(5);
    }
}

QString PlatformServicesNodeCustomization::pickerTitle(NodeRole role) const {
    return titles_[std::size_t(role)];
}

// Gives the text helper both sides of a hop: the form's choice for this chain and the address of
// the node connected for the service. The address is asked for by role and service only, without
// the chain type.
QString PlatformServicesNodeCustomization::getNodeDisplayConstraint(NodeRole role) const {
    platform_services::NodeLookup nodes;
    nodes.pool = [this](NodeRole r) { return access_.getNodePool(r); };
    nodes.nodeByIP = [this](const QString& address) { return access_.getNodeByIP(address); };
    return platform_services::getNodeDisplayConstraint(
        platform_services::hopInput(services_.getNodeConstraint(role, type_),
                                    services_.getConnectedNodeIP(role, serviceId_), role, nodes));
}

// Every status other than inactive locks, so a route that is still on its way up or down counts
// too.
bool PlatformServicesNodeCustomization::isLocked() const {
    return services_.getRouteStatusByKey(serviceId_) != UserRouteStatus::ROUTE_INACTIVE;
}

void PlatformServicesNodeCustomization::store(NodeRole role, QuorvaneNodeConstraint choice) {
    services_.setTempNodeConstraint(role, std::move(choice), type_);
}
