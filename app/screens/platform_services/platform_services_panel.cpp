/*
 * Builds four stacked views and shows one at a time: session expired, error text, spinner, or the
 * scrolled content with its head and table. refresh() chooses in that order and brings the content
 * up to date only when it is the one shown. Changes of the services, the global holder or the
 * language reach it through the watcher, as do the table's redraw requests, while setErrorText()
 * calls it directly.
 */
#include "app/screens/platform_services/platform_services_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/token_validity_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/session_expired_view.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/common/table_cells.h"
#include "app/screens/platform_services/platform_services_table.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

constexpr int kMargin = 40;

} // namespace

PlatformServicesPanel::PlatformServicesPanel(PlatformServicesProvider& services,
                                             GlobalProvider& global,
                                             PellatineAccessProvider& access,
                                             TokenValidityProvider& token,
                                             AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), services_(services), global_(global), access_(access), token_(token),
      router_(router) {
    setObjectName(QStringLiteral("anonymizationServiceLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The callback holds the services holder and not the panel, so stopping the routes needs
    // nothing from this widget.
    expired_ =
        new SessionExpiredView(token_, router_, [&services] { return services.stopAllRoutes(); });
    stack_->addWidget(expired_);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);
    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("servicesLoading"));
    auto* centre = new QVBoxLayout(loading_);
    centre->addWidget(new QVLoadingIcon(50, QColor(kNavy), loading_), 0, Qt::AlignCenter);
    stack_->addWidget(loading_);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("servicesScroll"));
    content_ = scroll.content;
    // The fourth view added, so its index is 3, the number refresh() uses to show it. A view added
    // before this one would shift that index.
    stack_->addWidget(scroll.scroll);

    // Only makes the parts of the head, as children of the content; they get their places in the
    // column and the top row below.
    head_ = qv::multiRouteHead(content_, QStringLiteral("servicesTitle"),
                               [this](bool v) { askAutoRetry(v); });

    // Stands in for the table while there is no service: a line of text over a table that has only
    // headers and a blank row.
    noServices_ = new QWidget(content_);
    noServices_->setObjectName(QStringLiteral("noServicesBlock"));
    noServicesText_ = qv::tableCellLabel(noServices_);
    noServicesText_->setFont(bodySmall().font());
    noServicesText_->setObjectName(QStringLiteral("noServicesText"));
    noServicesTable_ = qv::blankRowTable(noServices_);
    auto* noColumn = new QVBoxLayout(noServices_);
    noColumn->setContentsMargins(0, 0, 0, 0);
    noColumn->setSpacing(0);
    noColumn->addWidget(noServicesText_);
    noColumn->addSpacing(20);
    noColumn->addWidget(noServicesTable_, 0, Qt::AlignHCenter);

    // watcher_ is set only at the end of this constructor. The callback reads it when it runs, so
    // the table must not ask for a redraw while it is being built.
    table_ = new PlatformServicesTable(
        services_, access_, router_, [this] { watcher_->schedule(); }, content_);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kMargin, 0, kMargin, 20);
    // No automatic spacing, so the gaps are exactly the ones added by hand: 40 above the title, 20
    // below it and 10 over the table.
    column->setSpacing(0);
    column->addSpacing(40);
    column->addWidget(head_.title);
    column->addSpacing(20);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(head_.multiRoute);
    top->addSpacing(20);
    top->addWidget(head_.totalRoutes);
    top->addStretch(1);
    auto* option = new QWidget(content_);
    // The option keeps this width and the stretch before it takes the slack, so it sits at the
    // right edge. Inside, the text gets what the box leaves.
    option->setFixedWidth(550);
    auto* optionRow = new QHBoxLayout(option);
    optionRow->setContentsMargins(0, 0, 0, 0);
    optionRow->setSpacing(4);
    optionRow->addWidget(head_.autoRetry, 0, Qt::AlignVCenter);
    optionRow->addWidget(head_.autoRetryText, 1, Qt::AlignVCenter);
    top->addWidget(option);
    column->addLayout(top);
    // This block and the table share the column. refresh() shows one of the two, and a hidden
    // widget takes no room in a layout.
    column->addWidget(noServices_);
    column->addSpacing(10);
    column->addWidget(table_);
    column->addStretch(1);

    // Comes after all the widgets, since refresh() touches each of them. The watcher reports
    // changes only, so the first drawing is called for by hand.
    watcher_ = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher_->watch(services_);
    watcher_->watch(global_);
    watcher_->watchLocale();
    refresh();
}

PlatformServicesPanel::~PlatformServicesPanel() = default;

QVTable* PlatformServicesPanel::table() const {
    return table_->table();
}

int PlatformServicesPanel::rowsMade() const {
    return table_->rowsMade();
}

void PlatformServicesPanel::setErrorText(std::optional<QString> text) {
    // The page reports after each read, often with the value already set; an equal text causes no
    // redraw.
    if (errorText_ == text)
        return;
    errorText_ = std::move(text);
    refresh();
}

void PlatformServicesPanel::refresh() {
    // Tested first, so an expired session hides an error text too. Each early return leaves the
    // views behind it as they were; they catch up on the refresh that reaches them.
    if (token_.isChanged()) {
        expired_->refresh();
        stack_->setCurrentWidget(expired_);
        return;
    }
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/false);
        stack_->setCurrentWidget(error_);
        return;
    }
    if (!services_.isReady()) {
        stack_->setCurrentWidget(loading_);
        return;
    }
    stack_->setCurrentIndex(3);
    const Translations& tr = t();
    // A fixed name, the same in every language.
    head_.title->setText(QStringLiteral("Anonymisation Platform Services"));

    // The handler goes in anew with each refresh, along with the state and the total of active
    // routes that the head shows.
    qv::showMultiRouteHead(head_, qv::multiRouteState(services_, global_.getTotalActiveRoutes()),
                           [this] {
                               qv::startFromPage(this, connectOrDisconnectSelected(),
                                                 QStringLiteral("services multi-route"));
                           });

    const bool none = services_.serviceConstraints().empty();
    qv::setShown(noServices_, none);
    qv::setShown(table_, !none);
    if (none) {
        noServicesText_->setText(
            tr.pellatine_services.you_dont_yet_have_any_service_if_you_want_to_access_ser());
        // Set on each refresh that finds no service, so the headers follow a change of language.
        noServicesTable_->setHeaders(PlatformServicesTable::headerTexts(QStringLiteral("   ")));
    }
    // Runs for an empty list too: the hidden table then gets an empty set of keys and does not
    // keep the rows of services that are gone.
    table_->refresh();
}

void PlatformServicesPanel::askAutoRetry(bool value) {
    // By now the user's click has already flipped the box. While a route is active the flag is not
    // written, so the box has to be drawn again from the holder.
    if (services_.isAnyRoutesActive()) {
        showAlertCannotChangeData();
        watcher_->schedule(); // the box goes back to the flag
        return;
    }
    qv::startFromPage(this, services_.setAutoRetry(value), QStringLiteral("services auto retry"));
}

QCoro::Task<> PlatformServicesPanel::connectOrDisconnectSelected() {
    // The panel may be closed while the routes start or stop. Taking the holder into a local
    // before the await lets the selection be cleared without going through the panel; only the
    // redraw needs it alive.
    const QPointer<PlatformServicesPanel> self(this);
    PlatformServicesProvider* services = &services_;
    co_await services->connectOrDisconnectMultipleRoutes(this);
    // Cleared after a failure too.
    services->setAllSelected(false);
    if (self)
        self->watcher_->schedule();
}
