/*
 * Drives start-up as a chain of awaited steps: open the link and read the configuration, check the
 * service, settle who is signed in, then choose the page to show. A shared counter numbers the
 * boots, and a boot whose number is no longer the latest stops at its next check, so a reboot can
 * begin while an older boot is still suspended. Failures are sorted into the sign-in page or an
 * error text followed by a delayed reboot, which resets the client and the holders and starts the
 * chain again. The constructor also routes the token, data-consumption and lost-link events to
 * their handlers.
 */
#include "app/quorvane_application.h"

#include <algorithm>

#include "app/desktop/error_texts.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/platform_services_provider.h"
#include "app/providers/support/feature_holder.h"
#include "app/providers/support/registry.h"
#include "app/providers/token_validity_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/link_handler.h"
#include "app/utils/shell_ports.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport_pipes.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/utils.h"

namespace {

// A newer boot has begun: this one stops without touching anything.
class BootOvertaken : public std::exception {};

// With create false this only looks the holder up and may return null, which lets a reboot reset
// the holders in use without building the others.
template <class T> FeatureHolder* holderOf(bool create) {
    return create ? &qv::get<T>() : qv::Registry::instance().peek<T>();
}

// The holder that serves each mode; tests may register others in their place.
void installBuiltInHolders() {
    FeatureHolders::installBuiltIn(ApplicationMode::pellatineAccess,
                                   holderOf<PellatineAccessProvider>);
    FeatureHolders::installBuiltIn(ApplicationMode::pellatineServices,
                                   holderOf<PellatineServicesProvider>);
    FeatureHolders::installBuiltIn(ApplicationMode::anonymisationPlatform,
                                   holderOf<PlatformAccessProvider>);
    FeatureHolders::installBuiltIn(ApplicationMode::anonymisationServices,
                                   holderOf<PlatformServicesProvider>);
    FeatureHolders::installBuiltIn(ApplicationMode::lumivoss, holderOf<LumivossProvider>);
}

template <class E> bool isOneOf(E value, std::initializer_list<E> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The empty middle entry becomes a blank line: joining "A", "" and "B" gives A, an empty line,
// then B.
QString cannotConnectText() {
    const QString first = t().error.cannot_connect_to_quorvaned_service();
#if defined(Q_OS_WIN)
    const QString hint = t().error.please_open_windows_service_and_verify_if_quorvane_serv();
#else
    // The Windows hint would send a Linux user looking for a panel that does not exist.
    const QString hint = (*t()[u"error.please_run_this_command_in_a_terminal_sudo_systemctl_re"])();
#endif
    return QStringList{first, QString(), hint}.join(QLatin1Char('\n'));
}

} // namespace

QuorvaneApplication& QuorvaneApplication::instance() {
    return qv::get<QuorvaneApplication>();
}

QuorvaneApplication::QuorvaneApplication() : transportFactory_(getRPCTransportCurrentPlatform) {
    // What the lower layers take from the core, before anything reaches the service.
    installErrorTexts();
    // Process-wide and free of captures, unlike the lost-link handler below, which holds this
    // object; the destructor clears both.
    RPCClient::setLinkOpener([](QUrl url) -> QCoro::Task<bool> {
        const LinkOpenResult opened = co_await LinkHandler::openLink(url.toString());
        co_return opened.success;
    });
    RPCClient::instance().setLinkLostHandler([this] { setAppCrash(); });
    installBuiltInHolders();
    GlobalProvider& global = qv::get<GlobalProvider>();
    // Signals cannot await, so the handler's task is spawned under a name of its own. Passing this
    // as the context object makes Qt drop the connection when the application object is destroyed.
    connect(&global, &GlobalProvider::tokenValidityChanged, this,
            [this] { qv::spawn(handleTokenValidity(), QStringLiteral("token status event")); });
    connect(&global, &GlobalProvider::dataConsumption, this,
            [this](ConsumptionThreshold threshold, double monthlyPercent) {
                qv::spawn(handleDataConsumptionNotify(threshold, monthlyPercent),
                          QStringLiteral("data consumption event"));
            });
}

QuorvaneApplication::~QuorvaneApplication() {
    // Raising the number makes boots that are still suspended stale, so their next check stops
    // them before they use this object. The counter itself outlives it, because each run shares
    // its ownership.
    ++*latestBoot_;
    // The handler captures this, so it must not stay installed after destruction.
    RPCClient::instance().setLinkLostHandler(nullptr);
    RPCClient::setLinkOpener(nullptr);
}

void QuorvaneApplication::setTransportFactory(RPCTransportFactory factory) {
    transportFactory_ = std::move(factory);
}

void QuorvaneApplication::openLinkAhead() {
    // A QCoro task starts running as soon as it is created, so the link is already opening while
    // the task waits here. A second call before a boot takes it over does nothing.
    if (!linkAhead_)
        linkAhead_.emplace(RPCClient::instance().start(transportFactory_()));
}

void QuorvaneApplication::BootRun::goOn() const {
    // Throwing unwinds the whole step at once; boot catches this type apart from real failures, so
    // no error text or reboot follows.
    if (!isCurrent())
        throw BootOvertaken();
}

QCoro::Task<> QuorvaneApplication::boot(QPointer<QObject> context) {
    context_ = context;
    // Kept apart from the pointer because a QPointer turns null when its object is destroyed,
    // while this flag still tells that a boot was once given a context.
    hasContext_ = true;
    // The first boot gets number 1. When a second raises the counter to 2, the first compares 2
    // with 1 and is no longer current.
    const BootRun run(latestBoot_, ++*latestBoot_);
    std::exception_ptr failure;
    try {
        co_await connectAndConfigure(run);
        // False means the loading screen already shows an error text, so the boot ends without
        // scheduling a reboot.
        const bool usable = co_await checkService(run);
        if (!usable)
            co_return;
        const bool signedIn = co_await signIn(run);
        if (!signedIn)
            co_return;
        co_await land(run);
        co_return;
    } catch (const BootOvertaken&) {
        co_return;
    } catch (const LinkLostError&) {
        co_return; // the link loss reboots by itself
    } catch (...) {
        // A coroutine cannot await inside a catch block, so the exception is kept and handled
        // after it.
        failure = std::current_exception();
    }
    // A failure in an overtaken boot is dropped, or it would put its error text over the newer
    // boot's screen.
    if (failure && run.isCurrent())
        co_await handleBootFailure(failure, run);
}

QCoro::Task<> QuorvaneApplication::connectAndConfigure(BootRun run) {
    RPCClient& client = RPCClient::instance();
    if (linkAhead_) {
        // Moved out and cleared before the await, so a boot that begins meanwhile cannot take the
        // same task. If the early opening failed, awaiting it rethrows here, inside boot's own
        // handling.
        QCoro::Task<> opening = std::move(*linkAhead_);
        linkAhead_.reset();
        co_await std::move(opening);
    } else {
        co_await client.start(transportFactory_());
    }
    run.goOn();
    const SDKConfig config = co_await client.getSDKConfig();
    run.goOn();
    logger().setTimestampEnabled(config.isEnableDatetimeLog);
    // Only the switch-off is sent; without the manual mode no IPv6 request is made.
    if (QuorvanePreferences::getIpv6ManualMode()) {
        co_await client.setIpv6(false);
        run.goOn();
    }
}

QCoro::Task<bool> QuorvaneApplication::checkService(BootRun run) {
    const ServiceInfo info = co_await RPCClient::instance().getServiceInfo();
    run.goOn();
    GlobalProvider& global = qv::get<GlobalProvider>();
    // The holder has to take in the service information first, because the check below reads the
    // error text afterwards.
    co_await global.init(info);
    run.goOn();
    // An error text here (another build, a pre-boot error) stays on the loading screen.
    const bool usable = !global.errorText();
    co_return usable;
}

QCoro::Task<bool> QuorvaneApplication::signIn(BootRun run) {
    RPCClient& client = RPCClient::instance();
    AppRouterProvider& router = qv::get<AppRouterProvider>();
    const std::optional<QString> token = co_await client.getToken();
    run.goOn();
    AuthProvider& auth = qv::get<AuthProvider>();
    // Called even without a token; the missing token is dealt with only after the version check,
    // so a needed upgrade is noticed for signed-out users too.
    const bool verified = co_await auth.verifyToken(token);
    run.goOn();
    if (verified) {
        co_await auth.reloadUser();
        run.goOn();
    }
    co_await auth.checkVersion();
    run.goOn();
    // Both upgrade states stop the boot before any user or device is requested, and leave the
    // choice to the sign-in page.
    if (auth.status() == AuthStatus::mustUpgrade || auth.status() == AuthStatus::ignoreUpgrade) {
        router.navigateTo(AppRoute::signin);
        co_return false;
    }
    // Entities are built in locals: g++ 12 mishandles temporaries inside a co_await.
    const std::optional<AuthEntity> nobody;
    if (!token) {
        co_await auth.init(nobody);
        router.navigateTo(AppRoute::signin);
        co_return false;
    }
    // The kind of token decides which request describes its owner: a user token asks for the user,
    // a device token for the device. An unknown kind falls out of the switch and is treated as
    // signed out.
    switch (checkTokenType(*token)) {
    case TokenType::userToken: {
        QuorvaneUser user = co_await client.getCurrentUser();
        run.goOn();
        const std::optional<AuthEntity> entity(std::move(user));
        co_await auth.init(entity);
        co_return true;
    }
    case TokenType::deviceToken: {
        QuorvaneDeviceInfo device = co_await client.getCurrentDevice();
        run.goOn();
        const std::optional<AuthEntity> entity(std::move(device));
        co_await auth.init(entity);
        co_return true;
    }
    case TokenType::unknown:
        break;
    }
    co_await auth.init(nobody);
    router.navigateTo(AppRoute::signin);
    co_return false;
}

QCoro::Task<> QuorvaneApplication::land(BootRun run) {
    AppRouterProvider& router = qv::get<AppRouterProvider>();
    // Runs before the route check below, so that a route started here can count as active when the
    // page is chosen.
    co_await startOnAppOpen();
    run.goOn();
    // With no active route the saved mode is not asked for; the access page is the default.
    if (!qv::get<GlobalProvider>().isAnyRouteActive()) {
        router.navigateTo(AppRoute::pellatineAccess);
        co_return;
    }
    const ApplicationMode mode = co_await RPCClient::instance().getApplicationMode();
    run.goOn();
    router.navigateTo(pageOfMode(mode));
}

QCoro::Task<> QuorvaneApplication::handleBootFailure(std::exception_ptr failure, BootRun run) {
    enum class Reaction { signIn, networkError, tryLater, cannotConnect };
    // The starting value is also the answer for exceptions of neither known type, whose handler
    // only logs.
    Reaction reaction = Reaction::cannotConnect;
    QString code;
    try {
        // Rethrown only to sort it by type. The awaits come after the handlers, since they are not
        // allowed inside them.
        std::rethrow_exception(failure);
    } catch (const QuorvaneSDKException& e) {
        code = enumQName(e.error);
        // Three outcomes: a connectivity error asks the user to check the network, a permission or
        // platform error leads to sign-in, and the rest show their code in the try-later text.
        if (e.error == QuorvaneSDKError::connectivity_error)
            reaction = Reaction::networkError;
        else if (isOneOf(e.error, {QuorvaneSDKError::permission_error,
                                   QuorvaneSDKError::platform_responded_error}))
            reaction = Reaction::signIn;
        else
            reaction = Reaction::tryLater;
    } catch (const QuorvaneAPIException& e) {
        using E = QuorvaneAPIError;
        code = enumQName(e.error);
        // These codes concern the account or its session, so signing in again may help; waiting
        // for a reboot would not.
        if (isOneOf(e.error,
                    {E::ERR_USER_NOT_PERMITTED, E::ERR_AUTH_REQUIRED, E::ERR_MFA_INVALID,
                     E::ERR_MFA_EXPIRED, E::ERR_USER_NOT_FOUND, E::ERR_USER_NOT_VERIFIED,
                     E::ERR_USER_EMAIL_PASSWORD_INCORRECT, E::ERR_USER_NOT_ACCEPTED_TERMS,
                     E::ERR_SSO_NOT_CONFIGURED, E::ERR_SSO_SESSION_INVALID, E::ERR_UNKNOWN})) {
            logger().error(QStringLiteral("User permission error: ") + e.toString());
            reaction = Reaction::signIn;
        } else {
            reaction = Reaction::tryLater;
        }
    } catch (...) {
        logger().error(QStringLiteral("Exception on application boot: ") +
                       qv::describe(std::current_exception()));
    }

    GlobalProvider& global = qv::get<GlobalProvider>();
    if (reaction == Reaction::signIn) {
        const std::optional<AuthEntity> nobody;
        co_await qv::get<AuthProvider>().init(nobody);
        // A newer boot may have begun during the await, and it must not be sent to the sign-in
        // page by this one.
        if (!run.isCurrent())
            co_return;
        try {
            qv::get<AppRouterProvider>().navigateTo(AppRoute::signin);
            // Leaves without a reboot, as the next move is the user's.
            co_return;
        } catch (const NavigateError& e) {
            logger().error(QStringLiteral("Exception on application boot: ") + e.message);
            // If the page cannot be opened, the failure is shown as a connection problem and goes
            // on to the delayed reboot.
            reaction = Reaction::cannotConnect;
        }
    }
    switch (reaction) {
    case Reaction::networkError:
        global.setErrorText(t().error.network_error_please_check_your_internet_connection());
        break;
    case Reaction::tryLater:
        global.setErrorText(t().error.error_please_try_again_later(code));
        break;
    default:
        global.setErrorText(cannotConnectText());
        break;
    }
    delayedReboot();
}

void QuorvaneApplication::delayedReboot() {
    if (rebootTimer_.isActive())
        return;
    // The timer callback runs outside any boot, so the guard wraps the call under the name
    // "reboot".
    rebootTimer_.start(REBOOT_DELAY,
                       [this] { qv::guard(QStringLiteral("reboot"), [this] { reboot(); }); });
}

void QuorvaneApplication::reboot() {
    // A reboot called directly also cancels the pending one, which would otherwise restart the
    // application a second time.
    rebootTimer_.stop();
    // A link opened ahead and not taken over goes with the client's reset.
    linkAhead_.reset();
    // The client and the holders are reset before boot is spawned, because its first steps run at
    // once and would otherwise meet old state.
    RPCClient::instance().reset();
    qv::get<GlobalProvider>().reset();
    qv::get<AppRouterProvider>().reset();
    qv::get<AuthProvider>().reset();
    for (ApplicationMode mode :
         {ApplicationMode::pellatineAccess, ApplicationMode::pellatineServices,
          ApplicationMode::anonymisationPlatform, ApplicationMode::anonymisationServices})
        if (FeatureHolder* holder = FeatureHolders::find(mode, /*create=*/false))
            holder->resetForReboot();
    if (!hasContext_) {
        logger().error(QStringLiteral("Reboot without a stored context"));
        return;
    }
    qv::spawn(boot(context_), QStringLiteral("boot"));
}

QCoro::Task<> QuorvaneApplication::startOnAppOpen() {
    RPCClient& client = RPCClient::instance();
    const std::optional<QuorvaneRouteConstraint> constraint = co_await client.getAccessRoute();
    // Starts nothing when there is no access route, when it is not marked for start-up, or when
    // routes already exist, so an interface restart leaves running routes alone.
    if (!constraint || !constraint->startOnBoot || !qv::get<GlobalProvider>().routes().empty())
        co_return;
    logger().info(QStringLiteral("Starting routes on boot for pellatine access: ") +
                  constraint->toString());
    // Both tasks begin when created, so the start and the saving of the mode overlap; the awaits
    // below only collect their results.
    QCoro::Task<RouteStartResponse> start = client.startPrivacyRoute(*constraint);
    QCoro::Task<> save = client.saveApplicationMode(ApplicationMode::pellatineAccess);
    co_await std::move(start);
    co_await std::move(save);
}

// A lost link takes the user back to the loading page and closes open dialogs, then counts on the
// delayed reboot to build a new connection. Several losses in a row still lead to one reboot,
// because a pending timer is left as it is.
void QuorvaneApplication::setAppCrash() {
    qv::get<GlobalProvider>().setAppCrash();
    qv::get<AppRouterProvider>().navigateTo(AppRoute::loading, /*forced=*/true);
    if (hasContext_)
        qv::shell_ports::alerts().closeAllDialogs();
    delayedReboot();
}

QString QuorvaneApplication::dataConsumptionText(ConsumptionThreshold threshold,
                                                 double monthlyPercent) {
    // Fixed notation with one decimal: 91.26 becomes "91.3" and 100 becomes "100.0".
    const QString percent = QString::number(monthlyPercent, 'f', 1);
    switch (threshold) {
    case ConsumptionThreshold::exceeded:
        return t().data_consumption.youve_exceeded_your_monthly_data_limit_monthlypercent(percent);
    case ConsumptionThreshold::severly_exceeded:
        return t().data_consumption.youve_significantly_exceeded_your_monthly_data_limit_mo(
            percent);
    // Covers the normal, warning and critical thresholds, which share the text for usage below the
    // limit.
    default:
        return t().data_consumption.youve_used_monthlypercent_of_your_monthly_data_limit(percent);
    }
}

QCoro::Task<> QuorvaneApplication::handleDataConsumptionNotify(ConsumptionThreshold threshold,
                                                               double monthlyPercent) {
    showAlert(dataConsumptionText(threshold, monthlyPercent));
    // Nothing is awaited here; this statement is what makes the function a coroutine that yields
    // the declared task.
    co_return;
}

QCoro::Task<> QuorvaneApplication::handleTokenValidity() {
    if (!hasContext_)
        throw GeneralError(QStringLiteral("No context stored for the token check"));
    co_await qv::get<TokenValidityProvider>().checkTokenValidity();
}
