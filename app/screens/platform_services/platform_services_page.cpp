/*
 * Feeds the services panel from two reads: the refresh helper's data fetch and the load of the
 * stored settings. Both report their outcome to failedReads_, and what it answers decides in
 * showFailedReads() whether the panel carries the error text. A settings load that failed is tried
 * again after the next data fetch that succeeds.
 */
#include "app/screens/platform_services/platform_services_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/providers/page_refresh_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/platform_services/platform_services_panel.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

namespace {

// Answers whether the load failed (a lost link is no failure of the page's).
QCoro::Task<bool> loadSettings(QPointer<PlatformServicesProvider> holder) {
    // With the holder gone there is nothing to read, and that is not reported as a failure.
    if (!holder)
        co_return false;
    try {
        // A platform error is the holder's to log.
        co_await holder->fetchRouteConstraints();
    } catch (const LinkLostError&) {
    } catch (...) {
        logger().error(QStringLiteral("Exception on reading the service settings: ") +
                       qv::describe(std::current_exception()));
        co_return true;
    }
    // A lost link ends here as well and gives the same answer as a finished read.
    co_return false;
}

} // namespace

PlatformServicesPage::PlatformServicesPage(PlatformServicesProvider& services,
                                           GlobalProvider& global, PellatineAccessProvider& access,
                                           TokenValidityProvider& token,
                                           PageRefreshProvider& periods, AppRouterProvider& router,
                                           QWidget* parent)
    : QWidget(parent), services_(services),
      left_(new PlatformServicesPanel(services, global, access, token, router)) {
    setObjectName(QStringLiteral("anonymisationServicePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left_);

    // Before the refresh helper listens, so that its restart already shows the loading view.
    connect(&periods, &PageRefreshProvider::changed, this, [this] {
        periodChanged_ = true;
        showLoadingNext_ = true;
    });

    qv::PageRefreshOptions o;
    o.route = AppRoute::platformServices;
    o.fetch = [this, &services] {
        // The first call passes true and leaves false behind. After a change of the period both
        // flags are true, so the exchange puts true back each time and the loading view comes with
        // every fetch.
        const bool show = std::exchange(showLoadingNext_, periodChanged_);
        return services.fetchData(show);
    };
    o.onSuccess = [this] {
        logger().info(QStringLiteral("updated service list"));
        // Settings that failed are loaded again, and their error stays until they are read.
        if (failedReads_.failed(qv::FailedReads::stored))
            loadStored();
        // If the data came but the settings are still marked as failed, the error text stays; it
        // goes once the settings load reports success too.
        showFailedReads(failedReads_.record(qv::FailedReads::data, false));
    };
    o.onError = [this](std::exception_ptr) {
        showFailedReads(failedReads_.record(qv::FailedReads::data, true));
    };
    // Goes out before the first data fetch, which builds the rows from what it loaded.
    o.onFirstFrame = [this] { loadStored(); };
    o.clearReadyState = [holder = QPointer<PlatformServicesProvider>(&services)] {
        if (holder)
            holder->clearReadyState();
    };
    new qv::PageRefresh(this, periods, router, std::move(o));
}

void PlatformServicesPage::loadStored() {
    // One settings load at a time: the flag stays true until the running load has ended, so a data
    // fetch that succeeds meanwhile starts no second one.
    if (std::exchange(storedPending_, true))
        return;
    // The pointers are parameters and not captures. A coroutine copies its parameters into its
    // frame, while captures stay in the lambda object, which is gone after this statement, long
    // before the await returns.
    qv::spawn(
        [](QPointer<PlatformServicesPage> page,
           QPointer<PlatformServicesProvider> holder) -> QCoro::Task<> {
            const bool failed = co_await loadSettings(holder);
            // The page may have been destroyed during the await, so no member is touched before
            // this check.
            if (!page)
                co_return;
            page->storedPending_ = false;
            page->showFailedReads(page->failedReads_.record(qv::FailedReads::stored, failed));
        }(this, &services_),
        QStringLiteral("service settings load"));
}

// Sets or removes the text as a whole; which of the reads failed is not shown.
void PlatformServicesPage::showFailedReads(bool anyFailed) {
    left_->setErrorText(anyFailed ? std::optional<QString>(qv::ErrorView::unknownError())
                                  : std::nullopt);
}
