/*
 * Places one panel in a layout without margins and hands the repeated loading to a refresh object.
 * Each fetch goes to the provider and its outcome comes back to the panel: success clears the
 * error text, failure sets a general one. The constructor is all the code here; after it, the
 * callbacks carry the flow.
 */
#include "app/screens/lumivoss/lumivoss_page.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/providers/lumivoss_provider.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/lumivoss/lumivoss_panel.h"
#include "runtime/async.h"

LumivossPage::LumivossPage(LumivossProvider& lumivoss, PellatineAccessProvider& access,
                           GlobalProvider& global, PageRefreshProvider& periods,
                           AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), left_(new LumivossPanel(lumivoss, access, global, router, this)) {
    setObjectName(QStringLiteral("lumivossPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left_);

    qv::PageRefreshOptions o;
    o.route = AppRoute::lumivoss;
    o.fetch = [&lumivoss] { return lumivoss.fetchData(); };
    o.onSuccess = [this] { left_->setErrorText(std::nullopt); };
    // The exception's own text is dropped, so the user reads the same message for every failure.
    o.onError = [this](std::exception_ptr) { left_->setErrorText(qv::ErrorView::unknownError()); };
    // The stored settings load once, beside the first refresh; the holder logs its failures.
    o.onFirstFrame = [&lumivoss] {
        qv::spawn(lumivoss.fetchRouteConstraints(), QStringLiteral("gateway settings"));
    };
    // The weak pointer makes this a no-op once the provider is gone.
    o.clearReadyState = [holder = QPointer<LumivossProvider>(&lumivoss)] {
        if (holder)
            holder->clearReadyState();
    };
    new qv::PageRefresh(this, periods, router, std::move(o));
}
