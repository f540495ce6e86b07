/*
 * Carries out the steps that feature holders share around starting, recording and fetching routes.
 * A start stores the mode, records the new route in the global table and saves it into its rule,
 * while a waiting mark times the wait for a status. Failures travel as exception pointers, which
 * the helpers rethrow locally to read their type before choosing silence, a log line or an alert.
 * FetchLoop keeps its current run in a shared slot, so later callers can join it and cancel() can
 * release them.
 */
#include "app/providers/feature_mechanisms.h"

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/alerts.h"
#include "app/utils/data_source.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"

void WaitingMark::set() {
    set_ = true;
    timer_.start(Config::TIMEOUT_FOR_WAITING_STATUS, [this] {
        if (!set_)
            return;
        // The mark drops before the callback runs, so onTimeout_ already sees isSet() as false.
        set_ = false;
        if (onTimeout_)
            onTimeout_();
    });
}

void WaitingMark::clear() {
    set_ = false;
    timer_.stop();
}

namespace RouteStart {

QCoro::Task<> storeApplicationMode(ApplicationMode mode) {
    // The service is asked first: if this call throws, the global holder keeps its old mode.
    co_await RPCClient::instance().saveApplicationMode(mode);
    qv::get<GlobalProvider>().setApplicationMode(mode);
}

bool refuseDuplicatedNodes(const QuorvaneRouteConstraint& constraint) {
    if (!constraint.hasDuplicatedNodes())
        return false;
    showAlert(t().error.error_you_have_duplicated_nodes());
    return true;
}

QuorvaneRoute recordStartedRoute(const RouteStartResponse& response, QuorvaneMode mode,
                                 std::optional<QuorvaneTenantAccess> service, bool logResponse) {
    QuorvaneRoute route;
    route.id = response.routeId;
    route.status = UserRouteStatus::PENDING_START;
    route.mode = mode;
    route.service = std::move(service);
    GlobalProvider& global = qv::get<GlobalProvider>();
    global.putRoute(route);
    global.notify();
    if (logResponse)
        logger().debug(QStringLiteral("routeInfo = ") + json::kvText(response.toJson()));
    return route;
}

// The parameters are taken by value because they must stay alive while the coroutine is suspended
// in save().
QCoro::Task<> recordInRule(std::function<QCoro::Task<>()> save, bool pageShown, QString logPrefix) {
    std::exception_ptr failure;
    try {
        co_await save();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A lost link goes on to the caller; any other failure ends here, so the started route stays
    // in place.
    if (isLinkLost(failure))
        std::rethrow_exception(failure);
    logger().error(logPrefix + qv::describe(failure));
    if (pageShown)
        showAlert(t().error.unknown_error_please_try_again());
}

} // namespace RouteStart

// Rethrowing is how the type behind an exception_ptr is read. The pointer must not be null, here
// and in the other helpers that rethrow.
bool isLinkLost(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const LinkLostError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isServiceError(std::exception_ptr error, ServiceErrors kinds) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException&) {
        return true;
    } catch (const QuorvaneAPIException&) {
        // Only platform errors depend on kinds. With sdkOnly a QuorvaneAPIException gives false,
        // so showHolderError logs it and shows the generic text.
        return kinds == ServiceErrors::sdkAndPlatform;
    } catch (...) {
        return false;
    }
}

QString errorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const QuorvaneSDKException& e) {
        return e.message;
    } catch (const QuorvaneAPIException& e) {
        return e.message;
    } catch (...) {
        return qv::describe(error);
    }
}

void showUnknownError(std::exception_ptr error, const QString& logPrefix) {
    logger().error(logPrefix + qv::describe(error));
    showAlert(t().error.unknown_error_please_try_again());
}

void showHolderError(std::exception_ptr error, ServiceErrors kinds, const QString& logPrefix) {
    // Tested before the service kinds, so a lost link never reaches an alert.
    if (isLinkLost(error))
        return;
    if (isServiceError(error, kinds))
        showAlert(t().error.error_message(errorMessage(error)));
    else
        showUnknownError(error, logPrefix);
}

void logFetchFailure(std::exception_ptr error) {
    if (!isLinkLost(error))
        logger().error(QStringLiteral("Unexpected exception: ") + qv::describe(error));
}

QCoro::Task<> sendKillSwitch(RetrySetter send, bool killSwitch) {
    co_await send(AutoRetryParams{false, killSwitch}, AutoRetrySettingType::killSwitchOnly);
}

QCoro::Task<> sendAutoRetry(RetrySetter send, bool autoRetry) {
    // Turning off sends {false, false} as killSwitchOnly, then {false, false} as autoRetryOnly;
    // turning on sends just {true, false} as autoRetryOnly. If the first request throws, the
    // second is not sent.
    if (!autoRetry)
        co_await send(AutoRetryParams{false, false}, AutoRetrySettingType::killSwitchOnly);
    co_await send(AutoRetryParams{autoRetry, false}, AutoRetrySettingType::autoRetryOnly);
}

// The slot itself always exists; a null pointer inside it means that no loop is running.
FetchLoop::FetchLoop() : slot_(std::make_shared<std::shared_ptr<Run>>()) {}

FetchLoop::~FetchLoop() {
    cancel();
}

void FetchLoop::cancel() {
    // The slot is emptied before anyone is released, so a run() call made from a resumed caller
    // starts a new loop instead of joining the cancelled one.
    std::shared_ptr<Run> run = std::exchange(*slot_, nullptr);
    if (!run)
        return;
    run->cancelled = true;
    // Joiners complete normally on a cancel, so they can't tell it from a successful fetch.
    finish(run, nullptr);
}

void FetchLoop::finish(const std::shared_ptr<Run>& run, std::exception_ptr failure) {
    // Taking the list out first means that each joiner is released once, and that resumed code
    // can't change the vector being walked.
    std::vector<qv::Completer<bool>> joiners = std::exchange(run->joiners, {});
    for (qv::Completer<bool>& joiner : joiners) {
        if (failure)
            joiner.fail(failure);
        else
            joiner.complete(true);
    }
}

QCoro::Task<> FetchLoop::run(Body body) {
    // After a suspension the FetchLoop may be gone, so the code below uses this local copy and not
    // the member.
    std::shared_ptr<std::shared_ptr<Run>> slot = slot_;
    if (std::shared_ptr<Run> running = *slot) {
        qv::Completer<bool> joined;
        // A joiner's own body is dropped: if A is fetching when B calls, B waits for the result of
        // A's body.
        running->joiners.push_back(joined);
        co_await joined.wait();
        co_return;
    }
    auto run = std::make_shared<Run>();
    *slot = run;
    std::exception_ptr failure;
    while (!run->cancelled) {
        try {
            co_await body();
            break;
        } catch (const QuorvaneAPIException& e) {
            // Only the log line sits in the handler, because C++ forbids co_await inside a catch
            // block; the wait follows after it.
            logger().warning(QStringLiteral("Quorvane API error: ") + e.message +
                             QStringLiteral(". Retrying in 5 seconds."));
        } catch (...) {
            failure = std::current_exception();
            break;
        }
        // A cancel that came during the body ends the loop now, without the five-second wait.
        if (run->cancelled)
            break;
        co_await qv::sleepFor(RETRY_DELAY);
    }
    // cancel() has already released the joiners, and the slot may hold a newer run by now. A
    // failure caught after the cancel is dropped.
    if (run->cancelled)
        co_return;
    // The slot is freed before the joiners resume, so one of them can start a new fetch at once.
    if (*slot == run)
        slot->reset();
    finish(run, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void resetAccessRouteConstraint() {
    qv::get<PellatineAccessProvider>().replaceRouteConstraint(QuorvaneRouteConstraint{});
}

QCoro::Task<QStringList> serviceDataSourcePool() {
    const DataSourceFetch fetch = [] { return RPCClient::instance().getDataSources(); };
    QStringList pool = co_await getDataSourcePool(fetch);
    co_return pool;
}

namespace KnownRoutes {

namespace {
// The lookup goes by id alone and gives the table's entry, not the recorded copy. Use the pointer
// at once, before the table can change.
const QuorvaneRoute* known(const std::optional<QuorvaneRoute>& recorded) {
    return recorded ? qv::get<GlobalProvider>().routes().find(recorded->id) : nullptr;
}
} // namespace

bool isKnown(const std::optional<QuorvaneRoute>& recorded) {
    return known(recorded) != nullptr;
}

std::optional<UserRouteStatus> statusOf(const std::optional<QuorvaneRoute>& recorded) {
    // The status comes from the table, since the copy in the rule may be older.
    if (const QuorvaneRoute* route = known(recorded))
        return route->status;
    return std::nullopt;
}

std::optional<QString> connectedHop(const std::optional<QuorvaneRoute>& recorded, NodeRole role) {
    if (!isKnown(recorded))
        return std::nullopt;
    // The table only decides whether there is an answer; the address itself is read from the
    // recorded copy.
    return hopOf(*recorded, role);
}

std::optional<QuorvaneRoute> ofService(const QString& serviceId) {
    // The map is held in a local so that the pointer from find stays valid until the route is
    // copied out.
    const qv::OrderedMap<QString, QuorvaneRoute> routes =
        qv::get<GlobalProvider>().getServiceRoutes();
    if (const QuorvaneRoute* route = routes.find(serviceId))
        return *route;
    return std::nullopt;
}

} // namespace KnownRoutes

namespace MultiRoute {

QCoro::Task<> begin(std::size_t selected) {
    // Inactive routes are cleared even when the empty selection is then refused.
    co_await RPCClient::instance().clearInactiveRoutes();
    if (selected == 0)
        throw QuorvaneSDKException(QuorvaneSDKError::internal_error,
                                   QStringLiteral("No route is selected"));
}

QCoro::Task<> stopHiddenRoutes(std::function<bool(std::int64_t)> recorded) {
    // The table may change while we stop: walk a copy of its ids.
    const std::vector<std::int64_t> ids = qv::get<GlobalProvider>().routes().keys();
    for (const std::int64_t id : ids) {
        if (recorded(id))
            continue;
        logger().warning(QStringLiteral("Stop hidden route with id %1").arg(id));
        // Routes stop one after the other; if one stop throws, the remaining ids are left alone.
        co_await RPCClient::instance().stopRoute(id);
    }
}

} // namespace MultiRoute
