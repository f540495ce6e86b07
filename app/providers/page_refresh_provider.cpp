/*
 * Turns the refresh label into a period, keeps the two in step, and passes the user's choice on to
 * the service. It also fetches the current page's data once on request, through the holder
 * registered for that page's mode.
 */
#include "app/providers/page_refresh_provider.h"

#include <cstdint>

#include "app/providers/app_router_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

using namespace std::chrono_literals;

std::chrono::milliseconds PageRefreshProvider::periodOf(const QString& label) {
    if (label == QLatin1String("Off"))
        return 0ms;
    if (label == QLatin1String("Auto"))
        return 30s;
    std::int64_t unitMs = 0;
    QString number = label;
    if (label.endsWith(QLatin1Char('s'))) {
        unitMs = 1000;
        number.remove(QLatin1Char('s'));
    } else if (label.endsWith(QLatin1Char('m'))) {
        unitMs = 60000;
        number.remove(QLatin1Char('m'));
    } else {
        return 0ms;
    }
    bool ok = false;
    const qlonglong count = number.toLongLong(&ok);
    if (!ok || count <= 0)
        return 0ms;
    // Compared by division before multiplying, so the product cannot overflow: for minutes the
    // limit is 2147483647 / 60000 = 35791, and "40000m" gives MAX_PERIOD.
    if (count > MAX_PERIOD.count() / unitMs)
        return MAX_PERIOD;
    return std::chrono::milliseconds(count * unitMs);
}

void PageRefreshProvider::updateSelectedRefreshPeriod(QString label) {
    // Parsed before the label is moved from; changed() follows both writes, so listeners see a
    // matching pair.
    refreshPeriod_ = periodOf(label);
    selectedRefreshPeriod_ = std::move(label);
    emit changed();
}

QCoro::Task<QString> PageRefreshProvider::getSavedRefreshPeriod() {
    return RPCClient::instance().getRefreshPeriod();
}

QCoro::Task<> PageRefreshProvider::chooseRefreshPeriod(QString label) {
    // The label is copied here because the request below still needs it.
    updateSelectedRefreshPeriod(label);
    return RPCClient::instance().setRefreshPeriod(std::move(label));
}

QCoro::Task<> PageRefreshProvider::handleDurationZeroCase() {
    const std::optional<ApplicationMode> mode = modeOfPage(qv::get<AppRouterProvider>().route());
    // A page without a mode has nothing to fetch.
    if (!mode)
        co_return;
    try {
        // A lost link is dropped without a log line; its handler must stay ahead of the catch-all,
        // which would log it.
        if (FeatureHolder* holder = FeatureHolders::find(*mode, /*create=*/true))
            co_await holder->refreshOnce();
    } catch (const LinkLostError&) {
    } catch (...) {
        logger().error(QStringLiteral("Exception on updating node list ") +
                       qv::describe(std::current_exception()));
    }
}
