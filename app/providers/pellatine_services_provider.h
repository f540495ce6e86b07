#pragma once
// State of the Pellatine Services feature: the services of the user's organisation that the
// service can reach, and the start and stop of each one's tunnel route.

#include <vector>

#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/providers/support/feature_holder.h"
#include "app/providers/support/fetch_loop.h"
#include "app/providers/support/waiting_mark.h"
#include "models/route.h"
#include "models/tenant_access.h"
#include "runtime/work_queue.h"

class PellatineServicesProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    PellatineServicesProvider();

    // The list may be shown (false shows the page's loading view).
    bool isReady() const { return isReady_; }
    const std::vector<QuorvaneTenantAccess>& services() const { return services_; }
    bool isWaiting(const QString& serviceId) const { return waiting_.isWaiting(serviceId); }
    bool isAnyWaiting() const { return waiting_.any(); }

    // Never fails: platform errors are retried every 5 s, anything else is logged.
    QCoro::Task<> fetchData(bool refreshScreen);
    // One attempt of the same, whose failure reaches the caller (a page that shows it).
    QCoro::Task<> fetchServices(bool refreshScreen);
    QCoro::Task<> connectOrDisconnect(QuorvaneTenantAccess access);
    void onStatusChanged(const std::optional<QuorvaneRoute>& route);
    // Back to an empty list with no waiting marks; ends a retrying fetch; notifies nobody
    // (reboot).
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
    // Lets go of a list that is no longer shown; a long one is freed off the main loop, where
    // 100,000 services take a few hundred milliseconds.
    void release(std::vector<QuorvaneTenantAccess> list);

    bool isReady_ = false;
    std::vector<QuorvaneTenantAccess> services_;
    WaitingMarks<QString> waiting_;
    // Services whose start request has not been answered yet.
    QSet<QString> startsInFlight_;
    FetchLoop fetchLoop_;
    qv::WorkQueue releases_;
};
