/*
 * Manages a table of platform rules: it loads them, edits them through one shared form, starts and
 * stops their routes singly or as a selection, and imports them from JSON. The form fields become
 * a rule in saveFromForm, and edited, imported and started rules are stored through
 * saveRouteLocally. A start sets a waiting mark and writes the new route into its rule;
 * onStatusChanged later finds the rule by route id and clears the mark. connectRoute and
 * disconnectRoute look their rule up again by key after waiting, because the table can change
 * meanwhile.
 */
#include "app/providers/platform_access_provider.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "app/desktop/quorvane_preferences.h"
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
#include "app/utils/alerts.h"
#include "app/utils/data_source.h"
#include "app/utils/platform_access_texts.h"
#include "app/utils/rule_import_checks.h"
#include "app/utils/shell_ports.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/json.h"
#include "shared/link_lost_error.h"

using Status = PlatformAccessProvider::MultirouteSelectionStatus;

namespace {

RetrySetter platformRetrySetter() {
    return [](AutoRetryParams params, AutoRetrySettingType type) {
        return RPCClient::instance().setAutoRetryParams(params, type);
    };
}

// A destination-filter text that could not be made: the service's message, or the error's own.
void showFilterError(std::exception_ptr failure) {
    // A lost link is neither logged nor shown here. A service error that matches sdkOnly is shown
    // without a log entry; other failures are both logged and shown.
    if (isLinkLost(failure))
        return;
    if (!isServiceError(failure, ServiceErrors::sdkOnly))
        logger().error(qv::describe(failure));
    showAlert(t().error.error_message(errorMessage(failure)));
}

// Why an import file could not be taken, as the user reads it (after "Invalid JSON format.").
class ImportEntryError : public std::runtime_error {
public:
    explicit ImportEntryError(QString shown)
        : std::runtime_error(shown.toStdString()), shown_(std::move(shown)) {}
    const QString& shown() const { return shown_; }

private:
    QString shown_;
};

} // namespace

QString toString(Status status) {
    static const char* names[] = {"connectAll", "disconnectAll", "connectSelected",
                                  "disconnectSelected"};
    // The enum value is the index into names, so the texts must keep the enumerators' order: value
    // 2 gives MultirouteSelectionStatus.connectSelected. An enumerator with a value above 3 needs
    // a name added, or the read goes past the array.
    return QStringLiteral("MultirouteSelectionStatus.") +
           QString::fromLatin1(names[static_cast<int>(status)]);
}

PlatformAccessProvider::PlatformAccessProvider() : waiting_([this] { notify(); }) {}

// One above the largest key, and 1 for an empty table. Keys 1, 2 and 5 give 6, so the gap at 3 is
// not filled; once rule 5 is deleted the next key is 3. A rule has to be in the table before
// another key is asked for, or the same one comes twice.
std::int64_t PlatformAccessProvider::nextKey() const {
    std::int64_t largest = 0;
    for (const auto& [key, rule] : platformRoutes_)
        largest = std::max(largest, key);
    return platformRoutes_.empty() ? 1 : largest + 1;
}

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<> PlatformAccessProvider::fetchData() {
    notify();
    const std::function<QCoro::Task<>()> body = [this]() -> QCoro::Task<> {
        // The requests run in turn. If one throws, the later ones are not sent in that attempt and
        // the two switches keep their old values.
        dataSources_ = co_await serviceDataSourcePool();
        co_await qv::get<PellatineAccessProvider>().fetchData();
        const AutoRetryParams params = co_await RPCClient::instance().getAutoRetryParams();
        autoRetry_ = params.autoRetry;
        killSwitch_ = params.killSwitch;
        notify();
    };
    // Other errors reach the caller; a lost link is told by the crash handling.
    try {
        co_await fetchLoop_.run(body);
    } catch (const LinkLostError&) {
    }
}

QCoro::Task<> PlatformAccessProvider::fetchRouteConstraints() {
    notify();
    // The answer is collected apart from the table, so a QuorvaneAPIException leaves the rules as
    // they were. Other exceptions pass to the caller, also before the table is touched.
    PlatformRouteMap stored;
    try {
        stored = co_await RPCClient::instance().getPlatformRoute();
    } catch (const QuorvaneAPIException& e) {
        logger().error(e.toString());
        co_return;
    }
    platformRoutes_.clear();
    for (auto& [key, rule] : stored)
        platformRoutes_.insertOrAssign(key, std::move(rule));
    autoRetry_ = QuorvanePreferences::getAutoReconnect();
    killSwitch_ = QuorvanePreferences::getKillSwitch();
    notify();
}

// ---- the edit form ---------------------------------------------------------------------------

void PlatformAccessProvider::setDataSourceConstraint(const QString& display) {
    selectedDataSource_ = display;
    notify();
}

void PlatformAccessProvider::setRouteConstraint(QuorvaneRouteConstraint constraint) {
    routeConstraint_ = std::move(constraint);
    notify();
}

void PlatformAccessProvider::setRefreshPeriod(QString label) {
    refreshPeriod_ = std::move(label);
    notify();
}

void PlatformAccessProvider::setStartOnBoot(bool value) {
    startOnBoot_ = value;
    notify();
}

void PlatformAccessProvider::setTempNodeConstraint(NodeRole role,
                                                   QuorvaneNodeConstraint constraint) {
    // Changes one hop of the form's own chain; no rule in the table sees it until saveFromForm
    // stores the form.
    hopOf(routeConstraint_, role) = constraint;
    notify();
}

// Copies a rule into the edit form. An unknown key, or preserveData false, leaves the form
// untouched.
QCoro::Task<> PlatformAccessProvider::showRouteDetails(std::int64_t key, bool preserveData) {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule || !preserveData)
        co_return;
    // The rule is read into form before the wait below, since the pointer into platformRoutes_ may
    // no longer hold once other code has run.
    const Json form = rule->toJson(true);
    // The whole form or none of it: a failed serialisation reaches the caller, whose Save must
    // not store a half-filled form over the rule.
    const QStringList destinations = co_await destinationTexts(key);
    filterName_ = json::textOr(form, "filterName", QString());
    destinationFilter_ = destinations.join(QLatin1Char('\n'));
    selectedDataSource_ = dataSourceStringToDisplay(json::textOr(form, "dataSource", QString()));
    startOnBoot_ = json::boolOr(form, "startOnBoot", false);
    dataSourceFilter_ = json::textOr(form, "dataSourceFilter", QString());
    notify();
}

QCoro::Task<> PlatformAccessProvider::parseDestinationText() {
    const QStringList lines = destinationFilter_.split(QLatin1Char('\n'));
    // Splitting an empty text still yields one empty line, so the count is set to 0 by hand. Two
    // lines of text give 2, and a line break after them adds an empty third line to the count.
    const std::int64_t count = destinationFilter_.isEmpty() ? 0 : lines.size();
    try {
        destinationFilters_ = co_await RPCClient::instance().parseDestinationFilter(count, lines);
    } catch (const QuorvaneSDKException&) {
        throw;
    } catch (const LinkLostError&) {
        throw;
    } catch (...) {
        showUnknownError(std::current_exception());
    }
    // saveFromForm dereferences destinationFilters_ without a test of its own, so an unset value
    // has to end here as an exception.
    if (!destinationFilters_)
        throw QuorvaneSDKException(
            QuorvaneSDKError::internal_error,
            QStringLiteral("Destination filter must include protocols, addresses, and ports."));
}

// Builds the rule by way of JSON, so fromJson reads the form's values as it does those of an
// imported file. The destination text is parsed first: if that throws, nothing has been stored.
QCoro::Task<> PlatformAccessProvider::saveFromForm(std::int64_t key) {
    co_await parseDestinationText();
    Json form = Json::object();
    form["Id"] = key;
    form["filterName"] = toStd(filterName_);
    form["dataSource"] = toStd(dataSourceDisplayToString(selectedDataSource_));
    form["dataSourceFilter"] = toStd(dataSourceFilter_);
    form["destinationFilters"] = json::writeAll(*destinationFilters_);
    form["quorvaneRouteConstraint"] = routeConstraint_.toJson();
    QuorvanePlatformRouteConstraint rule = QuorvanePlatformRouteConstraint::fromJson(form);
    // Set after fromJson, which returns a whole new rule; the form JSON carries no entry for the
    // refresh period or the start on boot.
    rule.id = key;
    rule.refreshPeriod = refreshPeriod_;
    rule.startOnBoot = startOnBoot_;
    co_await updateRouteConstraintTable(rule, key);
}

// Saves the form under a fresh key. SDK errors, such as the one for missing destination filters,
// go on to the caller; a lost link ends quietly, and other errors are shown.
QCoro::Task<> PlatformAccessProvider::createNewRoute() {
    try {
        co_await saveFromForm(nextKey());
        // Reached only when the save did not throw, so a failed one leaves the user's input in the
        // form.
        resetRouteSettings();
    } catch (const QuorvaneSDKException&) {
        throw;
    } catch (const LinkLostError&) {
    } catch (...) {
        showUnknownError(std::current_exception(),
                         QStringLiteral("Exception on creation of the new filter: "));
    }
}

QCoro::Task<> PlatformAccessProvider::editAndSaveRoute(std::int64_t key) {
    try {
        co_await saveFromForm(key);
        resetRouteSettings();
    } catch (const QuorvaneSDKException&) {
        throw;
    } catch (const LinkLostError&) {
    } catch (...) {
        showUnknownError(std::current_exception(), QStringLiteral("Exception on editing filter: "));
    }
}

// Listeners are told twice: once inside clearMultiRouteTextControllers, while the refresh period
// and data source still have their old values, and again when those are reset.
void PlatformAccessProvider::resetRouteSettings() {
    clearMultiRouteTextControllers();
    selectedDataSource_.clear();
    qv::get<PellatineAccessProvider>().resetConstraintQuietly();
    refreshPeriod_ = QStringLiteral("Off");
    startOnBoot_ = false;
    notify();
}

void PlatformAccessProvider::clearMultiRouteTextControllers() {
    filterName_.clear();
    destinationFilter_.clear();
    dataSourceFilter_.clear();
    notify();
}

QCoro::Task<> PlatformAccessProvider::deletePlatformRoute(std::int64_t key) {
    if (!platformRoutes_.contains(key)) {
        logger().warning(QStringLiteral("Route %1 to delete does not exist").arg(key));
        co_return;
    }
    // The selection must lose the key together with the table. getRouteStatusByKey reports a
    // missing rule as inactive, so a leftover first key would make canSelectCheckbox compare the
    // others with a rule that is gone.
    unselect(key);
    platformRoutes_.erase(key);
    const PSetPlatformRoutesRequest request{DeletePlatformRouteRequest{key}};
    co_await RPCClient::instance().setPlatformRoute(request);
    notify();
}

// ---- destination filters of a rule ------------------------------------------------------------

QCoro::Task<QStringList> PlatformAccessProvider::destinationTexts(std::int64_t key) {
    // An unknown key throws instead of giving an empty list, which showRouteDetails would take for
    // a rule without filters.
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule)
        throw GeneralError(QStringLiteral("Rule %1 has no destination filters").arg(key));
    // The request gets its own handle on the list, so the rule may change or vanish while the
    // service works.
    DestinationFilterList filters = rule->destinationFilters;
    QStringList texts =
        co_await RPCClient::instance().serialiseDestinationFilters(std::move(filters));
    co_return texts;
}

QCoro::Task<QString> PlatformAccessProvider::serializeDestinationFilter(std::int64_t key) {
    std::exception_ptr failure;
    try {
        const QStringList texts = co_await destinationTexts(key);
        co_return texts.join(QLatin1Char('\n'));
    } catch (...) {
        failure = std::current_exception();
    }
    showFilterError(failure);
    co_return QString();
}

// Answers at once from destinationTexts_ without waiting. No value means that the rule is unknown
// or its text is still being fetched; the notify in fetchDestinationText tells listeners when to
// ask again.
std::optional<QString> PlatformAccessProvider::destinationFilterText(std::int64_t key) {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule)
        return std::nullopt;
    // A rule's list can be long, and the table asks at every redraw: the list is known again by
    // being the same shared list, and compared whole only when a new one of its length comes.
    const DestinationFilterList& filters = rule->destinationFilters;
    if (const auto known = destinationTexts_.find(key);
        known != destinationTexts_.end() && known->second.filters == filters) {
        // An equal list in other storage has just been compared element by element. Taking over
        // the rule's own list lets the next redraw recognise it by its shared storage.
        known->second.filters = filters;
        return known->second.text;
    }
    // The number ties an answer to its request. If the filters change while request 7 is out, the
    // entry is replaced under 8, and answer 7 is dropped when it arrives. The entry has to exist
    // before the spawn, because fetchDestinationText reads its filters from it.
    const std::uint64_t asked = ++destinationTextsAsked_;
    destinationTexts_[key] = DestinationText{filters, std::nullopt, asked};
    qv::spawn(fetchDestinationText(key, asked), QStringLiteral("destination filter text"));
    return std::nullopt;
}

std::optional<QString> PlatformAccessProvider::knownDestinationFilterText(std::int64_t key) const {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    const auto known = destinationTexts_.find(key);
    if (!rule || known == destinationTexts_.end() ||
        !(known->second.filters == rule->destinationFilters))
        return std::nullopt;
    return known->second.text;
}

QCoro::Task<> PlatformAccessProvider::fetchDestinationText(std::int64_t key, std::uint64_t asked) {
    // The cell shows the first lines and "…": only their filters are serialised, and one more
    // that tells there are more, however long the rule's list.
    DestinationFilterList head;
    if (const auto entry = destinationTexts_.find(key); entry != destinationTexts_.end()) {
        const DestinationFilterList& filters = entry->second.filters;
        head = filters.first(std::min(filters.size(), qsizetype(kShownDestinationLines) + 1));
    }
    // A failure is shown once, here; the cell then stays empty until the filters change.
    const QPointer<PlatformAccessProvider> self(this);
    QString text;
    std::exception_ptr failure;
    try {
        const QStringList texts =
            co_await RPCClient::instance().serialiseDestinationFilters(std::move(head));
        text = destinationFilterLines(texts, kShownDestinationLines);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        showFilterError(failure);
    // The task was spawned and can outlive the provider, so members may be used only past this
    // test.
    if (!self)
        co_return;
    // Looked up again because reset may have emptied the map during the wait.
    const auto entry = destinationTexts_.find(key);
    if (entry == destinationTexts_.end() || entry->second.asked != asked)
        co_return; // the rule changed meanwhile; the next redraw asks for its new filters
    // After a failure this is an empty string, not a missing value, so the text no longer counts
    // as pending.
    entry->second.text = text;
    notify();
}

QCoro::Task<QString> PlatformAccessProvider::displayDestinationFilter(std::int64_t key) {
    return displayDestinationLines(key);
}

// Serialises the rule's whole list, where the table cell sends only its head. A failure is shown
// and gives an empty string.
QCoro::Task<QString> PlatformAccessProvider::displayDestinationLines(std::int64_t key) {
    std::exception_ptr failure;
    try {
        co_return destinationFilterLines(co_await destinationTexts(key), -1);
    } catch (...) {
        failure = std::current_exception();
    }
    showFilterError(failure);
    co_return QString();
}

// ---- start and stop ---------------------------------------------------------------------------

void PlatformAccessProvider::unselect(std::int64_t key) {
    selectedKeys_.erase(std::remove(selectedKeys_.begin(), selectedKeys_.end(), key),
                        selectedKeys_.end());
}

// Starts the rule's route: mode, current chain, connection settings, start request, then the
// record in the rule. The steps share one catch, and a failure that reaches it clears the mark at
// the end. After a success the mark stays for onStatusChanged to clear. page is a QPointer because
// the page can be closed during the waits.
QCoro::Task<> PlatformAccessProvider::connectRoute(QPointer<QObject> page, std::int64_t key) {
    RPCClient& rpc = RPCClient::instance();
    std::exception_ptr failure;
    try {
        waiting_.set(key);
        co_await RouteStart::storeApplicationMode(ApplicationMode::anonymisationPlatform);

        const PlatformRouteMap stored = co_await rpc.getPlatformRoute();
        // Takes only the chain from the stored rule; the other fields of the local one stay. A
        // stored rule without a chain changes nothing.
        if (QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key)) {
            for (const auto& [storedKey, storedRule] : stored)
                if (storedKey == key && storedRule.quorvaneRouteConstraint)
                    rule->quorvaneRouteConstraint = storedRule.quorvaneRouteConstraint;
            // The test looks at the chain that is about to be sent.
            if (rule->quorvaneRouteConstraint &&
                RouteStart::refuseDuplicatedNodes(*rule->quorvaneRouteConstraint)) {
                // A refusal is no exception, so the cleanup at the end is not reached and the mark
                // has to go here; no route was started whose status could clear it.
                waiting_.clear(key);
                notify();
                co_return;
            }
        }
        notify();
        const QuorvaneSDKConnSettings settings{autoRetry_, killSwitch_};
        co_await rpc.setConnectionSettings(settings);

        // Found anew after the waits, since the rule can be deleted while the settings are sent.
        // That counts as an error rather than a quiet return, so that the mark is cleared below.
        const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
        if (!rule)
            throw GeneralError(QStringLiteral("Rule %1 does not exist").arg(key));
        const RouteStartResponse started = co_await rpc.startPrivacyRouteFromConfig(*rule);
        if (started.routeId != -1)
            qv::get<GlobalProvider>().setPlatformRouteRunning(true);
        const QuorvaneRoute entry = RouteStart::recordStartedRoute(started, QuorvaneMode::privacy);
        notify();

        // The route is recorded in its rule whether or not the page is still shown.
        if (const QuorvanePlatformRouteConstraint* current = platformRoutes_.find(key)) {
            // A copy carries the new route, and save captures it by value, so neither depends on
            // the table entry during the save.
            QuorvanePlatformRouteConstraint updated = *current;
            updated.route = entry;
            const std::function<QCoro::Task<>()> save = [this, updated, key] {
                return updateRouteConstraintTable(updated, key);
            };
            co_await RouteStart::recordInRule(save, !page.isNull(),
                                              QStringLiteral("Exception on updating multiroute: "));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Only failures get here. An error matching sdkOnly also drops the rule from the selection;
    // after other errors it stays selected.
    waiting_.clear(key);
    if (isServiceError(failure, ServiceErrors::sdkOnly))
        unselect(key);
    showHolderError(failure, ServiceErrors::sdkOnly);
}

// Asks the service to stop the rule's route and then stores the rule as the table has it. The
// route is taken out of the rule in onStatusChanged, when the inactive status arrives.
QCoro::Task<> PlatformAccessProvider::disconnectRoute(std::int64_t key) {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule || !rule->route) {
        logger().warning(QStringLiteral("Route %1 does not exist to stop").arg(key));
        co_return;
    }
    try {
        co_await RPCClient::instance().stopRoutes(rule->route->id);
        // The earlier pointer is not used after the wait: a status event may have replaced the
        // rule, and that newer state is the one to save.
        if (const QuorvanePlatformRouteConstraint* current = platformRoutes_.find(key))
            co_await saveRouteLocally(key, *current);
        GlobalProvider& global = qv::get<GlobalProvider>();
        if (!global.isAnyPlatformAccessRouteActive())
            global.setPlatformRouteRunning(false);
    } catch (const LinkLostError&) {
    } catch (...) {
        showUnknownError(std::current_exception());
    }
}

// An inactive status means start, and any other, a pending one included, means stop. A key without
// a rule also reads as inactive, and connectRoute then fails on it with an error.
QCoro::Task<> PlatformAccessProvider::connectOrDisconnect(QObject* page, std::int64_t key,
                                                          bool shouldCleanRoute) {
    const QPointer<QObject> shown(page);
    if (getRouteStatusByKey(key) == UserRouteStatus::ROUTE_INACTIVE) {
        if (shouldCleanRoute)
            co_await RPCClient::instance().clearInactiveRoutes();
        co_await connectRoute(shown, key);
    } else {
        co_await disconnectRoute(key);
    }
    // Spawned, not awaited, so the caller does not wait for this last save. The coroutine takes
    // its own copy of the rule, so the table may change meanwhile.
    if (const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key))
        qv::spawn(saveRouteLocally(key, *rule), QStringLiteral("saving a platform rule"));
}

QCoro::Task<> PlatformAccessProvider::stopAllRoutes() {
    // Gives the id of a route that has to be stopped, or nothing for a rule to pass over. Rule 3
    // with route 12 pending gives 12; the same rule reported inactive gives nothing.
    const std::function<std::optional<std::int64_t>(const std::int64_t&)> running =
        [this](const std::int64_t& key) -> std::optional<std::int64_t> {
        const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
        if (!rule || !rule->route || getRouteStatusByKey(key) == UserRouteStatus::ROUTE_INACTIVE)
            return std::nullopt;
        return rule->route->id;
    };
    const std::function<QCoro::Task<>(std::int64_t)> forget = [this](std::int64_t key) {
        return forgetRoute(key);
    };
    co_await MultiRoute::stopRecordedRoutes(platformRoutes_.keys(), running, forget);
}

QCoro::Task<> PlatformAccessProvider::forgetRoute(std::int64_t key) {
    QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule)
        co_return;
    // Changes the table first and then sends the rule. The request holds a copy, so the pointer is
    // not needed during the wait.
    rule->route.reset();
    const PSetPlatformRoutesRequest request{ModifyPlatformRouteRequest{key, *rule}};
    co_await RPCClient::instance().setPlatformRoute(request);
}

// ---- status and route events -----------------------------------------------------------------

UserRouteStatus PlatformAccessProvider::getRouteStatusByKey(std::int64_t key) const {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule)
        return UserRouteStatus::ROUTE_INACTIVE;
    // KnownRoutes has the first word. For a route it does not know, only a rule with startOnBoot
    // falls back on its own record: a recorded PENDING_START is reported as such with startOnBoot
    // and as ROUTE_INACTIVE without.
    if (const std::optional<UserRouteStatus> known = KnownRoutes::statusOf(rule->route))
        return *known;
    if (rule->startOnBoot && rule->route)
        return rule->route->status;
    return UserRouteStatus::ROUTE_INACTIVE;
}

std::optional<std::int64_t> PlatformAccessProvider::getRouteId(std::int64_t key) const {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    if (!rule || !rule->route)
        return std::nullopt;
    return rule->route->id;
}

void PlatformAccessProvider::restartRoute(std::int64_t key) {
    // A rule without a route has nothing to restart.
    if (const std::optional<std::int64_t> routeId = getRouteId(key))
        qv::spawn(RPCClient::instance().restartRoute(*routeId), QStringLiteral("route restart"));
}

std::optional<QString> PlatformAccessProvider::getConnectedNodeIP(NodeRole role,
                                                                  std::int64_t key) const {
    const QuorvanePlatformRouteConstraint* rule = platformRoutes_.find(key);
    return rule ? KnownRoutes::connectedHop(rule->route, role) : std::nullopt;
}

// Events carry a route, not a rule key, so the rule is found by route id among the stored rules,
// read afresh. At most one rule is changed; if none records the id, the table and the marks stay
// as they are.
QCoro::Task<> PlatformAccessProvider::onStatusChanged(QuorvaneRoute route) {
    PlatformRouteMap stored = co_await RPCClient::instance().getPlatformRoute();
    // No structured binding here: the loop awaits, and g++ 12 mishandles one kept across that.
    // The rule is moved, not copied, on its way: its filters can be a list of 100,000.
    for (auto& entry : stored) {
        const std::int64_t key = entry.first;
        if (!entry.second.route || entry.second.route->id != route.id)
            continue;
        QuorvanePlatformRouteConstraint rule = std::move(entry.second);
        if (route.status == UserRouteStatus::ROUTE_INACTIVE)
            rule.route.reset();
        else
            rule.route = route;
        // Table and mark are settled before the save is awaited, so a slow service does not hold
        // them back.
        platformRoutes_.insertOrAssign(key, rule);
        waiting_.clear(key);
        co_await saveRouteLocally(key, std::move(rule));
        co_return;
    }
}

// The common way of storing one rule, used by the form, the import and the route events alike.
// send must copy the rule before the last call moves it away.
QCoro::Task<> PlatformAccessProvider::saveRouteLocally(std::int64_t key,
                                                       QuorvanePlatformRouteConstraint rule) {
    // Sent once, so the request takes the send's own copy of the rule.
    std::function<QCoro::Task<>()> send = [key, sent = rule]() mutable {
        PSetPlatformRoutesRequest request{ModifyPlatformRouteRequest{key, std::move(sent)}};
        return RPCClient::instance().setPlatformRoute(std::move(request));
    };
    const std::function<void()> notifier = [this] { notify(); };
    co_await RuleTable::saveOrUndo(platformRoutes_, key, std::move(rule), std::move(send),
                                   notifier);
}

QCoro::Task<>
PlatformAccessProvider::updateRouteConstraintTable(QuorvanePlatformRouteConstraint rule,
                                                   std::int64_t key) {
    return saveRouteLocally(key, std::move(rule));
}

// ---- selection and multi-route action ---------------------------------------------------------

void PlatformAccessProvider::setSelected(std::int64_t key, bool selected) {
    // Selected keys stay unique and in the order of selection. The first one matters, as
    // canSelectCheckbox and the multi-route action judge the selection by it.
    if (!selected)
        unselect(key);
    else if (!isCheckboxSelected(key))
        selectedKeys_.push_back(key);
}

bool PlatformAccessProvider::isCheckboxSelected(std::int64_t key) const {
    return std::find(selectedKeys_.begin(), selectedKeys_.end(), key) != selectedKeys_.end();
}

// An empty selection takes any rule. After that only rules with the first key's status may join:
// with an inactive first key a running rule is refused, so one action fits them all.
bool PlatformAccessProvider::canSelectCheckbox(std::int64_t key) const {
    return selectedKeys_.empty() ||
           getRouteStatusByKey(key) == getRouteStatusByKey(selectedKeys_[0]);
}

void PlatformAccessProvider::clearCheckBox() {
    selectedKeys_.clear();
    notify();
}

void PlatformAccessProvider::setAllSelected(bool value) {
    allSelected_ = value;
    if (value)
        getSelectedRouteIndicesForConnectDisconnect();
    else
        clearCheckBox();
}

// Prefers rules whose route is known: of rules 1 to 4 with 2 and 4 known, 2 and 4 are selected;
// with none known, all four. An earlier selection is replaced.
void PlatformAccessProvider::getSelectedRouteIndicesForConnectDisconnect() {
    std::vector<std::int64_t> running;
    for (const auto& [key, rule] : platformRoutes_)
        if (KnownRoutes::isKnown(rule.route))
            running.push_back(key);
    selectedKeys_ = running.empty() ? platformRoutes_.keys() : running;
}

Status PlatformAccessProvider::getButtonMessage() const {
    const auto statusOf = [this](const std::int64_t& key) { return getRouteStatusByKey(key); };
    return MultiRoute::buttonMessage<Status>(selectedKeys_, platformRoutes_.size(), statusOf,
                                             qv::get<GlobalProvider>().areAllRoutesActive());
}

bool PlatformAccessProvider::isAnyRoutesActive() const {
    return MultiRoute::anyRecordedRouteKnown(platformRoutes_);
}

QCoro::Task<> PlatformAccessProvider::connectOrDisconnectMultipleRoutes(QObject* page) {
    const QPointer<QObject> shown(page);
    try {
        co_await MultiRoute::begin(selectedKeys_.size());
        // The first key stands for the selection. When it is running and the whole table is
        // selected, routes that no rule records are dealt with too, since stepping through the
        // rules would not reach them; recorded tells which ids belong to a rule.
        if (getRouteStatusByKey(selectedKeys_[0]) != UserRouteStatus::ROUTE_INACTIVE &&
            selectedKeys_.size() == platformRoutes_.size()) {
            const std::function<bool(std::int64_t)> recorded = [this](std::int64_t routeId) {
                return MultiRoute::recordsRoute(platformRoutes_, routeId);
            };
            co_await MultiRoute::stopHiddenRoutes(recorded);
        }
        // The step keeps a QPointer, which turns to null if the page is destroyed between two
        // rules; connectRoute then still records the route. Passing false keeps
        // clearInactiveRoutes from being sent again for each rule.
        const std::function<QCoro::Task<>(std::int64_t)> step = [this, shown](std::int64_t key) {
            return connectOrDisconnect(shown, key, false);
        };
        const std::function<void()> after = [this] { notify(); };
        co_await MultiRoute::stepThrough(selectedKeys_, step, after);
    } catch (...) {
        showHolderError(std::current_exception(), ServiceErrors::sdkOnly);
    }
}

// ---- retry settings --------------------------------------------------------------------------

QCoro::Task<> PlatformAccessProvider::setKillSwitch(bool value) {
    killSwitch_ = value;
    co_await sendKillSwitch(platformRetrySetter(), value);
    notify();
}

QCoro::Task<> PlatformAccessProvider::setAutoRetry(bool value) {
    autoRetry_ = value;
    // Without retry the kill switch goes off as well: from both on, setAutoRetry(false) leaves
    // both fields false before anything is sent.
    if (!value)
        killSwitch_ = false;
    co_await sendAutoRetry(platformRetrySetter(), value);
    notify();
}

// ---- import and export -----------------------------------------------------------------------

QCoro::Task<> PlatformAccessProvider::selectConfigFile() {
    // The file dialog of the import port (app/utils/shell_ports.h).
    const std::optional<QString> path = co_await qv::shell_ports::importFilePicker().pickJsonFile();
    // No path, or an empty one, ends the import without a message.
    if (!path || path->isEmpty())
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        logger().error(QStringLiteral("Import of %1 failed: ").arg(*path) + file.errorString());
        showAlert(t().error.import_file_unreadable());
        co_return;
    }
    try {
        if (file.size() > MAX_IMPORT_FILE_BYTES)
            throw ImportEntryError(t().error.import_file_too_large());
        // Reads one byte over the limit, so a file that grew after the size test is noticed:
        // exactly MAX_IMPORT_FILE_BYTES passes, one more is refused.
        const QByteArray bytes = file.read(MAX_IMPORT_FILE_BYTES + 1);
        if (bytes.size() > MAX_IMPORT_FILE_BYTES)
            throw ImportEntryError(t().error.import_file_too_large());
        const Json document = json::parse(bytes.toStdString());
        if (!document.is_array())
            throw ImportEntryError(t().error.import_holds_no_rules());
        if (document.size() > std::size_t(MAX_IMPORT_RULES))
            throw ImportEntryError(
                t().error.import_too_many_rules(QString::number(MAX_IMPORT_RULES)));
        // Every rule is checked before any is stored: a file is taken whole or not at all.
        std::vector<QuorvanePlatformRouteConstraint> rules;
        rules.reserve(document.size());
        for (std::size_t index = 0; index < document.size(); ++index) {
            const Json& element = document[index];
            // An empty reason marks a rule that passed. What fromJson throws is caught here and
            // kept in reason, so the message can name the failing rule.
            QString reason;
            try {
                rules.push_back(QuorvanePlatformRouteConstraint::fromJson(element));
                // No source given: the capture a rule made in the editor gets by default.
                if (rules.back().dataSource.isEmpty())
                    rules.back().dataSource = QLatin1String(LOCAL_TRAFFIC_CAPTURE);
                // Tested with the default data source already in place, so the check sees the
                // source that will be stored.
                if (const std::optional<QString> problem = ruleImportProblem(rules.back()))
                    reason = *problem;
            } catch (const std::exception& e) {
                reason = QString::fromUtf8(e.what());
            }
            if (reason.isEmpty())
                continue;
            // The name comes from the raw JSON, because fromJson may have failed before there was
            // a rule. The type tests come first, as element can be any JSON value, a bare number
            // for example. The name is cut to 40 characters, and index 2 is reported as rule 3.
            QString name;
            if (element.is_object() && element.contains("filterName") &&
                element["filterName"].is_string())
                name = QStringLiteral(" \"%1\"").arg(limitRuleText(
                    QString::fromStdString(element["filterName"].get<std::string>()).left(40)));
            throw ImportEntryError(t().error.import_rule_not_valid(
                {.index = QString::number(index + 1), .name = name, .reason = reason}));
        }
        for (QuorvanePlatformRouteConstraint& rule : rules) {
            // Asked for inside the loop, after the previous save has ended; keys taken in advance
            // would all be the same.
            const std::int64_t key = nextKey();
            rule.id = key;
            co_await updateRouteConstraintTable(rule, key);
            notify();
        }
    } catch (const LinkLostError&) {
    } catch (const ImportEntryError& e) {
        // This text was written for the user, so log and alert both carry it. For the errors
        // caught below, the alert stays general and the log has the details.
        logger().error(QStringLiteral("Import of %1 failed: ").arg(*path) + e.shown());
        showAlert(t().error.invalid_json_format() + QLatin1Char(' ') + e.shown());
    } catch (...) {
        logger().error(QStringLiteral("Import of %1 failed: ").arg(*path) +
                       qv::describe(std::current_exception()));
        showAlert(t().error.invalid_json_format());
    }
}

QCoro::Task<> PlatformAccessProvider::exportConfigFile() {
    try {
        // The stored rules are read, but there is nowhere to write them on this platform.
        const PlatformRouteMap stored = co_await RPCClient::instance().getPlatformRoute();
        Q_UNUSED(stored);
        showAlert(QStringLiteral("Export not supported on this platform."));
    } catch (const LinkLostError&) {
    } catch (...) {
        showUnknownError(std::current_exception(), QStringLiteral("Error exporting config: "));
    }
}

// Drops what belongs to the old link but keeps the rule table and the selection. A filter text
// still on its way finds no entry in destinationTexts_, and as the request counter is not reset,
// it cannot match an entry made later either.
void PlatformAccessProvider::reset() {
    fetchLoop_.cancel();
    destinationTexts_.clear();
    // What was started over the old link has no first status to wait for any more.
    waiting_.reset();
    selectedDataSource_.clear();
    clearMultiRouteTextControllers();
    qv::get<PellatineAccessProvider>().resetConstraintQuietly();
}

QCoro::Task<> PlatformAccessProvider::onRouteStatusChanged(std::optional<QuorvaneRoute> route) {
    // An event without a route gives no id to find a rule by, so it is ignored.
    if (route)
        co_await onStatusChanged(*route);
}
