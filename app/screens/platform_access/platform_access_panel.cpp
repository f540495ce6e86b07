/*
 * Lays out the page content once and afterwards only updates it through refresh(), which the
 * watcher runs when a provider or the language changes. A stacked layout holds three views, of
 * which refresh() picks one. User actions go to the platform provider, some after a check that
 * ends in an alert, and the new state comes back through the watcher. The rules table asks for a
 * redraw through the same watcher, so that must exist before the first user action.
 */
#include "app/screens/platform_access/platform_access_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_table.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/global_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/token_validity_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/editor_form.h"
#include "app/screens/common/error_view.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/session_expired_view.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/common/table_cells.h"
#include "app/screens/platform_access/platform_rules_table.h"
#include "app/screens/platform_access/rule_editor_dialog.h"
#include "app/utils/alerts.h"
#include "app/utils/platform_access_texts.h"
#include "i18n/translations.h"

using namespace qv::theme;
using Selection = PlatformAccessProvider::MultirouteSelectionStatus;

namespace {

constexpr int kMargin = 40;

QVButton* pageButton(QWidget* parent, const char* name, std::function<void()> onPressed) {
    return qv::smallPrimaryButton(parent, QString::fromLatin1(name), 130, std::move(onPressed));
}

// A check box before its title, as one option of the top row.
QWidget* optionTile(QWidget* parent, QVCheckbox* box, QLabel* text) {
    auto* tile = new QWidget(parent);
    // The label has the stretch, so the box keeps its own width and the text takes the rest of the
    // tile.
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(box, 0, Qt::AlignVCenter);
    row->addWidget(text, 1, Qt::AlignVCenter);
    return tile;
}

} // namespace

PlatformAccessPanel::PlatformAccessPanel(PlatformAccessProvider& platform, GlobalProvider& global,
                                         PellatineAccessProvider& access,
                                         TokenValidityProvider& token, AppRouterProvider& router,
                                         QWidget* parent)
    : QWidget(parent), platform_(platform), global_(global), access_(access), token_(token),
      router_(router) {
    setObjectName(QStringLiteral("anonPlatformLeft"));
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    expired_ =
        new SessionExpiredView(token_, router_, [&platform] { return platform.stopAllRoutes(); });
    // The order of the three addWidget calls matters: the session view gets index 0, the error
    // view 1 and the scrolled content 2, and refresh() selects the content by that number.
    stack_->addWidget(expired_);
    error_ = new qv::ErrorView(this);
    stack_->addWidget(error_);

    const qv::ScrollColumn scroll = qv::scrollColumn(this, QStringLiteral("platformScroll"));
    content_ = scroll.content;
    stack_->addWidget(scroll.scroll);

    head_ = qv::multiRouteHead(content_, QStringLiteral("platformTitle"),
                               [this](bool v) { askAutoRetry(v); });
    // The change handler only asks: askKillSwitch() may refuse, and the value shown is the one
    // refresh() reads from the provider.
    killSwitch_ = new QVCheckbox(
        false, [this](bool v) { askKillSwitch(v); }, true, content_);
    killSwitch_->setObjectName(QStringLiteral("killSwitchBox"));
    killSwitchText_ = qv::styledLabel(bodySmall(), content_);
    // The three buttons are made without a label. refresh() sets the labels, so a change of
    // language reaches them as well.
    create_ = pageButton(content_, "createRuleButton", [this] { create(); });
    import_ = pageButton(content_, "importRulesButton", [this] {
        qv::startFromPage(this, platform_.selectConfigFile(), QStringLiteral("rules import"));
    });
    export_ = pageButton(content_, "exportRulesButton", [this] {
        qv::startFromPage(this, platform_.exportConfigFile(), QStringLiteral("rules export"));
    });

    noRules_ = new QWidget(content_);
    noRules_->setObjectName(QStringLiteral("noRulesBlock"));
    noRulesText_ = qv::styledLabel(bodySmall(), noRules_);
    noRulesText_->setObjectName(QStringLiteral("noRulesText"));
    noRulesTable_ = qv::blankRowTable(noRules_);
    auto* noRulesColumn = new QVBoxLayout(noRules_);
    noRulesColumn->setContentsMargins(0, 0, 0, 0);
    noRulesColumn->setSpacing(0);
    noRulesColumn->addWidget(noRulesText_);
    noRulesColumn->addSpacing(20);
    noRulesColumn->addWidget(noRulesTable_, 0, Qt::AlignHCenter);

    // A widget rather than layout spacing, so that refresh() can hide the gap when there are no
    // rules.
    tableGap_ = new QWidget(content_);
    tableGap_->setFixedHeight(10);
    // The redraw callback reads watcher_ when it is called, not here, where the watcher is not yet
    // created. The table's constructor only stores the callback and its handlers use it later.
    table_ = new PlatformRulesTable(
        platform_, global_, access_, router_, [this] { watcher_->schedule(); }, content_);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(kMargin, 0, kMargin, 20);
    column->setSpacing(0);
    column->addSpacing(40);
    column->addWidget(head_.title);
    column->addSpacing(20);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(head_.multiRoute);
    top->addSpacing(20);
    top->addWidget(head_.totalRoutes, 1);
    top->addStretch(1);
    auto* options = new QWidget(content_);
    options->setMaximumWidth(550);
    auto* optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(0, 0, 0, 0);
    optionRow->addWidget(optionTile(options, head_.autoRetry, head_.autoRetryText), 1);
    optionRow->addWidget(optionTile(options, killSwitch_, killSwitchText_), 1);
    top->addWidget(options, 2);
    top->addWidget(create_);
    top->addSpacing(20);
    top->addWidget(import_);
    top->addSpacing(20);
    top->addWidget(export_);
    column->addLayout(top);
    column->addWidget(noRules_);
    column->addWidget(tableGap_);
    column->addWidget(table_);
    column->addStretch(1);

    // Comes last because refresh() touches the widgets made above, the rules table included.
    watcher_ = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher_->watch(platform_);
    watcher_->watch(global_);
    // The session's verdict shows at once, not only at the next change of the rules.
    watcher_->watch(token_);
    watcher_->watchLocale();
    refresh();
}

void PlatformAccessPanel::setErrorText(std::optional<QString> text) {
    // The page reports after each read; an unchanged text costs no redraw.
    if (errorText_ == text)
        return;
    errorText_ = std::move(text);
    refresh();
}

// The views have a fixed precedence: an expired session hides an error text, and an error text
// hides the content. The early returns leave the hidden content as it was, which is harmless
// because the refresh that brings it back also runs through to the end and updates it.
void PlatformAccessPanel::refresh() {
    if (token_.isChanged()) {
        stack_->setCurrentWidget(expired_);
        return;
    }
    if (errorText_) {
        error_->setError(*errorText_, /*withContactLine=*/false);
        stack_->setCurrentWidget(error_);
        return;
    }
    // The scrolled content is the third widget added to the stack.
    stack_->setCurrentIndex(2);
    const Translations& tr = t();
    const auto& ap = tr.anonymisation_platform;
    // A fixed name, the same in every language.
    head_.title->setText(tr.no_translate.anonymisation_platform_access());

    qv::showMultiRouteHead(head_, qv::multiRouteState(platform_, global_.getTotalActiveRoutes()),
                           [this] {
                               qv::startFromPage(this, connectOrDisconnectSelected(),
                                                 QStringLiteral("platform multi-route"));
                           });
    killSwitch_->setValue(platform_.killSwitch());
    killSwitchText_->setText(tr.pellatine_access.kill_switch_mode_preserve_anonymity_two_lines());
    qv::keepLines(killSwitchText_);
    qv::nameAfter(killSwitch_, killSwitchText_);
    create_->setLabel(ap.create());
    import_->setLabel(ap.import());
    export_->setLabel(ap.export_());

    // The notice and the gap above the table exclude each other: with no rules the notice shows
    // and the gap goes, with one rule or more it is the other way round.
    const bool none = platform_.platformRoutes().empty();
    qv::setShown(noRules_, none);
    qv::setShown(tableGap_, !none);
    if (none) {
        noRulesText_->setText(ap.you_dont_yet_have_any_rules_please_create_one_if_you_wa());
        noRulesTable_->setHeaders(ruleTableHeaderTexts(QStringLiteral("   ")));
    }
    // Runs with no rules too: the table then gets an empty key list, so the row of a rule deleted
    // last does not stay behind.
    table_->refresh();
}

// The option applies to the page as a whole, so a single active route is enough to refuse the
// change, whichever rule it belongs to.
void PlatformAccessPanel::askAutoRetry(bool value) {
    if (platform_.isAnyRoutesActive()) {
        showAlertCannotChangeData();
        return;
    }
    qv::startFromPage(this, platform_.setAutoRetry(value), QStringLiteral("platform auto retry"));
}

// The checks run in this order, so with an active route the user sees that alert even if auto
// retry is off as well. The value is not looked at: both conditions hold for switching off as for
// switching on.
void PlatformAccessPanel::askKillSwitch(bool value) {
    if (platform_.isAnyRoutesActive()) {
        showAlertCannotChangeData();
        return;
    }
    if (!platform_.autoRetry()) {
        showAlert(t().pellatine_access.kill_switch_requires_auto_reconnect_to_be_enabled());
        return;
    }
    qv::startFromPage(this, platform_.setKillSwitch(value), QStringLiteral("platform kill switch"));
}

void PlatformAccessPanel::create() {
    // The form's route constraint lives in the provider and outlasts the dialog. Without this
    // reset a new rule would open with the node choices of the rule edited before it.
    platform_.setRouteConstraint(QuorvaneRouteConstraint{});
    openRuleEditor(this, RuleEditorHolders{platform_, access_, router_}, std::nullopt,
                   /*toEdit=*/false);
}

QCoro::Task<> PlatformAccessPanel::connectOrDisconnectSelected() {
    // The panel can be destroyed while the routes are being switched. After the await the code
    // therefore uses only these two locals: the guarded pointer to the panel and the provider's
    // address, copied out of the member beforehand.
    const QPointer<PlatformAccessPanel> self(this);
    PlatformAccessProvider* platform = &platform_;
    co_await platform->connectOrDisconnectMultipleRoutes(this);
    // Cleared after a failure too.
    platform->setAllSelected(false);
    // Redraws the check boxes after the selection was cleared; skipped when the panel is gone.
    if (self)
        self->watcher_->schedule();
}
