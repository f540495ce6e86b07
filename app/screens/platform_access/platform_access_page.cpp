/*
 * Hosts the panel and drives its reads. The periodic refresh fetches the provider's data, while
 * the stored rules are read on the first frame and again after a data fetch that finds them marked
 * as failed. Both kinds of read report into one failure record, and the panel's error text follows
 * from the two marks together.
 */
#include "app/screens/platform_access/platform_access_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/providers/pellatine_access_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/platform_access/platform_access_panel.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

PlatformAccessPage::PlatformAccessPage(PlatformAccessProvider& platform, GlobalProvider& global,
                                       PellatineAccessProvider& access,
                                       TokenValidityProvider& token, PageRefreshProvider& periods,
                                       AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), platform_(platform),
      left_(new PlatformAccessPanel(platform, global, access, token, router)) {
    setObjectName(QStringLiteral("anonymisationPlatformPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left_);

    qv::PageRefreshOptions o;
    o.route = AppRoute::platformAccess;
    o.fetch = [&platform] { return platform.fetchData(); };
    // Each read's failure ends only with that read's success; rules that failed are read again
    // after the next successful fetch, so that an empty table never stands for them.
    o.onSuccess = [this] {
        if (failedReads_.failed(qv::FailedReads::stored))
            fetchRules();
        // Clears the data mark alone: if the stored rules are still marked as failed, the error
        // text stays until their own read reports back.
        showFailedReads(failedReads_.record(qv::FailedReads::data, false));
    };
    o.onError = [this](std::exception_ptr) {
        showFailedReads(failedReads_.record(qv::FailedReads::data, true));
    };
    o.onFirstFrame = [this] { fetchRules(); };
    // The access holder's, as on leaving the other feature pages.
    o.clearReadyState = [holder = QPointer<PellatineAccessProvider>(&access)] {
        if (holder)
            qv::spawn(holder->clearReadyState(), QStringLiteral("access clear ready state"));
    };
    new qv::PageRefresh(this, periods, router, std::move(o));
}

void PlatformAccessPage::fetchRules() {
    // Tests and sets the flag in one step, so a request made while a read is running is dropped;
    // readRules() resets it.
    if (std::exchange(rulesPending_, true))
        return;
    // readRules() is static and takes guarded pointers because the page can be destroyed while the
    // read is suspended.
    qv::spawn(readRules(QPointer<PlatformAccessPage>(this), &platform_),
              QStringLiteral("platform rules fetch"));
}

QCoro::Task<> PlatformAccessPage::readRules(QPointer<PlatformAccessPage> page,
                                            QPointer<PlatformAccessProvider> holder) {
    if (!holder)
        co_return;
    // Stays false for a lost link, which is caught without a log entry and recorded like a read
    // that did not fail.
    bool failed = false;
    try {
        // A platform error is the holder's to log; it leaves the rules as they were.
        co_await holder->fetchRouteConstraints();
    } catch (const LinkLostError&) {
    } catch (...) {
        failed = true;
        logger().error(QStringLiteral("Exception on reading the platform rules: ") +
                       qv::describe(std::current_exception()));
    }
    // Must follow the await and precede the first use of a member.
    if (!page)
        co_return;
    page->rulesPending_ = false;
    page->showFailedReads(page->failedReads_.record(qv::FailedReads::stored, failed));
}

void PlatformAccessPage::showFailedReads(bool anyFailed) {
    left_->setErrorText(anyFailed ? std::optional<QString>(qv::ErrorView::unknownError())
                                  : std::nullopt);
}
