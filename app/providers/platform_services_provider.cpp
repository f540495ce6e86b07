/*
 * Keeps one rule per service in a table indexed by service id, and loads, edits, starts and stops
 * the routes of those rules. A load builds a whole new table, from the service list or from the
 * stored rules, on the work queue when it is long, and take() swaps it in with the row keys made
 * from the same entries. Counters raised by each load, by reset() and by beginShutDown() make an
 * overtaken result drop out instead of replacing newer state. The form fields hold an edit until
 * editAndSaveRoute copies them into a rule and sends it. A start sets a waiting mark, which the
 * route's status message clears, or the failed or refused start itself. Table pointers are looked
 * up again after a co_await, because a load may have replaced the table meanwhile.
 */
#include "app/providers/platform_services_provider.h"

#include <algorithm>
#include <cstring>

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/support/auto_retry.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/known_routes.h"
#include "app/providers/support/multi_route.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/route_start.h"
#include "app/providers/support/rule_table.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/data_source.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/run_ranges.h"

using Status = PlatformServicesProvider::MultirouteSelectionStatus;
using ServiceRules = PlatformServicesProvider::ServiceRules;
using ServiceList = std::vector<QuorvaneTenantAccess>;

namespace {

// A list this long is made into rules, and freed, off the main loop: a rule holds copies of its
// service and of two chains, 2 KB and dozens of allocations each.
constexpr std::size_t kLongList = 1000;

// The call that stores retry parameters for services, in the form sendAutoRetry takes. The client
// is looked up at each call, not when the setter is made.
RetrySetter servicesRetrySetter() {
    return [](AutoRetryParams params, AutoRetrySettingType type) {
        return RPCClient::instance().setAPServiceAutoRetryParams(params, type);
    };
}

// An empty data source in a rule stands for local capture. Reading it through here gives a kept
// rule, the form and a start the same value.
QString storedOrLocal(const QString& dataSource) {
    return dataSource.isEmpty() ? QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE) : dataSource;
}

// What the making of rules from a list uses and makes, shared with the thread that makes them.
struct RulesJob {
    // Shared and const: the making thread can go on reading the list after the provider has
    // exchanged services_ for a newer one.
    std::shared_ptr<const ServiceList> services;
    // Both chains are copies taken when the job is set up, so an edit of the form while the rules
    // are made neither races with the thread nor mixes two choices in one table.
    QuorvaneRouteConstraint tunnel;
    QuorvaneRouteConstraint privacy;
    // Set by stopMaking() on the main loop and polled by the threads that make the rules. It is
    // shared because the provider keeps its own reference to it as stopMaking_.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // Written by the job and read only after the co_await on that job has returned, so it needs no
    // lock.
    PlatformServicesProvider::Made made;
};

// The same for stored rules. It has no stop flag: an overtaken job runs to its end and its result
// is dropped by the count in keyStored.
struct StoredJob {
    APServiceRouteMap stored;
    PlatformServicesProvider::Made made;
};

// The table indexed and its row keys made from the same entries, side by side for a long list.
PlatformServicesProvider::Made indexed(std::vector<ServiceRules::Entry> entries) {
    // The ids are copied out first because one part below moves the entries away while the other
    // may be running; the keys must not read `entries`.
    QStringList ids;
    ids.reserve(qsizetype(entries.size()));
    for (const auto& [id, rule] : entries)
        ids.append(id);
    PlatformServicesProvider::Made made;
    // Two parts, the index and the keys: one range does both for a short list.
    qv::runRanges(entries.size() < kLongList ? 1 : 2, 2,
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      // One range covers 0 to 2, so both tests hold and it does both parts in
                      // turn. Two ranges are 0 to 1, which makes the index, and 1 to 2, which
                      // makes the keys. They write different members of `made`, so they need no
                      // lock.
                      if (begin == 0)
                          made.rules = ServiceRules::fromEntries(std::move(entries));
                      if (end == 2)
                          made.keys = std::make_shared<const QVTableKeys>(ids);
                  });
    return made;
}

// `count` default entries. 180 MB for 100,000 rules: the pages are first touched on several
// cores, which halves the time a first touch on one thread takes.
std::vector<ServiceRules::Entry> roomFor(std::size_t count) {
    std::vector<ServiceRules::Entry> entries;
    // The room must be reserved before data() is taken, and for the full count: a later
    // reallocation would throw away the pages touched below.
    entries.reserve(count);
    if (count >= kLongList) {
        // Only raw storage is written here: the entries are made over it afterwards.
        unsigned char* const raw = reinterpret_cast<unsigned char*>(entries.data());
        // The ranges share no entry, so each thread writes its own bytes, from begin * size up to
        // end * size.
        qv::runRanges(qv::rangesFor(count), count,
                      [raw](std::size_t, std::size_t begin, std::size_t end) {
                          constexpr std::size_t size = sizeof(ServiceRules::Entry);
                          std::memset(raw + begin * size, 0, (end - begin) * size);
                      });
    }
    // Stays within the reserved capacity, so the entries are constructed over the touched pages
    // without another allocation.
    entries.resize(count);
    return entries;
}

// One rule per service with the form's chains; a service listed twice keeps its first place.
PlatformServicesProvider::Made defaultRules(const RulesJob& job) {
    const ServiceList& services = *job.services;
    const std::size_t count = services.size();
    // A rule is 1.8 KB: they are made in the places they keep, on several cores for a long list
    // (the services are independent and share their JSON with their rules).
    std::vector<ServiceRules::Entry> entries = roomFor(count);
    const QString local = QString::fromLatin1(LOCAL_TRAFFIC_CAPTURE);
    qv::runRanges(qv::rangesFor(count), count,
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end; ++i) {
                          // Asked once per rule, so a long job ends soon after stopMaking().
                          // Relaxed order is enough, as the flag announces no other data.
                          if (job.stop->load(std::memory_order_relaxed))
                              return;
                          auto& [id, rule] = entries[i];
                          rule.quorvaneServices = services[i];
                          rule.tunnelRouteConstraint = job.tunnel;
                          rule.quorvaneRouteConstraint = job.privacy;
                          // The start value only: keepSettings later puts back the source of a
                          // service that had a rule before.
                          rule.dataSource = local;
                          id = rule.quorvaneServices.id;
                      }
                  });
    // A range that returned early leaves default entries with empty ids behind, so a stopped job
    // must not be indexed. makeRules looks at the same flag and drops this empty result.
    if (job.stop->load())
        return {};
    return indexed(std::move(entries));
}

// A service still listed keeps what its rule had; `old` is left to be dropped.
void keepSettings(ServiceRules& rules, ServiceRules& old) {
    // Used in both directions: a new list takes over the settings of the current table, or the
    // current table takes over those of the stored rules. Ids found only in `old` are not added,
    // and the service description in `rules` stays. The settings are moved out, so the caller must
    // replace or release `old` straight afterwards.
    for (auto& [id, before] : old) {
        QuorvaneAnonServiceConstraint* rule = rules.find(id);
        if (!rule)
            continue;
        rule->tunnelRouteConstraint = std::move(before.tunnelRouteConstraint);
        rule->quorvaneRouteConstraint = std::move(before.quorvaneRouteConstraint);
        rule->route = std::move(before.route);
        if (rule->route)
            rule->route->mode = QuorvaneMode::tunnel;
        rule->refreshPeriod = std::move(before.refreshPeriod);
        rule->startOnBoot = before.startOnBoot;
        rule->dataSourceFilter = std::move(before.dataSourceFilter);
        // An empty source is turned into the local one here, so rules that passed through this
        // function carry a source by name.
        rule->dataSource = storedOrLocal(before.dataSource);
    }
}

// Stored rules are indexed as they came, without the form's chains or any default settings.
PlatformServicesProvider::Made keyed(APServiceRouteMap stored) {
    return indexed(std::move(stored));
}

// These overloads give release() the length it compares with kLongList, one for each type it is
// used with.
std::size_t lengthOf(const ServiceRules& rules) {
    return rules.size();
}
std::size_t lengthOf(const PlatformServicesProvider::Made& made) {
    return made.rules.size();
}
std::size_t lengthOf(const APServiceRouteMap& stored) {
    return stored.size();
}
// A null list counts as empty, so release() leaves it alone.
std::size_t lengthOf(const std::shared_ptr<const ServiceList>& list) {
    return list ? list->size() : 0;
}

} // namespace

QString toString(Status status) {
    // The enum's number picks the name, so the array must keep the order of the enumerators. Index
    // 1 gives "MultirouteSelectionStatus.disconnectAll".
    static const char* names[] = {"connectAll", "disconnectAll", "connectSelected",
                                  "disconnectSelected"};
    return QStringLiteral("MultirouteSelectionStatus.") +
           QString::fromLatin1(names[static_cast<int>(status)]);
}

// services_ starts as an empty list rather than a null pointer. The waiting marks get notify() as
// their callback.
PlatformServicesProvider::PlatformServicesProvider()
    : services_(std::make_shared<const ServiceList>()), waiting_([this] { notify(); }) {}

PlatformServicesProvider::~PlatformServicesProvider() {
    // The queue waits for its job under way, which a long list would make long.
    stopMaking();
}

// Tells the last long job to end and lets go of its flag; the job holds its own reference, so the
// flag outlives this call. Without such a job it does nothing, and it may be called repeatedly.
void PlatformServicesProvider::stopMaking() {
    if (stopMaking_)
        stopMaking_->store(true);
    stopMaking_.reset();
}

// Frees a long value on the work queue, so that the main loop does not stall on its many small
// allocations. A value of 999 entries is destroyed here on return; one of 1000 is posted. The
// shared pointer lets the posted function be copied without copying the value.
template <class T> void PlatformServicesProvider::release(T value) {
    if (lengthOf(value) < kLongList)
        return;
    auto held = std::make_shared<T>(std::move(value));
    work_.post([held = std::move(held)]() mutable { held.reset(); });
}

QCoro::Task<std::optional<PlatformServicesProvider::Made>>
PlatformServicesProvider::makeRules(std::shared_ptr<const ServiceList> services) {
    // The number is taken before the first suspension. If a second call raises rulesMade_ from 1
    // to 2, the first finds 2 where it remembers 1 and returns nothing. reset() and
    // beginShutDown() raise it for the same effect.
    const std::uint64_t count = ++rulesMade_;
    auto job = std::make_shared<RulesJob>();
    job->services = std::move(services);
    job->tunnel = tunnelRouteConstraint_;
    job->privacy = routeConstraint_;
    std::optional<Made> made;
    // A short list is made on the spot with no suspension, so nothing can overtake it and no check
    // is needed.
    if (job->services->size() < kLongList) {
        made = defaultRules(*job);
    } else {
        // The job for the older list is told to end first: the new one would otherwise wait behind
        // work whose result is dropped anyway.
        stopMaking();
        stopMaking_ = job->stop;
        // The provider may be destroyed during the co_await, so its members are touched afterwards
        // only while this pointer is set.
        const QPointer<PlatformServicesProvider> self(this);
        // Named: a temporary in a co_await expression is destroyed twice by g++ 12.
        std::function<void()> make = [job] { job->made = defaultRules(*job); };
        QCoro::Task<> making = work_.run(std::move(make));
        co_await std::move(making);
        // The equal count also proves that stopMaking_ is still this job's flag and not that of a
        // later one, so it may be reset here.
        if (self && count == rulesMade_ && !job->stop->load()) {
            stopMaking_.reset();
            made = std::move(job->made);
        } else if (self) {
            // An overtaken table can be long too, so it is freed on the queue and not with the
            // last reference to the job.
            release(std::move(job->made));
        }
    }
    co_return made;
}

QCoro::Task<std::optional<PlatformServicesProvider::Made>>
PlatformServicesProvider::keyStored(APServiceRouteMap stored) {
    // Works as in makeRules but with a counter of its own, so loading the stored rules and loading
    // the list do not cancel each other.
    const std::uint64_t count = ++storedKeyed_;
    auto job = std::make_shared<StoredJob>();
    job->stored = std::move(stored);
    std::optional<Made> made;
    if (job->stored.size() < kLongList) {
        made = keyed(std::move(job->stored));
    } else {
        const QPointer<PlatformServicesProvider> self(this);
        // The job moves the stored rules out on its thread; job->stored must not be read here once
        // this has been handed over.
        std::function<void()> key = [job] { job->made = keyed(std::move(job->stored)); };
        QCoro::Task<> keyedAll = work_.run(std::move(key));
        co_await std::move(keyedAll);
        if (self && count == storedKeyed_)
            made = std::move(job->made);
        else if (self)
            release(std::move(job->made));
    }
    co_return made;
}

// The one way to replace the whole table. Rules and keys change together, which the size
// comparison in tableKeys() relies on. An empty Made, as reset() and beginShutDown() pass, leaves
// keys_ null.
void PlatformServicesProvider::take(Made made) {
    release(std::exchange(serviceConstraints_, std::move(made.rules)));
    keys_ = std::move(made.keys);
}

// The pointer belongs to keys_ and ends with the next take(), so a caller must not hold it across
// a load.
const QVTableKeys* PlatformServicesProvider::tableKeys() const {
    // Between two whole tables a key only comes (a route of an unlisted service) or goes again
    // (that save undone), and the listed keys keep their places: the same count means the same
    // keys in the same order.
    return keys_ && keys_->size() == int(serviceConstraints_.size()) ? keys_.get() : nullptr;
}

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<> PlatformServicesProvider::fetchData(bool refreshScreen) {
    // With refreshScreen the page counts as not ready until the body has finished; a quiet refresh
    // leaves it ready throughout.
    isReady_ = !refreshScreen;
    notify();
    // A coroutine lambda reads its captures from the lambda object, so `body` is a named local
    // that stays alive in this frame until run() is done.
    const std::function<QCoro::Task<>()> body = [this, refreshScreen]() -> QCoro::Task<> {
        RPCClient& rpc = RPCClient::instance();
        // The list does not depend on the nodes: both are asked for at once, and the rules are
        // made as soon as the list is in, while the nodes and the data sources come.
        QCoro::Task<ServiceList> listing = rpc.getUserPellatineServices();
        // A QCoro task starts running when it is called, not when it is awaited, so both requests
        // are under way before the first co_await.
        QCoro::Task<> nodes = qv::get<PellatineAccessProvider>().fetchData();
        std::optional<ServiceList> reply;
        std::exception_ptr listFailed;
        try {
            reply = co_await std::move(listing);
        } catch (...) {
            // co_await is not allowed inside a catch block, so the error is kept and thrown again
            // below, after the node request has ended.
            listFailed = std::current_exception();
        }
        if (listFailed) {
            co_await std::move(nodes);
            std::rethrow_exception(listFailed);
        }
        auto listed = std::make_shared<const ServiceList>(std::move(*reply));
        reply.reset();
        // The page's list and the job share the new list. The old one goes through release(), as
        // it can be just as long.
        release(std::exchange(services_, listed));
        // The form's chains are copied at this moment; a choice made while the nodes and data
        // sources are still coming does not enter these rules.
        QCoro::Task<std::optional<Made>> making = makeRules(std::move(listed));
        co_await std::move(nodes);
        dataSources_ = co_await serviceDataSourcePool();
        std::optional<Made> made = co_await std::move(making);
        // Overtaken by a later load, a reset or the shut-down: the table, the retry flags and
        // isReady_ stay as those left them.
        if (!made)
            co_return;
        // The old rules are taken when the new ones are ready, with what changed meanwhile.
        keepSettings(made->rules, serviceConstraints_);
        // There must be no co_await between keepSettings and this line: the old table has been
        // emptied of its settings, and a change made in between would be lost.
        take(std::move(*made));
        // Tells a fetchRouteConstraints still waiting for its reply that the table now comes from
        // a newer list.
        ++listsTaken_;
        const AutoRetryParams params = co_await rpc.getAPServiceAutoRetryParams();
        autoRetry_ = params.autoRetry;
        killSwitch_ = params.killSwitch;
        if (refreshScreen)
            isReady_ = true;
        notify();
    };
    try {
        co_await fetchLoop_.run(body);
    } catch (...) {
        logFetchFailure(std::current_exception());
    }
}

QCoro::Task<> PlatformServicesProvider::fetchRouteConstraints() {
    isReady_ = false;
    notify();
    // Read before the request goes out, so that a list taken at any point during the two waits
    // below shows up as a difference.
    const std::uint64_t listsBefore = listsTaken_;
    APServiceRouteMap stored;
    try {
        stored = co_await RPCClient::instance().getAPServiceRoute();
    } catch (const QuorvaneAPIException& e) {
        // Only an error reported by the service ends here, with the table unchanged; other
        // exceptions reach the caller.
        logger().error(e.toString());
        co_return;
    }
    QCoro::Task<std::optional<Made>> keying = keyStored(std::move(stored));
    std::optional<Made> made = co_await std::move(keying);
    if (!made)
        co_return;
    // If the count was 3 before the request and is 4 now, a list came in between. Replacing the
    // table would lose its services, so only settings are merged, and stored rules of unlisted
    // services are left out.
    if (listsTaken_ != listsBefore) {
        // A list asked for later overtook this reply: its services keep their rows and take what
        // was stored for them, as when the stored rules come first.
        keepSettings(serviceConstraints_, made->rules);
        release(std::move(*made));
    } else {
        // No list came in between, so the stored rules become the whole table. The next fetchData
        // carries their settings over to the services it lists.
        take(std::move(*made));
    }
    notify();
}

// ---- the edit form ---------------------------------------------------------------------------

void PlatformServicesProvider::showRouteDetails(const QString& id) {
    // Fills the form from the rule, except for the two chains, which have their own setters. An
    // unknown id leaves the form as it was.
    if (const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id)) {
        refreshPeriod_ = rule->refreshPeriod;
        startOnBoot_ = rule->startOnBoot;
        nickname_ = rule->quorvaneServices.nickname;
        tenantName_ = rule->quorvaneServices.tenantName;
        dataSourceFilter_ = rule->dataSourceFilter;
        // The form holds the display form of the source and the rule holds the stored form;
        // editAndSaveRoute converts it back.
        selectedDataSource_ = dataSourceStringToDisplay(storedOrLocal(rule->dataSource));
    }
    notify();
}

// The form alone: the service's entry takes the choice at Save, so that Cancel leaves it as it
// was.
void PlatformServicesProvider::setRefreshPeriod(const QString& label, const QString&) {
    refreshPeriod_ = label;
    notify();
}

void PlatformServicesProvider::setDataSourceConstraint(const QString& dataSource, const QString&) {
    // Takes the stored form of the source, unlike the field, which keeps what is shown.
    selectedDataSource_ = dataSourceStringToDisplay(dataSource);
    notify();
}

// Returns a reference so that setTempNodeConstraint can write into the form itself. Any type other
// than tunnel means the privacy chain.
QuorvaneRouteConstraint& PlatformServicesProvider::formConstraint(RouteConstraintType type) {
    return type == RouteConstraintType::tunnel ? tunnelRouteConstraint_ : routeConstraint_;
}

QuorvaneNodeConstraint PlatformServicesProvider::getNodeConstraint(NodeRole role,
                                                                   RouteConstraintType type) const {
    return hopOf(type == RouteConstraintType::tunnel ? tunnelRouteConstraint_ : routeConstraint_,
                 role);
}

void PlatformServicesProvider::setTunnelRouteConstraint(QuorvaneRouteConstraint constraint) {
    tunnelRouteConstraint_ = std::move(constraint);
    notify();
}

void PlatformServicesProvider::setRouteConstraint(QuorvaneRouteConstraint constraint) {
    routeConstraint_ = std::move(constraint);
    notify();
}

void PlatformServicesProvider::setStartOnBoot(bool value) {
    startOnBoot_ = value;
    notify();
}

void PlatformServicesProvider::setTempNodeConstraint(NodeRole role,
                                                     QuorvaneNodeConstraint constraint,
                                                     RouteConstraintType type) {
    // Replaces one hop of the chosen chain; the other hops of the form stay.
    hopOf(formConstraint(type), role) = constraint;
    notify();
}

QCoro::Task<> PlatformServicesProvider::editAndSaveRoute(QString id) {
    try {
        const QuorvaneAnonServiceConstraint* existing = serviceConstraints_.find(id);
        if (!existing)
            throw GeneralError(QStringLiteral("Service %1 has no rule").arg(id));
        // Starts from a copy of the current rule, so that what the form does not hold, such as the
        // service and the recorded route, survives the save. The copy also stays valid when the
        // table changes during the wait.
        QuorvaneAnonServiceConstraint rule = *existing;
        rule.tunnelRouteConstraint = tunnelRouteConstraint_;
        rule.quorvaneRouteConstraint = routeConstraint_;
        rule.refreshPeriod = refreshPeriod_;
        rule.startOnBoot = startOnBoot_;
        rule.dataSourceFilter = dataSourceFilter_;
        rule.dataSource = dataSourceDisplayToString(selectedDataSource_);
        co_await updateRouteConstraintTable(rule, id);
        // Reached only after a successful save; after a failure these two fields keep what the
        // user chose.
        refreshPeriod_ = QStringLiteral("Off");
        startOnBoot_ = false;
    } catch (const LinkLostError&) {
    } catch (...) {
        showUnknownError(std::current_exception(), QStringLiteral("Exception on editing filter: "));
    }
    // Runs after a save, a failure and a lost link alike.
    resetRouteSettings();
}

void PlatformServicesProvider::resetRouteSettings() {
    // The shared node choice is put back without its own notification, and the single notify()
    // below follows. The two chains held in this provider are not touched.
    qv::get<PellatineAccessProvider>().resetConstraintQuietly();
    notify();
}

QCoro::Task<>
PlatformServicesProvider::updateRouteConstraintTable(QuorvaneAnonServiceConstraint rule,
                                                     QString id) {
    // `rule` and `id` are captured by value, so what is sent is the rule as given, whatever
    // happens to the table during the wait.
    const std::function<QCoro::Task<>()> send = [this, id, rule] {
        return saveRouteLocally(id, rule);
    };
    const std::function<void()> notifier = [this] { notify(); };
    co_await RuleTable::saveOrUndo(serviceConstraints_, id, rule, send, notifier);
}

QCoro::Task<> PlatformServicesProvider::saveRouteLocally(QString id,
                                                         QuorvaneAnonServiceConstraint rule) {
    // Only sends the rule. A change that must also show in the table goes through
    // updateRouteConstraintTable.
    const std::optional<QuorvaneAnonServiceConstraint> stored = rule;
    const std::optional<QString> key = id;
    co_await RPCClient::instance().setAPServiceRoute(SetPlatformConstraintCommand::add, stored,
                                                     key);
}

// ---- start and stop ---------------------------------------------------------------------------

QCoro::Task<> PlatformServicesProvider::connectRoute(QPointer<QObject> page,
                                                     QuorvaneTenantAccess access) {
    RPCClient& rpc = RPCClient::instance();
    const QString id = access.id;
    std::exception_ptr failure;
    try {
        // Set before the first wait, so the row shows it at once. A successful start leaves it on:
        // onStatusChanged clears it when the route's status arrives.
        waiting_.set(id);
        co_await RouteStart::storeApplicationMode(ApplicationMode::anonymisationServices);

        const QuorvaneAnonServiceConstraint* found = serviceConstraints_.find(id);
        if (!found)
            throw GeneralError(QStringLiteral("Service %1 has no rule").arg(id));
        // Copied now, because `found` points into the table and may no longer be valid after the
        // next co_await.
        const QString dataSource = storedOrLocal(found->dataSource);
        const QString dataSourceFilter = found->dataSourceFilter;

        // The chains to start with are read back from the service, so a saved choice wins over
        // what the table holds.
        const APServiceRouteMap stored = co_await rpc.getAPServiceRoute();
        const auto storedRule = std::find_if(stored.begin(), stored.end(),
                                             [&](const auto& e) { return e.first == id; });
        if (storedRule != stored.end()) {
            QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
            if (!rule)
                throw GeneralError(QStringLiteral("Service %1 has no rule").arg(id));
            rule->tunnelRouteConstraint = storedRule->second.tunnelRouteConstraint;
            bool refused = false;
            // A stored rule without a privacy chain leaves the one in the table in place, and that
            // one is then checked below.
            if (storedRule->second.quorvaneRouteConstraint) {
                rule->quorvaneRouteConstraint = storedRule->second.quorvaneRouteConstraint;
                refused = RouteStart::refuseDuplicatedNodes(rule->tunnelRouteConstraint);
                if (!refused)
                    notify();
            }
            if (!refused && rule->quorvaneRouteConstraint)
                refused = RouteStart::refuseDuplicatedNodes(*rule->quorvaneRouteConstraint);
            // A refusal is not treated as an error: the mark goes, no route is started and the
            // handler at the end is not used.
            if (refused) {
                waiting_.clear(id);
                notify();
                co_return;
            }
            notify();
        }

        // The settings go out before the start request, with the retry and kill switch values as
        // they are at this moment.
        const QuorvaneSDKConnSettings settings{autoRetry_, killSwitch_};
        co_await rpc.setConnectionSettings(settings);

        const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
        if (!rule)
            throw GeneralError(QStringLiteral("Service %1 has no rule").arg(id));
        // The start request carries refresh "Off" and no start on boot, whatever the rule says;
        // the rule in the table keeps its own values for both.
        QuorvaneAnonServiceConstraint sent;
        sent.quorvaneServices = access;
        sent.tunnelRouteConstraint = rule->tunnelRouteConstraint;
        sent.quorvaneRouteConstraint = rule->quorvaneRouteConstraint;
        sent.refreshPeriod = QStringLiteral("Off");
        sent.startOnBoot = false;
        sent.dataSource = dataSource;
        sent.dataSourceFilter = dataSourceFilter;
        const RouteStartResponse started = co_await rpc.startTunnelRouteWithConstraints(sent);

        QuorvaneRoute recorded =
            RouteStart::recordStartedRoute(started, QuorvaneMode::tunnel, access);

        // The route is recorded in its rule whether or not the page is still shown; the rule
        // holds its service already.
        if (const QuorvaneAnonServiceConstraint* current = serviceConstraints_.find(id)) {
            QuorvaneAnonServiceConstraint updated = *current;
            recorded.service.reset();
            updated.route = recorded;
            const std::function<QCoro::Task<>()> save = [this, updated, id]() -> QCoro::Task<> {
                co_await updateRouteConstraintTable(updated, id);
                notify();
            };
            // The page may have closed during the waits; QPointer then reads as null, and
            // recordInRule is told so.
            co_await RouteStart::recordInRule(save, !page.isNull(),
                                              QStringLiteral("Exception on updating multiroute: "));
        }
        notify();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A failed start may bring no status message, so the mark has to be cleared here.
    waiting_.clear(id);
    notify();
    showHolderError(failure, ServiceErrors::sdkOnly);
}

QCoro::Task<> PlatformServicesProvider::connectOrDisconnect(QString id, QObject* page,
                                                            QuorvaneTenantAccess access,
                                                            bool shouldCleanRoute) {
    // Taken before the first wait, since the page can be deleted while a request is under way.
    const QPointer<QObject> shown(page);
    const std::optional<QuorvaneRoute> known = KnownRoutes::ofService(access.id);
    // An inactive rule is started; otherwise the route known for the service is stopped. A rule
    // that is not inactive but has no known route leads to a notification only.
    if (getRouteStatusByKey(id) == UserRouteStatus::ROUTE_INACTIVE) {
        try {
            // The multi-route action passes false, so its steps do not each ask the service to
            // clear inactive routes.
            if (shouldCleanRoute)
                co_await RPCClient::instance().clearInactiveRoutes();
            co_await connectRoute(shown, access);
            // connectRoute deals with its own errors and returns normally, so the rule is saved
            // after a failed start as well.
            if (const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id))
                co_await saveRouteLocally(id, *rule);
            notify();
        } catch (...) {
            showHolderError(std::current_exception(), ServiceErrors::sdkOnly);
        }
    } else if (known) {
        try {
            co_await RPCClient::instance().stopRoute(known->id);
            // The rule is saved with its route still in it. onStatusChanged finds the rule by that
            // route id and removes the route once the inactive status comes.
            if (const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id))
                co_await saveRouteLocally(id, *rule);
            notify();
        } catch (const LinkLostError&) {
        } catch (...) {
            showUnknownError(std::current_exception());
        }
    }
    notify();
}

QCoro::Task<> PlatformServicesProvider::stopAllRoutes() {
    // Gives the route to stop for a rule, or nothing for a rule that is missing, has no route or
    // is inactive.
    const std::function<std::optional<std::int64_t>(const QString&)> running =
        [this](const QString& id) -> std::optional<std::int64_t> {
        const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
        if (!rule || !rule->route || getRouteStatusByKey(id) == UserRouteStatus::ROUTE_INACTIVE)
            return std::nullopt;
        return rule->route->id;
    };
    // Takes the route out of the table first and then stores the rule without it.
    const std::function<QCoro::Task<>(QString)> forget = [this](QString id) -> QCoro::Task<> {
        if (QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id)) {
            rule->route.reset();
            const QuorvaneAnonServiceConstraint kept = *rule;
            co_await saveRouteLocally(id, kept);
        }
    };
    co_await MultiRoute::stopRecordedRoutes(serviceConstraints_.keys(), running, forget);
}

// ---- status, selection and multi-route action -------------------------------------------------

UserRouteStatus PlatformServicesProvider::getRouteStatusByKey(const QString& id) const {
    const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
    if (!rule)
        return UserRouteStatus::ROUTE_INACTIVE;
    // A missing rule, a rule without a route and a route without a known status all read as
    // inactive, so callers need no separate test.
    return KnownRoutes::statusOf(rule->route).value_or(UserRouteStatus::ROUTE_INACTIVE);
}

bool PlatformServicesProvider::isServiceActive(const QString& id) const {
    // A service counts as active through a route that is not inactive or, failing that, through
    // its own flag in the list.
    if (getRouteStatusByKey(id) != UserRouteStatus::ROUTE_INACTIVE)
        return true;
    const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
    return rule && rule->quorvaneServices.active;
}

std::optional<QString> PlatformServicesProvider::getConnectedNodeIP(NodeRole role,
                                                                    const QString& id) const {
    const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
    return rule ? KnownRoutes::connectedHop(rule->route, role) : std::nullopt;
}

void PlatformServicesProvider::setSelected(const QString& id, bool selected) {
    // Ticking a selected row again adds no duplicate, and the order of ticking is kept. That order
    // matters: the first key decides what the multi-route action does.
    const auto it = std::find(selectedKeys_.begin(), selectedKeys_.end(), id);
    if (!selected && it != selectedKeys_.end())
        selectedKeys_.erase(it);
    else if (selected && it == selectedKeys_.end())
        selectedKeys_.push_back(id);
}

bool PlatformServicesProvider::canSelectCheckbox(const QString& id) const {
    // The first tick may go to any active service; later ones must have the same route status as
    // the first. With an inactive row ticked, a connected one is refused, so a selection does not
    // mix starts and stops.
    return isServiceActive(id) &&
           (selectedKeys_.empty() ||
            getRouteStatusByKey(id) == getRouteStatusByKey(selectedKeys_[0]));
}

void PlatformServicesProvider::clearCheckBox() {
    selectedKeys_.clear();
    notify();
}

void PlatformServicesProvider::setAllSelected(bool value) {
    allSelected_ = value;
    if (value)
        getSelectedRouteIndices();
    else
        clearCheckBox();
}

void PlatformServicesProvider::restartRoute(const QString& id) {
    const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
    // Not awaited: the restart runs on by itself and sets no waiting mark. Without a recorded
    // route, or for an inactive service, nothing is sent.
    if (rule && rule->route && isServiceActive(id))
        qv::spawn(RPCClient::instance().restartApServiceRoute(rule->route->id),
                  QStringLiteral("service route restart"));
}

void PlatformServicesProvider::getSelectedRouteIndices() {
    std::vector<QString> running;
    std::vector<QString> active;
    for (const auto& [id, rule] : serviceConstraints_) {
        if (KnownRoutes::isKnown(rule.route))
            running.push_back(id);
        if (isServiceActive(id))
            active.push_back(id);
    }
    // Replaces the earlier selection. Of five active services with two known routes, only those
    // two are selected, which leads to a stop; with no known route all five are taken.
    selectedKeys_ = running.empty() ? active : running;
}

Status PlatformServicesProvider::getButtonMessage() const {
    const auto statusOf = [this](const QString& key) { return getRouteStatusByKey(key); };
    return MultiRoute::buttonMessage<Status>(selectedKeys_, serviceConstraints_.size(), statusOf,
                                             qv::get<GlobalProvider>().areAllRoutesActive());
}

bool PlatformServicesProvider::isAnyRoutesActive() const {
    return MultiRoute::anyRecordedRouteKnown(serviceConstraints_);
}

QCoro::Task<> PlatformServicesProvider::connectOrDisconnectMultipleRoutes(QObject* page) {
    const QPointer<QObject> shown(page);
    try {
        co_await MultiRoute::begin(selectedKeys_.size());
        // Every selected service needs its rule with a privacy chain; none starts otherwise.
        for (const QString& id : selectedKeys_) {
            const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
            if (!rule || !rule->quorvaneRouteConstraint)
                throw GeneralError(QStringLiteral("Service %1 has no privacy chain").arg(id));
        }
        // The first key stands for all, as canSelectCheckbox keeps the selection to one status.
        // Anything but inactive means a stop.
        if (getRouteStatusByKey(selectedKeys_[0]) != UserRouteStatus::ROUTE_INACTIVE) {
            // Tells whether a route id is held by some rule in the table.
            const std::function<bool(std::int64_t)> recorded = [this](std::int64_t routeId) {
                return MultiRoute::recordsRoute(serviceConstraints_, routeId);
            };
            co_await MultiRoute::stopHiddenRoutes(recorded);
        }
        // Looks the rule up when its turn comes, since earlier steps may have changed the table; a
        // rule that has gone gives an empty service. If the page has closed, `shown` passes null.
        const std::function<QCoro::Task<>(QString)> step = [this, shown](QString id) {
            const QuorvaneAnonServiceConstraint* rule = serviceConstraints_.find(id);
            const QuorvaneTenantAccess access =
                rule ? rule->quorvaneServices : QuorvaneTenantAccess{};
            return connectOrDisconnect(id, shown, access, false);
        };
        const std::function<void()> after = [this] { notify(); };
        co_await MultiRoute::stepThrough(selectedKeys_, step, after);
    } catch (...) {
        showHolderError(std::current_exception(), ServiceErrors::sdkOnly);
    }
}

QCoro::Task<> PlatformServicesProvider::setAutoRetry(bool value) {
    autoRetry_ = value;
    // The kill switch goes off together with auto-retry; switching retry on leaves it as it is.
    if (!value)
        killSwitch_ = false;
    co_await sendAutoRetry(servicesRetrySetter(), value);
    notify();
}

QCoro::Task<> PlatformServicesProvider::onStatusChanged(QuorvaneRoute route) {
    // During shut-down the table stays empty and the service is not asked; only the waiting mark
    // is cleared.
    if (shuttingDown_) {
        if (route.service)
            waiting_.clear(route.service->id);
        co_return;
    }
    // The rule is found by its recorded route id among the stored rules, and the stored version
    // replaces the row in the table.
    APServiceRouteMap stored = co_await RPCClient::instance().getAPServiceRoute();
    for (const auto& [id, storedRule] : stored) {
        if (!storedRule.route || storedRule.route->id != route.id)
            continue;
        QuorvaneAnonServiceConstraint rule = storedRule;
        // An ended route is removed from the rule rather than kept with an inactive status.
        if (route.status == UserRouteStatus::ROUTE_INACTIVE)
            rule.route.reset();
        else
            rule.route = route;
        serviceConstraints_.insertOrAssign(id, std::move(rule));
        break;
    }
    release(std::move(stored));
    // Cleared even when no stored rule holds the route. A route that names no service leaves the
    // marks alone.
    if (route.service)
        waiting_.clear(route.service->id);
    notify();
}

void PlatformServicesProvider::beginShutDown() {
    shuttingDown_ = true;
    // With both counters raised, loads still under way end without a result and cannot fill the
    // emptied table again.
    ++rulesMade_;
    ++storedKeyed_;
    stopMaking();
    take(Made{});
    release(std::exchange(services_, std::make_shared<const ServiceList>()));
}

void PlatformServicesProvider::clearReadyState() {
    isReady_ = false;
    notify();
}

void PlatformServicesProvider::reset() {
    // Ended first, so that a retrying fetch does not load again over the state being cleared.
    // Unlike beginShutDown(), the service list is kept and later status messages are still
    // handled.
    fetchLoop_.cancel();
    // What was started over the old link has no first status to wait for any more.
    waiting_.reset();
    isReady_ = false;
    ++rulesMade_;
    ++storedKeyed_;
    stopMaking();
    take(Made{});
    qv::get<PellatineAccessProvider>().resetConstraintQuietly();
}

QCoro::Task<> PlatformServicesProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    // A message without a route changes nothing here.
    if (route)
        co_await onStatusChanged(*route);
}
