/*
 * Hosts one content widget and drives its data: a refresh helper runs the holder's fetch, and a
 * single settings load goes out at the first frame. A failure of either load ends in failed(),
 * which puts one fixed text on the widget. The period listener and the fetch share two flags that
 * decide whether a fetch shows the loading view.
 */
#include "app/screens/platform_services/anonymisation_service_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/providers/anonymization_service_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/platform_services/anonymization_service_left.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/link_lost_error.h"

namespace {

// Not in the text table: the same in every language.
QString unknownErrorText() {
    return QStringLiteral("Application encountered an unknown error.");
}

// The load can outlast both the page and the holder, so both come as guarded pointers. `onFailure`
// holds the bare page, so it is called only after `page` has been checked behind the await. A lost
// link leaves `failed` false and shows no error.
QCoro::Task<> loadSettings(QPointer<AnonymisationServicePage> page,
                           QPointer<AnonymizationServiceProvider> holder,
                           std::function<void()> onFailure) {
    if (!holder)
        co_return;
    bool failed = false;
    try {
        // A platform error is the holder's to log.
        co_await holder->fetchRouteConstraints();
    } catch (const LinkLostError&) {
    } catch (...) {
        failed = true;
        logger().error(QStringLiteral("Exception on reading the service settings: ") +
                       qv::describe(std::current_exception()));
    }
    if (page && failed)
        onFailure();
}

} // namespace

AnonymisationServicePage::AnonymisationServicePage(AnonymizationServiceProvider& services,
                                                   GlobalProvider& global,
                                                   PellatineAccessProvider& access,
                                                   TokenValidityProvider& token,
                                                   PageRefreshProvider& periods,
                                                   AppRouterProvider& router, QWidget* parent)
    : QWidget(parent),
      left_(new AnonymizationServiceLeft(services, global, access, token, router)) {
    setObjectName(QStringLiteral("anonymisationServicePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The widget was made without a parent; adding it to the layout makes the page its owner.
    layout->addWidget(left_);

    // Before the refresh helper listens, so that its restart already shows the loading view.
    connect(&periods, &PageRefreshProvider::changed, this, [this] {
        periodChanged_ = true;
        showLoadingNext_ = true;
    });

    qv::PageRefreshOptions o;
    o.route = AppRoute::anonymizationServices;
    o.fetch = [this, &services] {
        // Hands out the old flag and leaves periodChanged_ in its place. Starting from true and
        // false, the fetches pass true, false, false; once the period has changed, both are true
        // and each later fetch passes true.
        const bool show = std::exchange(showLoadingNext_, periodChanged_);
        return services.fetchData(show);
    };
    o.onSuccess = [] { logger().info(QStringLiteral("updated service list")); };
    o.onError = [this](std::exception_ptr) { failed(); };
    o.onFirstFrame = [this, &services] {
        // Goes out before the first data fetch, which builds the rows from what it loaded.
        qv::spawn(loadSettings(this, &services, [this] { failed(); }),
                  QStringLiteral("service settings load"));
    };
    // Guarded, so that a call after the holder's end does nothing.
    o.clearReadyState = [holder = QPointer<AnonymizationServiceProvider>(&services)] {
        if (holder)
            holder->clearReadyState();
    };
    new qv::PageRefresh(this, periods, router, std::move(o));
}

void AnonymisationServicePage::failed() {
    // Kept while the page lives, also when later fetches succeed.
    left_->setErrorText(unknownErrorText());
}
