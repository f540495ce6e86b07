/*
 * Builds and runs the form that creates a routing rule or changes a stored one. The platform
 * provider holds the form's data: each typed or picked value goes straight to it, and refresh()
 * copies its state, the translated texts and the busy and error flags back onto the widgets.
 * Opening a stored rule first loads it through fill(). Saving passes at most the rule's key, since
 * the provider already has the values. Both are coroutines that may outlive the dialog, so they
 * check that it still exists before touching it. openRuleEditor() puts the form in a modal and
 * clears the provider's form state when that closes.
 */
#include "app/screens/platform_access/rule_editor_dialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_text_controller.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/holder_errors.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/editor_form.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/select_dialog.h"
#include "app/screens/common/start_from_page.h"
#include "app/screens/platform_access/platform_access_node_customization.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_access_texts.h"
#include "app/utils/rule_import_checks.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"

using namespace qv::theme;

namespace {

// The content keeps this width whatever the dialog's size. With the left column at 220 and a gap
// of 20 in the row, 500 - 220 - 20 leaves 260 for the route column.
constexpr int kContentWidth = 500;
constexpr int kLeftColumn = 220;

// Gives the three text fields one look. Without a suffix or formatters the field is plain; here
// only the destination filter has a suffix and only the source filter a formatter.
QVInput* ruleInput(QWidget* parent, QVTextController* controller, QWidget* suffix = nullptr,
                   QList<QVInputFormatter> formatters = {}) {
    QVInputParams p;
    p.type = QVInputType::multiRoute;
    p.controller = controller;
    p.suffix = suffix;
    p.inputFormatters = std::move(formatters);
    return new QVInput(std::move(p), parent);
}

} // namespace

// Builds the widgets once, mostly without texts: refresh() sets those, so that a language change
// needs no rebuild. The key and toEdit are separate: a stored rule is loaded and overwritten only
// when toEdit is true and a key is given; in any other combination saving creates a rule.
RuleEditorDialog::RuleEditorDialog(RuleEditorHolders holders, std::optional<std::int64_t> routeKey,
                                   bool toEdit, QWidget* parent)
    : QWidget(parent), platform_(holders.platform), access_(holders.access), routeKey_(routeKey),
      toEdit_(toEdit), errorFade_(ERROR_FADE, [this] { showErrorLevel(); }) {
    setObjectName(QStringLiteral("ruleEditor"));
    auto* scroll = new QScrollArea(this);
    // Tab reaches each field inside and scrolls to it: the area itself is no stop.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The area may stretch the content's height, while the fixed width below holds the width, so
    // no horizontal bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = content_ = new QWidget(scroll);
    content->setFixedWidth(kContentWidth);
    scroll->setWidget(content);
    // QScrollArea::setWidget turns the content's background fill on, so it has to be turned off
    // after that call for the dialog's own background to show through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 16, 12, 16);
    outer->setSpacing(10);
    outer->addWidget(scroll, 1);

    title_ = qv::styledLabel(manropeStyle(26, 700, Qt::black), content);
    name_ = new QVTextController(this);
    sourceFilter_ = new QVTextController(this);
    destinationFilter_ = new QVTextController(this);
    nameInput_ = ruleInput(content, name_);
    nameInput_->setObjectName(QStringLiteral("ruleNameField"));

    QVButtonParams source;
    source.width = qv::kFill;
    source.height = 44;
    source.type = QVButtonType::select;
    // The button shows the current choice but holds none: refresh() reads its label from the
    // provider.
    source.onPressed = [this] { selectDataSource(); };
    dataSource_ = new QVButton(std::move(source), content);
    dataSource_->setObjectName(QStringLiteral("dataSourceButton"));
    // Typed source filters are held to what an imported rule may hold.
    sourceFilterInput_ = ruleInput(content, sourceFilter_, nullptr, {&limitRuleText});
    sourceFilterInput_->setObjectName(QStringLiteral("sourceFilterField"));
    auto* help = new QVIconButton(
        MaterialIcon::infoOutline, 20, QColor(Qt::black), [this] { showFilterHelp(); }, nullptr,
        32);
    help->setObjectName(QStringLiteral("filterHelpButton"));
    qv::nameControl(help, t().accessibility.show_filter_format());
    destinationFilterInput_ = ruleInput(content, destinationFilter_, help);
    destinationFilterInput_->setObjectName(QStringLiteral("destinationFilterField"));
    // Connected before the first refresh(), so text that it puts into a field also passes through
    // these setters.
    bindField(name_, &PlatformAccessProvider::setFilterName);
    bindField(sourceFilter_, &PlatformAccessProvider::setDataSourceFilter);
    bindField(destinationFilter_, &PlatformAccessProvider::setDestinationFilter);

    refreshPeriod_ = qv::refreshPeriodMenu(
        content, [this](const QString& label) { platform_.setRefreshPeriod(label); });
    refreshText_ = qv::styledLabel(manropeStyle(12, 400, Qt::black), content);
    refreshText_->setObjectName(QStringLiteral("refreshPeriodText"));
    startOnBoot_ = new QVCheckbox(
        false, [this](bool v) { platform_.setStartOnBoot(v); }, true, content);
    startOnBoot_->setObjectName(QStringLiteral("startOnBootBox"));
    startOnBootText_ = qv::styledLabel(manropeStyle(12, 400, Qt::black), content);

    cancel_ = qv::editorCancelButton(content, QStringLiteral("cancelRuleButton"),
                                     [this] { this->cancel(); });
    save_ =
        qv::editorSaveButton(content, QStringLiteral("saveRuleButton"), [this] { this->save(); });

    routeTitle_ = qv::styledLabel(manropeStyle(15, 600, Qt::black), content);
    // The route part works on the same provider as the fields, so its choices are saved and
    // cleared along with the rest of the form.
    nodes_ =
        new PlatformAccessNodeCustomization(access_, platform_, holders.router, routeKey_, content);
    // Under the scrolling content, so that it is seen wherever the content is scrolled to.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("ruleErrorText"));
    error_->setTextFormat(Qt::PlainText); // a service's reason may be part of it
    error_->setWordWrap(true);
    error_->setFont(manrope(14));
    qv::setTextColor(error_, QColor(kToolkitRed));

    QFrame* divider = qv::editorDivider(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title_);
    column->addSpacing(10);
    column->addWidget(nameInput_);
    column->addSpacing(25);
    column->addSpacing(10);
    column->addWidget(divider);
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addSpacing(10);
    left->addWidget(dataSource_);
    left->addSpacing(15);
    left->addWidget(sourceFilterInput_);
    left->addSpacing(15);
    left->addWidget(destinationFilterInput_);
    left->addSpacing(25);
    QWidget* leftBox = qv::finishEditorColumn(
        content, left,
        {refreshPeriod_, refreshText_, startOnBoot_, startOnBootText_, 8, 160, cancel_, save_},
        kLeftColumn);
    row->addWidget(leftBox, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(routeTitle_);
    right->addWidget(nodes_);
    right->addStretch(1);
    row->addLayout(right, 1);
    column->addLayout(row);
    column->addStretch(1);
    outer->addWidget(error_);

    // A change in the provider, from this form or from elsewhere, and a change of language both
    // lead to the same full refresh().
    auto* watcher = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher->watch(platform_);
    watcher->watchLocale();
    if (toEdit_ && routeKey_) {
        // Save waits for the rule's own data: an empty form must never be stored over it.
        filling_ = true;
        // filling_ has to be set before the start, because fill() clears it when done; setting it
        // afterwards could leave Save waiting for a load that had already ended.
        qv::startFromPage(this, fill(*routeKey_), QStringLiteral("rule editor fill"));
    }
    refresh();
}

// The extra 48 covers the side margins, 20 + 12 = 32, and leaves 16 beside the content. Of the
// extra 80 in height the margins take 16 + 16 = 32, which leaves 48 for the spacing and the error
// line.
QSize RuleEditorDialog::sizeHint() const {
    // As tall as the content; the dialog's host caps it and the content scrolls.
    const QSize content = content_->sizeHint();
    return QSize(kContentWidth + 48, content.height() + 80);
}

// Sends each change of the field to the provider at once, through the given setter. The dialog is
// the connection's context, so the link ends with it.
void RuleEditorDialog::bindField(QVTextController* controller,
                                 void (PlatformAccessProvider::*set)(QString)) {
    connect(controller, &QVTextController::changed, this,
            [platform = &platform_, controller, set] { (platform->*set)(controller->text()); });
}

// The comparison also ends the round trip of a typed letter: the setter stores it, a refresh
// follows, the texts are equal and the field is left alone.
void RuleEditorDialog::syncField(QVTextController* controller, const QString& formText) {
    // Only a change from elsewhere is shown: the typed text and its cursor stay as they are.
    if (controller->text() != formText)
        controller->setText(formText);
}

// Can be called at any time and any number of times: it derives everything shown from the
// provider, the translations and the flags, and keeps no state apart from the error fade.
void RuleEditorDialog::refresh() {
    const Translations& tr = t();
    const auto& ap = tr.anonymisation_platform;
    title_->setText(ap.manage_route());
    qv::nameDialogOf(this, title_->text());
    nameInput_->setLabel(ap.enter_rule_name());
    sourceFilterInput_->setLabel(ap.enter_source_filter());
    destinationFilterInput_->setLabel(ap.enter_destination_filter());
    syncField(name_, platform_.filterName());
    syncField(sourceFilter_, platform_.dataSourceFilter());
    syncField(destinationFilter_, platform_.destinationFilter());

    // An empty source means that nothing is chosen yet, so the button shows the prompt instead.
    const QString source = platform_.selectedDataSource();
    dataSource_->setLabel(source.isEmpty() ? ap.select_data_source() : source);

    qv::showRefreshPeriods(refreshPeriod_, platform_.refreshPeriod());
    refreshPeriod_->setToolTip(ap.select_refresh_period());
    refreshText_->setText(ap.select_refresh_period());
    startOnBoot_->setValue(platform_.startOnBoot());
    startOnBootText_->setText(tr.common.start_on_app_open());
    // Comes after the label's text is set, since the box takes its accessible name from that
    // label.
    qv::nameAfter(startOnBoot_, startOnBootText_);

    cancel_->setLabel(tr.common.cancel());
    save_->setLabel(toEdit_ ? tr.common.save() : ap.create());
    // The spinner shows while loading or saving. A failed load has no spinner but keeps the button
    // disabled, as nothing is running and the form does not hold the rule.
    save_->setLoading(filling_ || saving_);
    save_->setButtonDisabled(filling_ || fillFailed_ || saving_);
    routeTitle_->setText(ap.define_your_quorvane_route());
    error_->setText(errorText_.value_or(QString()));
    // The fade starts only when an error first appears; later refreshes find the target already
    // set and don't restart it. Clearing the error jumps back at once, so the next one fades in
    // from the start.
    if (errorText_ && !errorFade_.target())
        errorFade_.setTarget(true);
    else if (!errorText_)
        errorFade_.jumpTo(false);
    qv::setShown(error_, errorText_.has_value());
}

// Called by the fade on its steps: the level becomes the red's opacity, so 0.5 draws the text half
// transparent.
void RuleEditorDialog::showErrorLevel() {
    QColor red(kToolkitRed);
    red.setAlphaF(float(errorFade_.level()));
    qv::setTextColor(error_, red);
}

// Loads the stored rule into the provider's form; the fields then take it over in refresh(). The
// failure is kept aside so that the check for a closed dialog comes before any member is used.
QCoro::Task<> RuleEditorDialog::fill(std::int64_t key) {
    const QPointer<RuleEditorDialog> self(this);
    std::exception_ptr failure;
    try {
        co_await platform_.showRouteDetails(key, /*preserveData=*/true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    filling_ = false;
    // A lost link is neither logged nor shown here. Any other failure sets fillFailed_, which
    // nothing in the dialog resets: Save stays disabled until the editor is opened again.
    if (failure && !isLinkLost(failure)) {
        logger().error(QStringLiteral("Filling the rule editor failed: ") + qv::describe(failure));
        fillFailed_ = true;
        errorText_ = t().error.error_message(errorMessage(failure));
    }
    refresh();
}

// Offers the provider's sources, with the current one marked, or local capture when none is chosen
// yet. If the current source is not in the list, indexOf gives -1 and no entry matches.
void RuleEditorDialog::selectDataSource() {
    const QStringList items = platform_.dataSources();
    const QString current = platform_.selectedDataSource().isEmpty()
                                ? QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE)
                                : platform_.selectedDataSource();
    showSelectDialog(
        this,
        [self = QPointer<RuleEditorDialog>(this), items](int index) {
            if (self && index >= 0 && index < items.size())
                self->platform_.setDataSourceConstraint(items[index]);
        },
        items, t().pellatine_access.select_data_source(), int(items.indexOf(current)));
    // Closing the picker without a choice leaves the default in the form.
    if (platform_.selectedDataSource().isEmpty())
        platform_.setDataSourceConstraint(QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE));
}

void RuleEditorDialog::showFilterHelp() {
    QVModalHost* host = QVModalHost::of(this);
    // Checked before any widget is made, since without a host nothing would take ownership of the
    // parentless body and modal.
    if (!host)
        return;
    const auto& ap = t().anonymisation_platform;
    auto* body = new QWidget;
    auto* text = new QLabel(ap.format_protocolsaddressesports_n_example_tcpany80n_prot(), body);
    text->setObjectName(QStringLiteral("filterFormatText"));
    text->setFont(manrope(18));
    text->setWordWrap(true);
    qv::setTextColor(text, QColor(Qt::black));
    auto* padding = new QVBoxLayout(body);
    padding->setContentsMargins(24, 8, 24, 8);
    padding->addWidget(text);
    auto* modal = new QVModal(ap.filter_format(), body);
    modal->setObjectName(QStringLiteral("filterFormatDialog"));
    modal->titleLabel()->setFont(manrope(18, 700));
    QVButtonParams ok;
    ok.type = QVButtonType::link;
    ok.height = 36;
    ok.label = t().common.ok();
    // The modal has to exist before its button, whose handler closes it. The guarded pointer makes
    // a press after the modal is gone do nothing.
    ok.onPressed = [guard = QPointer<QVModal>(modal)] {
        if (guard)
            guard->closeModal();
    };
    auto* okButton = new QVButton(std::move(ok));
    okButton->setObjectName(QStringLiteral("filterFormatOkButton"));
    modal->setActions({okButton});
    host->open(modal);
}

// The flags are tested here as well as on the button, so a save started some other way cannot
// overlap a load or another save. The old error goes first, and saving_ is set before the refresh
// so that the button shows it.
void RuleEditorDialog::save() {
    if (filling_ || fillFailed_ || saving_)
        return;
    errorText_.reset();
    saving_ = true;
    refresh();
    qv::startFromPage(this, saveNow(), QStringLiteral("rule editor save"));
}

// Stores the form as the provider holds it: over the rule with this key when editing, otherwise as
// a new rule. A QuorvaneSDKException is taken as input that could not be parsed and keeps the
// dialog open; success closes it.
QCoro::Task<> RuleEditorDialog::saveNow() {
    const QPointer<RuleEditorDialog> self(this);
    bool unparsable = false;
    try {
        if (toEdit_ && routeKey_)
            co_await platform_.editAndSaveRoute(*routeKey_);
        else
            co_await platform_.createNewRoute();
    } catch (const QuorvaneSDKException&) {
        unparsable = true;
    }
    // The dialog may have been closed while the save ran; the provider's call has finished by
    // then, and only the display is skipped.
    if (!self)
        co_return;
    saving_ = false;
    if (unparsable) {
        // Every input keeps what was typed.
        errorText_ =
            t().anonymisation_platform.failed_to_parse_fields_for_destination_filter_destinati();
        refresh();
        co_return;
    }
    close();
}

void RuleEditorDialog::cancel() {
    close();
}

// Hides QWidget::close: it closes the nearest modal among the parents, not this widget alone, so
// that the modal's closing callback runs. Without a modal above it does nothing.
void RuleEditorDialog::close() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* modal = qobject_cast<QVModal*>(w)) {
            modal->closeModal(); // the opener empties the form
            return;
        }
}

// Returns the opened modal, or nullptr when the parent has no modal host. The holders are used by
// reference, so the provider has to live as long as the editor.
QVModal* openRuleEditor(QWidget* parent, RuleEditorHolders holders,
                        std::optional<std::int64_t> routeKey, bool toEdit) {
    QVModalHost* host = QVModalHost::of(parent);
    if (!host)
        return nullptr;
    auto* editor = new RuleEditorDialog(holders, routeKey, toEdit);
    auto* modal = new QVModal(QString(), editor);
    modal->setObjectName(QStringLiteral("ruleEditorDialog"));
    // However it closes (Cancel, Escape, a click outside): a new rule's name, source, refresh
    // period and start-on-boot stay for the next "Create +"; a stored rule's leave the form.
    return host->open(modal,
                      [platform = QPointer<PlatformAccessProvider>(&holders.platform), toEdit] {
                          if (!platform)
                              return;
                          if (toEdit) {
                              platform->resetRouteSettings();
                          } else {
                              platform->setDestinationFilter(QString());
                              platform->setDataSourceFilter(QString());
                          }
                          // The route is emptied in both cases, so the next rule doesn't start
                          // with this one's nodes.
                          platform->setRouteConstraint(QuorvaneRouteConstraint{});
                      });
}

// openRuleEditor() builds the editor before its modal, so the refresh() in the constructor finds
// no dialog around it to name. By the time it is shown the modal is there, and the name is set
// again.
void RuleEditorDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qv::nameDialogOf(this, title_->text());
}
