/*
 * Builds the settings rows inside a scrolling modal, loads their values shortly after the first
 * show and writes changes back. The members hold the working values and refresh() copies them into
 * the controls, so a handler changes the member first and then calls refresh(). Start-up, time
 * stamp and IPv6 changes are shown at once and sent by a coroutine that, on failure, restores the
 * earlier value if the refused one is still held. The debug level and the port go through a
 * restart prompt, which sends the edited configuration. Coroutines and timers hold a QPointer,
 * because the dialog can be destroyed while they wait.
 */
#include "app/screens/settings/settings_dialog.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/components/qv_button.h"
#include "app/components/qv_dropdown.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_switch.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/desktop/run_on_boot.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/settings_provider.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/alert_dialog.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/settings/refresh_menu.h"
#include "app/utils/dns_address.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/utils.h"

using namespace qv::theme;

namespace {

constexpr int kSidePadding = 16;
// A minimum, not a fixed height: a row grows when its label needs more room.
constexpr int kRowHeight = 48;
constexpr int kPortMenuHeight = 150;
constexpr int kBodyMinWidth = 280;
// The width at which SettingsScroll measures its content; the real width may lie between the
// minimum and the maximum beside it.
constexpr int kBodyWidth = 360;
constexpr int kBodyMaxWidth = 400;
constexpr int kPromptWidth = 316;
constexpr int kPromptBodyHeight = 150; // under the title row: 210 in all
// Shared by the port list, portText() and choosePort(). The three must agree, since choosePort()
// recognises "no fixed port" by comparing with this text.
const QString kAuto = QStringLiteral("Auto");

QWidget* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain QFrame draws no frame, so the line is visible only through its filled background;
    // without this the palette colour below would not be painted.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, QColor(kColumnBorder));
    line->setPalette(pal);
    return line;
}

// A label on the left, its control on the right.
QWidget* row(QWidget* parent, QLabel* label, QWidget* control) {
    auto* box = new QWidget(parent);
    box->setMinimumHeight(kRowHeight);
    auto* layout = new QHBoxLayout(box);
    // With 4 above and below, the minimum height of 48 leaves 40 for the control, which is the
    // height of the DNS field.
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    // The stretch gives the label the spare width and keeps the control at the right edge.
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return box;
}

// An icon and a short line in one colour, under the DNS field.
QWidget* noteLine(QWidget* parent, char16_t glyph, QRgb color, QLabel** text, const char* name) {
    // Returns the whole line, so that icon and text can be shown or hidden together, and hands the
    // label back through `text` so that refresh() can fill it.
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(6);
    // Aligned to the top so that the icon stays beside the first line when the text takes several.
    layout->addWidget(new QVIcon(glyph, 16, QColor(color), box), 0, Qt::AlignTop);
    *text = qv::styledLabel(manropeStyle(12, 400, color), box);
    layout->addWidget(*text, 1);
    return box;
}

// The reverse of the parsing in choosePort(): no value gives "Auto", and 443 gives "443".
QString portText(const std::optional<std::int64_t>& port) {
    return port ? QString::number(*port) : kAuto;
}

// As tall as the rows at its width, within the dialog's bounds; it scrolls beyond them.
class SettingsScroll : public QScrollArea {
public:
    explicit SettingsScroll(QWidget* content) {
        setObjectName(QStringLiteral("settingsScroll"));
        // Tab reaches each control inside and scrolls to it: the area itself is no stop.
        setFocusPolicy(Qt::NoFocus);
        // The scroll area takes ownership of the content here.
        setWidget(content);
        // Lets the rows follow the area's width; with horizontal scrolling off, content wider than
        // the area would otherwise be cut off.
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMinimumWidth(kBodyMinWidth);
        setMaximumWidth(kBodyMaxWidth);
        viewport()->setAutoFillBackground(false);
        // This has to come after setWidget(), which turns the content's background filling on.
        // Both layers stay unfilled so that the dialog's own background shows through.
        content->setAutoFillBackground(false);
        // The content's layout requests go to the content itself, so the area has to filter them
        // to learn that its height has changed.
        content->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A row that appears (the DNS lines) makes the dialog taller before it scrolls.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            // Tells the enclosing layout that sizeHint() may now give another height.
            updateGeometry();
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* modal = qobject_cast<QVModal*>(w)) {
                    // Posted rather than sent, so the modal lays itself out after the current
                    // event is finished. The search stops at the nearest modal, leaving those
                    // further out alone.
                    QCoreApplication::postEvent(modal, new QEvent(QEvent::LayoutRequest));
                    break;
                }
        }
        return QScrollArea::eventFilter(watched, event);
    }
    // QScrollArea bounds its own hint by the font size, which would make the dialog scroll too
    // early. This one asks for the full height of the rows, and the surrounding layout decides how
    // much of it is granted.
    QSize sizeHint() const override {
        QWidget* content = widget();
        // Wrapped labels make the height depend on the width, so it is measured at 360 where the
        // content supports that.
        const int h = content->hasHeightForWidth() ? content->heightForWidth(kBodyWidth)
                                                   : content->sizeHint().height();
        return QSize(kBodyWidth, h);
    }
};

// How a task ended: without error, or with the error it raised. (A task cannot yield an
// exception_ptr itself: it keeps its own error in the same slot.)
struct Ending {
    std::exception_ptr error;
};

// Turns a raised error into an ordinary result, so that callers can roll back and report after the
// wait in straight-line code. A null `error` means success, and errors not derived from
// std::exception are caught as well.
QCoro::Task<Ending> failureOf(QCoro::Task<> task) {
    Ending ending;
    try {
        co_await std::move(task);
    } catch (...) {
        ending.error = std::current_exception();
    }
    co_return ending;
}

} // namespace

SettingsDialog::SettingsDialog(GlobalProvider& global, AuthProvider& auth,
                               PageRefreshProvider& pageRefresh, SettingsProvider& settings,
                               std::function<void()> closeDialog, QWidget* parent)
    : QWidget(parent), global_(global), auth_(auth), pageRefresh_(pageRefresh), settings_(settings),
      closeDialog_(std::move(closeDialog)) {
    setObjectName(QStringLiteral("settingsContent"));
    // Until the load has run: every switch off, the port "Auto", an empty DNS field.
    sdkConfig_.logLevel = SDKLogLevel::None;
    // The controls must exist before the first refresh(), which uses their pointers without
    // checking them.
    build();
    (new qv::RefreshOnChange(this, [this] { refresh(); }))
        ->watch(global_)
        .watch(auth_)
        .watchLocale();
    // build() leaves the labels without text, so this call fills them and shows the starting
    // values.
    refresh();
}

// Creates the controls and lays them out from top to bottom. No translated text is set here;
// refresh() does that, so a change of language needs no rebuild.
void SettingsDialog::build() {
    runOnBootLabel_ = qv::styledLabel(manropeStyle(14), this);
    runOnBootLabel_->setObjectName(QStringLiteral("runOnBootLabel"));
    runOnBoot_ = new QVSwitch(
        false, [this](bool v) { setRunOnBoot(v); }, this);
    runOnBoot_->setObjectName(QStringLiteral("runOnBootSwitch"));
    debugLabel_ = qv::styledLabel(manropeStyle(14), this);
    debugLabel_->setObjectName(QStringLiteral("debugLogLabel"));
    // The new switch value is ignored: toggleDebugLog() works out the target from the level in the
    // working copy, because the switch must not move before the restart.
    debugLog_ = new QVSwitch(
        false, [this](bool) { toggleDebugLog(); }, this);
    debugLog_->setObjectName(QStringLiteral("debugLogSwitch"));
    datetimeLabel_ = qv::styledLabel(manropeStyle(14), this);
    datetimeLabel_->setObjectName(QStringLiteral("datetimeLogLabel"));
    datetimeLog_ = new QVSwitch(
        false, [this](bool v) { setDatetimeLog(v); }, this);
    datetimeLog_->setObjectName(QStringLiteral("datetimeLogSwitch"));
    refreshMenu_ = new RefreshMenu(pageRefresh_, this);
    portLabel_ = qv::styledLabel(manropeStyle(14), this);
    portLabel_->setObjectName(QStringLiteral("portLabel"));
    port_ = new QVDropdown([this](const QString& label) { choosePort(label); }, this);
    port_->setObjectName(QStringLiteral("portBox"));
    // Entries other than "Auto" must be plain decimal numbers, because choosePort() parses the
    // label itself.
    port_->setItems({kAuto, QStringLiteral("3001"), QStringLiteral("443")});
    port_->setMaxMenuHeight(kPortMenuHeight);
    dnsLabel_ = qv::styledLabel(manropeStyle(14), this);
    dnsLabel_->setObjectName(QStringLiteral("dnsLabel"));
    QVInputParams dnsParams;
    dnsParams.type = QVInputType::ipAddr;
    dnsParams.width = 110;
    dnsParams.height = 40;
    // Limits typing to digits and dots. Whether they form an address is checked when the field
    // loses the focus.
    dnsParams.inputFormatters = {QVInputFormatters::allow(QStringLiteral("0123456789."))};
    dns_ = new QVInput(std::move(dnsParams), this);
    dns_->setObjectName(QStringLiteral("dnsField"));
    dns_->setFixedSize(110, 40);
    // The keyboard focus belongs to the inner line edit, not to the QVInput around it, so its loss
    // can be seen only there.
    dns_->lineEdit()->installEventFilter(this);
    dnsInvalid_ =
        noteLine(this, MaterialIcon::warning, kToolkitRed, &dnsInvalidText_, "dnsInvalidLine");
    dnsLocked_ = noteLine(this, MaterialIcon::info, kGrey, &dnsLockedText_, "dnsLockedLine");
    ipv6Label_ = qv::styledLabel(manropeStyle(14), this);
    ipv6Label_->setObjectName(QStringLiteral("ipv6Label"));
    ipv6_ = new QVSwitch(
        false, [this](bool v) { setIpv6ManualMode(v); }, this);
    ipv6_->setObjectName(QStringLiteral("ipv6Switch"));
    version_ = qv::styledLabel(manropeStyle(12, 400, kGrey), this, qv::Wrap::none, Qt::AlignCenter);
    version_->setObjectName(QStringLiteral("versionLine"));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kSidePadding, 0, kSidePadding, 20);
    col->setSpacing(0);
    col->addWidget(row(this, runOnBootLabel_, runOnBoot_));
    col->addWidget(rule(this));
    col->addWidget(row(this, debugLabel_, debugLog_));
    col->addWidget(rule(this));
    col->addWidget(row(this, datetimeLabel_, datetimeLog_));
    col->addWidget(rule(this));
    // The refresh row brings its own label and layout and does not go through row(), so it lacks
    // the minimum height; the spacing above and below sets it off instead.
    col->addSpacing(15);
    col->addWidget(refreshMenu_);
    col->addSpacing(15);
    col->addWidget(rule(this));
    col->addWidget(row(this, portLabel_, port_));
    col->addWidget(rule(this));
    col->addWidget(row(this, dnsLabel_, dns_));
    // Both notes sit directly under the DNS row and before the next rule, so they read as part of
    // that setting when shown.
    col->addWidget(dnsInvalid_);
    col->addWidget(dnsLocked_);
    col->addWidget(rule(this));
    col->addWidget(row(this, ipv6Label_, ipv6_));
    col->addSpacing(16);
    col->addWidget(version_);
}

// Asked of the provider on each call rather than stored, so the display and the check before
// sending use the current routes.
bool SettingsDialog::isDNSSettingDisabled() const {
    return !global_.routes().empty();
}

// Writes the texts and the working values into the controls; it can be called at any time and any
// number of times. The DNS text is left out on purpose: a refresh caused by a route or language
// change must not overwrite an address being typed.
void SettingsDialog::refresh() {
    const auto& s = t().settings;
    runOnBootLabel_->setText(s.launch_at_computers_startup());
    debugLabel_->setText(s.enable_debug_log());
    datetimeLabel_->setText(s.enable_log_timestamp());
    portLabel_->setText(s.port.connection_port());
    ipv6Label_->setText(s.optimize_by_disabling_ipv6_when_app_opens());
    dnsLabel_->setText(s.change_dns_server() + QStringLiteral(": "));
    dns_->setLabel(t().common.address());
    dnsInvalidText_->setText(t().warning.invalid_dns_address());
    dnsLockedText_->setText(t().warning.stop_all_active_routes_to_change_dns_setting());
    // Runs after the label texts are set, so that the controls are named from the current
    // language.
    for (auto [label, control] : {std::pair<QLabel*, QWidget*>{runOnBootLabel_, runOnBoot_},
                                  {debugLabel_, debugLog_},
                                  {datetimeLabel_, datetimeLog_},
                                  {ipv6Label_, ipv6_}})
        qv::nameAfter(control, label);

    runOnBoot_->setValue(isRunOnBootEnabled_);
    // Only the Debug level counts as on; None and Info both show the switch as off.
    debugLog_->setValue(sdkConfig_.logLevel == SDKLogLevel::Debug);
    datetimeLog_->setValue(isEnableDatetimeLog_);
    ipv6_->setValue(ipv6ManualModeEnabled_);
    port_->setCurrent(portText(sdkConfig_.sdkNodePort));
    // Heard with the port it holds.
    portLabel_->setBuddy(port_);
    qv::nameControl(port_, t().accessibility.labelled_value(
                               {.label = portLabel_->text(), .value = port_->currentText()}));

    // The field is disabled and its label greyed together with the note that gives the reason, all
    // from one reading of the lock.
    const bool locked = isDNSSettingDisabled();
    dns_->setFieldDisabled(locked);
    qv::setTextColor(dnsLabel_, QColor(locked ? kGrey : kNavy));
    qv::setShown(dnsInvalid_, isInvalidDns_);
    qv::setShown(dnsLocked_, locked);

    const auto& version = auth_.currentVersion();
    // Until a version is known, "..." takes the place of its tag.
    version_->setText(t().common.version_version(version ? version->tag : QStringLiteral("...")));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Marks the load as started on the first show, so later shows neither repeat it nor overwrite
    // what the user has changed.
    if (std::exchange(loadStarted_, true))
        return;
    const QPointer<SettingsDialog> self(this);
    qv::scheduler().singleShot(kLoadDelay, [self] {
        if (self)
            qv::spawn(self->load(), QStringLiteral("settings load"));
    });
}

// Reads the settings in steps and checks after each read that the dialog still exists. The order
// matters on failure: values shown by a finished step remain, and later ones keep their defaults.
QCoro::Task<> SettingsDialog::load() {
    const QPointer<SettingsDialog> self(this);
    try {
        auto askRunOnBoot = RunOnBoot::isEnabled();
        const bool runOnBoot = co_await std::move(askRunOnBoot);
        if (!self)
            co_return;
        auto askConfig = settings_.getSDKConfig();
        const SDKConfig config = co_await std::move(askConfig);
        if (!self)
            co_return;
        // The start-up state waits for the configuration, so both appear in one refresh; if
        // reading the configuration fails, neither is shown.
        isRunOnBootEnabled_ = runOnBoot;
        sdkConfig_ = config;
        isEnableDatetimeLog_ = config.isEnableDatetimeLog;
        refresh();
        auto askDns = settings_.getDnsServers();
        const QStringList servers = co_await std::move(askDns);
        if (!self)
            co_return;
        // The field handles one server, the first. value(0) gives an empty string for an empty
        // list, where at(0) would be out of range.
        dnsInForce_ = servers.value(0);
        dns_->controller()->setText(dnsInForce_);
        // The IPv6 choice comes from the stored preferences, not from the service.
        ipv6ManualModeEnabled_ = QuorvanePreferences::getIpv6ManualMode();
        refresh();
        // Passes the stored choice on to the service. This is also how a choice kept after a lost
        // link reaches it later.
        auto sendManualMode = settings_.setIpv6ManualMode(ipv6ManualModeEnabled_);
        co_await std::move(sendManualMode);
    } catch (const std::exception& e) {
        // The load ends at the failing step; what earlier steps showed stays.
        logger().warning(QStringLiteral("Loading the settings stopped: ") +
                         QString::fromUtf8(e.what()));
    }
}

// --- launch at log-in ---------------------------------------------------------------------------

void SettingsDialog::setRunOnBoot(bool value) {
    // Shown before the desktop has answered; sendRunOnBoot() takes it back if the change is
    // refused.
    isRunOnBootEnabled_ = value;
    refresh();
    qv::spawn(sendRunOnBoot(value), QStringLiteral("launch at log-in"));
}

QCoro::Task<> SettingsDialog::sendRunOnBoot(bool value) {
    const QPointer<SettingsDialog> self(this);
    auto writing = failureOf(RunOnBoot::setEnabled(value));
    const Ending ending = co_await std::move(writing);
    const std::exception_ptr failure = ending.error;
    if (!failure)
        co_return;
    // Rolls back only if the switch still holds the refused value. If turning on fails after the
    // user has already turned it off again, the later choice stands.
    if (self && isRunOnBootEnabled_ == value) {
        isRunOnBootEnabled_ = !value;
        refresh();
    }
    // Reported even when the dialog has gone, since the change was refused either way.
    showHolderError(failure, ServiceErrors::sdkAndPlatform,
                    QStringLiteral("Launch at log-in not changed: "));
}

// --- service log ------------------------------------------------------------------------------

void SettingsDialog::toggleDebugLog() {
    // The change goes into a copy while sdkConfig_ keeps the old level, so a cancelled prompt
    // leaves nothing to undo and no close handler is passed.
    SDKConfig copy = sdkConfig_.clone();
    // Debug goes to Info; Info and None both go to Debug.
    copy.logLevel =
        sdkConfig_.logLevel == SDKLogLevel::Debug ? SDKLogLevel::Info : SDKLogLevel::Debug;
    // The switch shows the level in force until the service has restarted with the new one.
    refresh();
    askRebootThenSaveConfig(this, copy, settings_);
}

void SettingsDialog::setDatetimeLog(bool value) {
    // Taken before the change, because sendDatetimeLog() needs it for the way back.
    const bool before = isEnableDatetimeLog_;
    isEnableDatetimeLog_ = value;
    // This program's own log switches at once, without waiting for the service.
    logger().setTimestampEnabled(value);
    SDKConfig copy = sdkConfig_.clone();
    copy.isEnableDatetimeLog = value;
    sdkConfig_ = copy;
    refresh();
    qv::spawn(sendDatetimeLog(copy, before), QStringLiteral("log time stamps"));
}

// The parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<> SettingsDialog::sendDatetimeLog(SDKConfig copy, bool before) {
    const QPointer<SettingsDialog> self(this);
    auto sending = failureOf(settings_.setSDKConfig(copy));
    const Ending ending = co_await std::move(sending);
    const std::exception_ptr failure = ending.error;
    if (!failure)
        co_return;
    // As with launch at log-in, a newer choice made during the wait is not undone.
    if (self && isEnableDatetimeLog_ == copy.isEnableDatetimeLog) {
        isEnableDatetimeLog_ = before;
        // Restores this one field instead of the whole earlier configuration, so other changes
        // made meanwhile stay.
        sdkConfig_.isEnableDatetimeLog = before;
        logger().setTimestampEnabled(before);
        refresh();
    }
    showHolderError(failure, ServiceErrors::sdkAndPlatform,
                    QStringLiteral("Log time stamps not changed: "));
}

// --- connection port --------------------------------------------------------------------------

void SettingsDialog::choosePort(const QString& label) {
    // An empty value means "Auto", and "443" becomes 443. Optionals compare equal when both are
    // empty, so picking "Auto" while it is in force counts as no change.
    std::optional<std::int64_t> wanted;
    if (label != kAuto)
        wanted = label.toLongLong();
    if (wanted == sdkConfig_.sdkNodePort) {
        // Picking the port already in the working copy closes the whole settings dialog, without a
        // prompt.
        if (closeDialog_)
            closeDialog_();
        return;
    }
    const std::optional<std::int64_t> before = sdkConfig_.sdkNodePort;
    SDKConfig copy = sdkConfig_.clone();
    copy.sdkNodePort = wanted;
    // Unlike the debug level, the chosen port is shown before the question is asked, so the close
    // handler below has to undo it.
    sdkConfig_ = copy;
    refresh();
    const QPointer<SettingsDialog> self(this);
    // The prompt opens 50 ms later; the dialog may be gone by then, hence the check inside.
    qv::scheduler().singleShot(kPromptDelay, [self, copy, before] {
        if (!self)
            return;
        askRebootThenSaveConfig(self, copy, self->settings_, [self, before](bool confirmed) {
            // After a confirmed restart the new port stays; any other way of closing the prompt
            // puts the old one back.
            if (!self || confirmed)
                return;
            self->sdkConfig_.sdkNodePort = before;
            self->refresh();
        });
    });
}

// --- DNS server ---------------------------------------------------------------------------------

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && dns_ && watched == dns_->lineEdit()) {
        // The cast is valid because the event type has been tested for FocusOut first.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window or a pop-up taking the keyboard for a moment is no end of the edit,
        // and a dialog that is closing sends nothing.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            qv::guard(QStringLiteral("DNS field"), [this] { dnsFocusLost(); });
    }
    // The event is observed, not consumed, so the line edit still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void SettingsDialog::dnsFocusLost() {
    // The lock itself takes the focus away: nothing may be sent while a route exists.
    if (isDNSSettingDisabled())
        return;
    const std::optional<QString> address = canonicalIPv4(dns_->text());
    // An address that cannot be parsed is flagged and not sent, and its text stays in the field to
    // be corrected.
    isInvalidDns_ = !address;
    if (address) {
        // The field takes the canonical form, which is what gets sent. sendDns() later compares
        // the field with that address to see whether the user has typed something else.
        if (dns_->text() != *address)
            dns_->controller()->setText(*address);
        // The warning does not hold the change back: the address is sent without waiting for it to
        // be acknowledged.
        submitDns(*address);
        qv::spawn(sendDns(*address), QStringLiteral("DNS server"));
    }
    // Needed in both cases: it shows the invalid line, or clears one left from an earlier attempt.
    refresh();
}

void SettingsDialog::submitDns(const QString& address) {
    // Addresses that are not private need no warning.
    if (!isPrivateIp(address))
        return;
    qv::AlertSpec warning;
    warning.objectName = QStringLiteral("dnsWarningDialog");
    // Title and text are functions rather than strings, so they read the language current when
    // they are called.
    warning.title = [] { return t().common.warning(); };
    warning.text = [] {
        return t().warning.you_entered_a_private_dns_ip_this_may_cause_dns_leaks();
    };
    // The alert is to be closed by its one button, not dismissed in passing.
    warning.dismissable = false;
    qv::AlertAction understood;
    understood.objectName = QStringLiteral("dnsWarningUnderstood");
    understood.label = [] { return t().warning.i_understand(); };
    understood.raised = true;
    warning.actions = {understood};
    qv::showAlertDialog(this, std::move(warning));
}

QCoro::Task<> SettingsDialog::sendDns(QString address) {
    const QPointer<SettingsDialog> self(this);
    auto sending = failureOf(settings_.setDnsServers({address}));
    const Ending ending = co_await std::move(sending);
    const std::exception_ptr failure = ending.error;
    // Without the dialog there is no field to restore, and here the failure is not reported
    // either.
    if (!self)
        co_return;
    if (!failure) {
        // Updated only once the service has accepted the address, so this stays the value to fall
        // back to.
        dnsInForce_ = address;
        co_return;
    }
    // If the field still shows the refused address, the last accepted one returns; text typed
    // during the wait is kept.
    if (dns_->text() == address) {
        dns_->controller()->setText(dnsInForce_);
        isInvalidDns_ = false;
        refresh();
    }
    showHolderError(failure, ServiceErrors::sdkAndPlatform,
                    QStringLiteral("DNS server not changed: "));
}

// --- IPv6 -----------------------------------------------------------------------------------

void SettingsDialog::setIpv6ManualMode(bool value) {
    const bool before = ipv6ManualModeEnabled_;
    ipv6ManualModeEnabled_ = value;
    refresh();
    // Stored before the service answers; sendIpv6ManualMode() decides whether a failure undoes it.
    QuorvanePreferences::setIpv6ManualMode(value);
    qv::spawn(sendIpv6ManualMode(value, before), QStringLiteral("IPv6 optimisation"));
}

QCoro::Task<> SettingsDialog::sendIpv6ManualMode(bool value, bool before) {
    const QPointer<SettingsDialog> self(this);
    auto sending = failureOf(settings_.changeIpv6ManualMode(value));
    const Ending ending = co_await std::move(sending);
    const std::exception_ptr failure = ending.error;
    if (!failure)
        co_return;
    // A refusal restores the stored preference. After a lost link the new value stays stored, and
    // load() sends it the next time the settings are opened.
    if (!isLinkLost(failure))
        QuorvanePreferences::setIpv6ManualMode(before);
    // The switch goes back in either case, unless it has been changed again meanwhile.
    if (self && ipv6ManualModeEnabled_ == value) {
        ipv6ManualModeEnabled_ = before;
        refresh();
    }
    showHolderError(failure, ServiceErrors::sdkAndPlatform,
                    QStringLiteral("IPv6 optimisation not changed: "));
}

// --- the dialogs ------------------------------------------------------------------------------

QVModal* showSettingsDialog(QWidget* caller) {
    // Looked up first, so that nothing is built when there is nowhere to show it.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    // The content needs a way to close the modal before the modal exists. Both share this pointer,
    // which is filled in once the modal has been made.
    auto self = std::make_shared<QPointer<QVModal>>();
    auto* content =
        new SettingsDialog(qv::get<GlobalProvider>(), qv::get<AuthProvider>(),
                           qv::get<PageRefreshProvider>(), qv::get<SettingsProvider>(), [self] {
                               // Null if the modal has already been deleted, so closing late does
                               // nothing.
                               if (*self)
                                   (*self)->closeModal();
                           });
    auto* modal = new QVModal(t().settings.application_settings(), new SettingsScroll(content));
    modal->setObjectName(QStringLiteral("settingsDialog"));
    (new qv::RefreshOnChange(modal, [modal] {
        // The title was copied when the modal was made and would otherwise stay in the old
        // language.
        modal->setTitle(t().settings.application_settings());
    }))->watchLocale();
    *self = modal;
    return host->open(modal);
}

namespace {

// The restart prompt's body: the question, Confirm and Cancel.
class RestartPrompt : public QWidget {
public:
    RestartPrompt(SDKConfig config, SettingsProvider& settings, std::function<void()> close,
                  std::shared_ptr<bool> confirmed)
        : config_(std::move(config)), settings_(settings), close_(std::move(close)),
          confirmed_(std::move(confirmed)) {
        setObjectName(QStringLiteral("restartPromptBody"));
        // 316 by 210 with the title in English; a longer text makes it taller.
        setFixedWidth(kPromptWidth);
        setMinimumHeight(kPromptBodyHeight);
        text_ = qv::styledLabel(manropeStyle(14), this);
        text_->setObjectName(QStringLiteral("restartPromptText"));
        QVButtonParams confirmParams;
        confirmParams.width = qv::kFill;
        confirmParams.type = QVButtonType::primary;
        confirmParams.onPressed = [this] { qv::spawn(confirm(), QStringLiteral("restart")); };
        confirm_ = new QVButton(std::move(confirmParams), this);
        confirm_->setObjectName(QStringLiteral("restartConfirm"));
        QVButtonParams cancelParams;
        cancelParams.width = qv::kFill;
        cancelParams.type = QVButtonType::secondary;
        // Closes without touching the shared flag, so the close handler sees false.
        cancelParams.onPressed = [this] { close_(); };
        cancel_ = new QVButton(std::move(cancelParams), this);
        cancel_->setObjectName(QStringLiteral("restartCancel"));
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(kSidePadding, 0, kSidePadding, kSidePadding);
        col->setSpacing(0);
        col->addWidget(text_);
        col->addSpacing(20);
        col->addWidget(confirm_);
        col->addSpacing(10);
        col->addWidget(cancel_);
        // Takes up the height left when the texts are short, keeping the buttons directly under
        // the question.
        col->addStretch(1);
        (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
        refresh();
    }

private:
    void refresh() {
        text_->setText(t().settings.the_quorvane_service_will_need_to_be_restarted_do_you_w());
        confirm_->setLabel(t().common.confirm());
        cancel_->setLabel(t().common.cancel());
    }

    QCoro::Task<> confirm() {
        const QPointer<RestartPrompt> self(this);
        // Shows on the button that the request is under way while the answer is awaited.
        confirm_->setLoading(true);
        auto restarting = failureOf(settings_.saveAndRestart(config_));
        const Ending ending = co_await std::move(restarting);
        const std::exception_ptr failure = ending.error;
        if (!failure) {
            // The restart ends the link, and the lost link closes every dialog.
            *confirmed_ = true;
            co_return;
        }
        // The prompt can be closed during the wait, so the button is reset only if it still
        // exists.
        if (self)
            confirm_->setLoading(false);
        // The prompt stays open: Confirm again or Cancel.
        showHolderError(failure, ServiceErrors::sdkAndPlatform,
                        QStringLiteral("Restart of the service not done: "));
    }

    // Kept for the life of the prompt, so that a second Confirm after a failure sends the same
    // configuration.
    SDKConfig config_;
    SettingsProvider& settings_;
    std::function<void()> close_;
    // Shared with the modal's close handler, which reads the result from it.
    std::shared_ptr<bool> confirmed_;
    QLabel* text_;
    QVButton* confirm_;
    QVButton* cancel_;
};

} // namespace

QVModal* askRebootThenSaveConfig(QWidget* caller, SDKConfig config, SettingsProvider& settings,
                                 std::function<void(bool confirmed)> onClosed) {
    // Without a host the function returns at once, and onClosed is not called.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    auto self = std::make_shared<QPointer<QVModal>>();
    // Kept outside the prompt so that the close handler does not depend on the body still
    // existing. It starts as false, so closing without a successful Confirm counts as not
    // confirmed.
    auto confirmed = std::make_shared<bool>(false);
    auto* body = new RestartPrompt(
        std::move(config), settings,
        [self] {
            if (*self)
                (*self)->closeModal();
        },
        confirmed);
    auto* modal = new QVModal(t().settings.application_settings(), body);
    modal->setObjectName(QStringLiteral("restartPrompt"));
    (new qv::RefreshOnChange(modal, [modal] {
        modal->setTitle(t().settings.application_settings());
    }))->watchLocale();
    *self = modal;
    // Runs when the modal closes, whichever way that happens, and passes on the flag as it stands
    // then.
    return host->open(modal, [onClosed = std::move(onClosed), confirmed] {
        if (onClosed)
            onClosed(*confirmed);
    });
}
