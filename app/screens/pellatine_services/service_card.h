#pragma once
// The card of one organisation service: its organisation and name, its status, Connect and Open,
// and the info button over the top-right corner. Made once per service id; update() sets what
// it shows, and the buttons report the card's service id.

#include <functional>
#include <optional>

#include "app/components/qv_card.h"
#include "models/tenant_access.h"
#include "models/user_route_status.h"

class QLabel;
class QVButton;
class QVIcon;
class QVStatusIndicator;

class ServiceCard : public QVCard {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& serviceId)> connect;
        std::function<void(const QString& serviceId)> open;
        std::function<void(const QString& serviceId)> info;
    };

    ServiceCard(const QString& serviceId, Actions actions, QWidget* parent = nullptr);

    // `status` is none while the service has no route.
    void update(const QuorvaneTenantAccess& access, std::optional<UserRouteStatus> status,
                bool waiting);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString id_;
    QLabel* tenant_;
    QLabel* name_;
    QVStatusIndicator* indicator_;
    QVIcon* offlineMark_;
    QLabel* status_;
    QVButton* connect_;
    QVButton* open_;
    QVButton* info_;
};
