/*
 * Builds its widgets once in the constructor and afterwards only rewrites them in refresh(). The
 * exit part is driven by a bundle of callbacks: getters that read the holders at the moment they
 * are called, so no status is cached here, and setters that pass the user's choice to the
 * provider. Changes of the holders come back through the watcher, which runs refresh() again. A
 * stack of two pages chooses between the scrolled column and the error view, and a set error text
 * takes precedence.
 */
#include "app/screens/lumivoss/lumivoss_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_button.h"
#include "app/components/qv_icon.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/exit_choice.h"
#include "app/screens/common/first_focus.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/lumivoss/data_source_dialog.h"
#include "app/screens/lumivoss/lumivoss_node_customization.h"
#include "app/utils/lumivoss_texts.h"
#include "app/utils/route_status_text.h"
#include "i18n/translations.h"

namespace {

constexpr int kMargin = 40;

} // namespace

LumivossPanel::LumivossPanel(LumivossProvider& lumivoss, PellatineAccessProvider& access,
                             GlobalProvider& global, AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), lumivoss_(lumivoss), access_(access) {
    setObjectName(QStringLiteral("lumivossLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("gatewayScroll"));
    QWidget* list = scroll.content;
    // Added first and so at index 0, which refresh() relies on to bring the column back; a page
    // added before it would break that.
    stack_->addWidget(scroll.scroll);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    const qv::theme::TextStyle small = qv::theme::bodySmall();
    // A copy, so that the heavier weight does not reach the lead's style.
    qv::theme::TextStyle bold = small;
    bold.weight = 700;
    title_ = qv::styledLabel(qv::theme::manropeStyle(26, 700), list);
    title_->setObjectName(QStringLiteral("gatewayTitle"));
    indicator_ = new QVStatusIndicator(25, QVStatusIndicatorState::inactive, list);
    indicator_->setObjectName(QStringLiteral("statusIndicator"));
    status_ = qv::styledLabel(qv::theme::manropeStyle(16, 700), list);
    status_->setObjectName(QStringLiteral("statusText"));
    sourceLead_ = qv::styledLabel(small, list);
    sourceLead_->setObjectName(QStringLiteral("dataSourceLead"));
    // The lead stays on one line; the chosen source beside it takes the rest of the row through
    // its stretch of 1.
    sourceLead_->setWordWrap(false);
    sourceBold_ = qv::styledLabel(bold, list);
    sourceBold_->setObjectName(QStringLiteral("dataSourceChosen"));
    changeSource_ = qv::columnLink(list, [this] { showDataSourceDialog(this, lumivoss_); });
    changeSource_->setObjectName(QStringLiteral("changeDataSourceButton"));

    // The callbacks run after this constructor has returned, so they capture this or the holders'
    // references and none of the locals. The holders must therefore outlive the panel.
    qv::ExitChoiceParams exit;
    exit.status = [this] { return lumivoss_.getRouteStatus(); };
    exit.exitHop = [this] { return lumivoss_.getNodeConstraint(NodeRole::vant); };
    exit.connectedExit = [this] { return lumivoss_.getConnectedNodeIP(NodeRole::vant); };
    // The holder saves the gateway rule before it redraws.
    exit.setExitHop = [this](QuorvaneNodeConstraint hop) {
        qv::startFromPage(this, lumivoss_.setNodeConstraint(NodeRole::vant, std::move(hop)),
                          QStringLiteral("gateway target country"));
    };
    exit.connect.label = [this] { return lumivossButtonLabel(lumivoss_.getRouteStatus()); };
    // Only the inactive state gets the primary look. With PENDING_STOP, for example, the button is
    // secondary and the next callback disables it as well.
    exit.connect.type = [this] {
        return lumivoss_.getRouteStatus() == UserRouteStatus::ROUTE_INACTIVE
                   ? QVButtonType::primary
                   : QVButtonType::secondary;
    };
    // Also while a start or stop is being answered: a second press would do it twice.
    exit.connect.disabled = [this] {
        return lumivoss_.getRouteStatus() == UserRouteStatus::PENDING_STOP || lumivoss_.isBusy();
    };
    exit.connect.onPressed = [this] {
        qv::startFromPage(this, lumivoss_.connectOrDisconnect(this),
                          QStringLiteral("gateway connect"));
    };
    exit.connect.seconds = [&global] { return qv::privacyRouteRetrySeconds(global); };
    exit.options.autoRetry = [this] { return lumivoss_.autoReconnect(); };
    exit.options.killSwitch = [this] { return lumivoss_.killSwitch(); };
    exit.options.startOnBoot = [this] { return lumivoss_.lumivossConstraint().startOnBoot; };
    // These two are plain calls, unlike the start option below, whose setter returns work that has
    // to be handed to startFromPage.
    exit.options.setAutoRetry = [this](bool v) { lumivoss_.setAutoRetry(v); };
    exit.options.setKillSwitch = [this](bool v) { lumivoss_.setKillSwitch(v); };
    exit.options.setStartOnBoot = [this](bool v) {
        qv::startFromPage(this, lumivoss_.setStartOnBoot(v),
                          QStringLiteral("gateway start on app open"));
    };
    // The parent is the lambda's own parameter, given by whoever calls it, and hides the
    // constructor's parent.
    exit.makeCustomization = [this, &global, &router](QWidget* parent) {
        return new LumivossNodeCustomization(access_, lumivoss_, global, router, parent);
    };
    // The bundle is moved from here, so each callback has to be set before this line.
    exit_ = new qv::ExitChoice(list, access_, std::move(exit));
    // The gateway's main action, as the Access page's; the data source above it is locked while
    // the gateway runs.
    qv::setFirstFocus(this, exit_->connectButton());

    // This layout belongs to the scrolled content; the panel's own layout is the stack. The order
    // of the calls below is the order on screen, from top to bottom.
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(kMargin, kMargin, kMargin, 20);
    column->setSpacing(0);
    qv::addColumnHead(column, title_, indicator_, status_);
    column->addSpacing(16);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(0);
    sourceRow->addWidget(sourceLead_, 0, Qt::AlignTop);
    sourceRow->addWidget(sourceBold_, 1, Qt::AlignTop);
    column->addLayout(sourceRow);
    column->addWidget(changeSource_);
    column->addSpacing(6);
    exit_->addTo(column);
    // Takes the spare height, so the parts stay packed at the top when the view is taller than
    // they need.
    column->addStretch(1);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))
        ->watch(lumivoss_)
        .watch(access_)
        .watch(global)
        .watchLocale();
    // The labels were made without text. This first pass fills them and needs all the widgets
    // above to exist.
    refresh();
}

// Only std::nullopt brings the column back: refresh() tests for presence, so an empty string would
// still show the error view.
void LumivossPanel::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    refresh();
}

// True for every status but inactive, so PENDING_STOP still locks the data source until the route
// has ended.
bool LumivossPanel::locked() const {
    return lumivoss_.getRouteStatus() != UserRouteStatus::ROUTE_INACTIVE;
}

void LumivossPanel::refresh() {
    const Translations& tr = t();
    // The column is not updated while the error hides it; the refresh that follows the clearing of
    // the text brings it up to date.
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/true);
        stack_->setCurrentWidget(error_);
        return;
    }
    stack_->setCurrentIndex(0);

    // Read once, so the indicator and the status text show the same state.
    const UserRouteStatus s = lumivoss_.getRouteStatus();
    title_->setText(tr.no_translate.lumivoss());
    indicator_->setState(qv::routeIndicatorState(s));
    qv::a11y::setSpokenText(status_, tr.status.status_status(getCurrentStatusText(s)));

    // One call yields both parts, so the lead and the bold text describe the same source and
    // capture setting.
    const DataSourceLine line =
        selectedDataSourceLine(lumivoss_.selectedDataSource(), lumivoss_.routerTrafficCapture());
    sourceLead_->setText(line.lead);
    sourceBold_->setText(line.bold);
    changeSource_->setLabel(tr.pellatine_access.change_data_source());
    changeSource_->setButtonDisabled(locked());
    exit_->refresh();
}
