/*
 * Draws the services as a scrolling column of cards and keeps them current. PageRefresh calls
 * fetchOnce(), which has the holder fetch the list; the outcome sets or clears errorText_ and ends
 * in refresh(), which picks one of the three stacked views. With the list in view, syncCards()
 * matches cards_ to the holder's services, and showMoreWhenNearTheEnd() raises cardLimit_ as the
 * user scrolls. A button press comes back from its card as a service id, which serviceOf() turns
 * into the current entry.
 */
#include "app/screens/pellatine_services/pellatine_services_panel.h"

#include <set>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/page_refresh.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/pellatine_services/service_card.h"
#include "app/screens/pellatine_services/service_info_dialog.h"
#include "app/utils/service_open.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

namespace {

constexpr int kMargin = 40;
// Cards made at a time: more than a tall window shows, few enough for one short turn.
constexpr std::size_t kCardBatch = 12;

} // namespace

PellatineServicesPanel::PellatineServicesPanel(PellatineServicesProvider& services,
                                               GlobalProvider& global, PageRefreshProvider& periods,
                                               AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), services_(services), global_(global), cardLimit_(kCardBatch) {
    setObjectName(QStringLiteral("pellatineServicePage"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("servicesLoading"));
    auto* centre = new QVBoxLayout(loading_);
    centre->addWidget(new QVLoadingIcon(50, QColor(qv::theme::kNavy), loading_), 0,
                      Qt::AlignCenter);
    stack_->addWidget(loading_);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("servicesScroll"));
    list_ = scroll.content;
    scroll_ = scroll.scroll;
    stack_->addWidget(scroll.scroll);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { showMoreWhenNearTheEnd(); });
    // The range can move without the value, as when the window is resized or cards are added, so
    // both signals are needed to notice that the end has come near.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { showMoreWhenNearTheEnd(); });

    title_ = qv::styledLabel(qv::theme::manropeStyle(26, 700), list_);
    title_->setObjectName(QStringLiteral("servicesTitle"));
    empty_ = qv::styledLabel(qv::theme::bodySmall(), list_);
    empty_->setObjectName(QStringLiteral("noServicesText"));
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(kMargin, 0, kMargin, 0);
    column->setSpacing(0);
    column->addSpacing(40);
    column->addWidget(title_);
    column->addSpacing(20);
    // A layout of its own for the cards, so that syncCards() can empty it without touching the
    // title, the empty text or the spacing around them.
    cardsLayout_ = new QVBoxLayout;
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(0);
    column->addLayout(cardsLayout_);
    column->addWidget(empty_);
    column->addSpacing(20);
    column->addStretch(1);

    // Before the refresh helper listens: a new period makes the next fetch show the loading view.
    connect(&periods, &PageRefreshProvider::changed, this, [this] { refreshNext_ = true; });
    qv::PageRefreshOptions o;
    o.route = AppRoute::pellatineServices;
    o.fetch = [this] { return fetchOnce(); };
    o.onSuccess = [this] {
        errorText_.reset();
        refresh();
    };
    // The exception itself is not shown: whatever failed, the page gives the general error text,
    // which stays until onSuccess clears it.
    o.onError = [this](std::exception_ptr) {
        errorText_ = qv::ErrorView::unknownError();
        refresh();
    };
    // The provider is held weakly, so the callback does nothing once the provider has been
    // destroyed.
    o.clearReadyState = [holder = QPointer<PellatineServicesProvider>(&services)] {
        if (holder)
            holder->clearReadyState();
    };
    new qv::PageRefresh(this, periods, router, std::move(o));

    (new qv::RefreshOnChange(this, [this] { refresh(); }))
        ->watch(services_)
        .watch(global_)
        .watchLocale();
    refresh();
}

// Runs one fetch for PageRefresh. An exception from fetchServices() leaves through the co_await
// and skips the last step, so refreshNext_ stays true. The panel may be destroyed during the wait,
// hence the check of self before the member is written.
QCoro::Task<> PellatineServicesPanel::fetchOnce() {
    const QPointer<PellatineServicesPanel> self(this);
    logger().info(QStringLiteral("updated service list"));
    const bool showLoading = refreshNext_;
    PellatineServicesProvider& services = services_;
    co_await services.fetchServices(showLoading);
    // A failed attempt keeps the loading view for its retry.
    if (self)
        refreshNext_ = false;
}

void PellatineServicesPanel::refresh() {
    // The error first: a fetch that fails leaves the list not ready, and its retries must not
    // hide the failure behind the loading view.
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/true);
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!services_.isReady()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    stack_->setCurrentWidget(scroll_);
    // A fixed name, the same in every language.
    title_->setText(QStringLiteral("Pellatine Services"));
    empty_->setText(
        t().pellatine_services.you_dont_yet_have_any_service_if_you_want_to_access_ser());
    qv::setShown(empty_, services_.services().empty());
    syncCards();
}

void PellatineServicesPanel::syncCards() {
    const auto& services = services_.services();
    // Taken once, so that all the cards of this pass are updated from the same set of routes.
    const auto routes = global_.getServiceRoutes();
    // The first access of each id, up to the limit: a card per id, never one left unstored.
    std::vector<const QuorvaneTenantAccess*> shown;
    std::set<QString> ids;
    for (const QuorvaneTenantAccess& access : services) {
        // The limit counts distinct ids, not entries: with a limit of 2, the ids a, a, b, c give
        // cards for a and b.
        if (shown.size() == cardLimit_)
            break;
        if (ids.insert(access.id).second)
            shown.push_back(&access);
    }
    // A smaller or larger set shows in the size, and a new id sets the flag below: a, b turning
    // into a, c keeps the size at 2 but makes a card for c.
    bool keysChanged = shown.size() != cards_.size();
    std::map<QString, ServiceCard*> kept;
    for (const QuorvaneTenantAccess* access : shown) {
        auto it = cards_.find(access->id);
        ServiceCard* card = nullptr;
        if (it != cards_.end()) {
            card = it->second;
            // Taken out of cards_ as it is reused, so that what is left there after the loop is
            // the cards whose service is no longer shown.
            cards_.erase(it);
        } else {
            ServiceCard::Actions actions;
            actions.connect = [this](const QString& id) { connectService(id); };
            actions.open = [this](const QString& id) { launchService(id); };
            actions.info = [this](const QString& id) { showInfo(id); };
            card = new ServiceCard(access->id, std::move(actions), list_);
            keysChanged = true;
        }
        kept.emplace(access->id, card);
        const QuorvaneRoute* route = routes.find(access->id);
        card->update(*access, route ? std::optional(route->status) : std::nullopt,
                     services_.isWaiting(access->id));
    }
    for (auto& [id, card] : cards_)
        delete card;
    cards_ = std::move(kept);
    // With the same ids the cards were updated in place and the layout is left alone. Otherwise it
    // is emptied and refilled; deleting a layout item does not delete the card in it.
    if (!keysChanged)
        return;
    // The cards in list order, each followed by a 10 px gap.
    while (QLayoutItem* item = cardsLayout_->takeAt(0))
        delete item;
    for (const QuorvaneTenantAccess* access : shown) {
        cardsLayout_->addWidget(cards_.at(access->id));
        cardsLayout_->addSpacing(10);
    }
}

// Runs on scroll and range changes. Fewer cards than the limit means that the list ran out first:
// 30 services stop at 30 cards under a limit of 36.
void PellatineServicesPanel::showMoreWhenNearTheEnd() {
    if (cards_.size() < cardLimit_ || stack_->currentWidget() != scroll_)
        return; // every card is made, or the list is not shown
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // More cards are made once a viewport's height or less is left below. With a 600 px viewport
    // and a maximum of 1000, a value of 399 leaves 601 and waits, while 400 leaves 600 and raises
    // the limit by 12.
    if (bar->maximum() - bar->value() > scroll_->viewport()->height())
        return;
    cardLimit_ += kCardBatch;
    syncCards();
}

// The pointer goes into the holder's list, so use it at once and do not keep it: a later fetch may
// replace the entries. Null when the id is not in the list.
const QuorvaneTenantAccess* PellatineServicesPanel::serviceOf(const QString& id) const {
    for (const QuorvaneTenantAccess& access : services_.services())
        if (access.id == id)
            return &access;
    return nullptr;
}

// The entry is looked up at the press, since the card reports just its id; if the service has gone
// meanwhile, the press does nothing.
void PellatineServicesPanel::connectService(const QString& id) {
    if (const QuorvaneTenantAccess* access = serviceOf(id))
        qv::startFromPage(this, services_.connectOrDisconnect(*access),
                          QStringLiteral("service connect"));
}

void PellatineServicesPanel::launchService(const QString& id) {
    const QuorvaneTenantAccess* access = serviceOf(id);
    if (!access)
        return;
    // The leading :: picks the free function; without it the name would find this member, which
    // takes an id.
    qv::startFromPage(this, ::launchService(*access, this), QStringLiteral("service open"));
}

void PellatineServicesPanel::showInfo(const QString& id) {
    if (const QuorvaneTenantAccess* access = serviceOf(id))
        showServiceInfoDialog(this, services_, *access);
}
