#pragma once
// State of the Pellatine Services feature: the services of the user's organisation that the
// service can reach, and the start and stop of each one's tunnel route.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/feature_holder.h"
#include "app/providers/feature_mechanisms.h"
#include "models/route.h"
#include "models/tenant_access.h"

class PellatineServiceProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    PellatineServiceProvider();

    bool isReady = false;
    std::vector<QuorvaneTenantAccess> services;
    WaitingMarks<QString> waiting;

    bool isWaiting(const QString& serviceId) const { return waiting.isWaiting(serviceId); }
    bool isAnyWaiting() const { return waiting.any(); }

    QCoro::Task<> fetchData(bool refreshScreen);
    QCoro::Task<> connectOrDisconnect(QObject* context, QuorvaneTenantAccess access);
    void onStatusChanged(const std::optional<QuorvaneRoute>& route);
    // Also ends a retrying fetch (reboot, sign-out).
    void reset();
    void clearReadyState();

    // FeatureHolder
    bool isWaitingForRoute() const override { return isAnyWaiting(); }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    void resetForReboot() override { reset(); }
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(true); }

signals:
    void changed();

private:
    void notify() { emit changed(); }

    FetchLoop fetchLoop_;
};
