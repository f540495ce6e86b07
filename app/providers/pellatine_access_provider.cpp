#include "app/providers/pellatine_access_provider.h"

#include <algorithm>

#include <QSet>

#include "app/providers/global_provider.h"
#include "app/providers/support/auto_retry.h"
#include "app/providers/support/holder_errors.h"
#include "app/providers/support/registry.h"
#include "app/providers/support/route_start.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/shell_ports.h"
#include "runtime/async.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/run_ranges.h"

namespace {

RetrySetter accessRetrySetter() {
    return [](AutoRetryParams params, AutoRetrySettingType type) {
        return RPCClient::instance().setPelAccessAutoRetryParams(params, type);
    };
}

// Each text once, in the order first met.
class DistinctTexts {
public:
    void add(const QString& text) {
        const qsizetype before = seen_.size();
        seen_.insert(text);
        if (seen_.size() != before)
            list_.append(text);
    }
    const QStringList& list() const { return list_; }

private:
    QSet<QString> seen_;
    QStringList list_;
};

} // namespace

void PellatineAccessProvider::NodeCatalogue::add(const std::vector<QuorvaneNode>& list,
                                                 QuorvaneNodeCompat kind) {
    // The lists are about as long as each other: room for three from the first, so that the
    // next ones do not move and rehash what is in already.
    const std::size_t room = std::max(all.size() + list.size(), all.empty() ? 3 * list.size() : 0);
    all.reserve(room);
    at.reserve(qsizetype(room));
    DistinctTexts countryTexts;
    DistinctTexts continentTexts;
    const auto pools = [&] {
        for (const QuorvaneNode& node : list) {
            countryTexts.add(node.country);
            continentTexts.add(node.continent);
        }
    };
    // A node is the same node by its address. Which are new is found here; they are copied
    // after, side by side (each copy touches five shared texts).
    const std::size_t before = all.size();
    std::vector<const QuorvaneNode*> added;
    added.reserve(list.size());
    const auto nodes = [&] {
        for (const QuorvaneNode& node : list)
            if (std::size_t& place = at[node.address]; place == 0) {
                added.push_back(&node);
                place = before + added.size();
            }
    };
    // The last list is on the way to the first markers: its pools are made beside its nodes.
    const std::size_t sides = qv::rangesFor(list.size()) > 1 ? 2 : 1;
    qv::runRanges(sides, sides, [&](std::size_t side, std::size_t, std::size_t) {
        if (side == 0)
            nodes();
        if (side == 1 || sides == 1)
            pools();
    });
    all.resize(before + added.size());
    qv::runRanges(qv::rangesFor(added.size()), added.size(),
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end; ++i)
                          all[before + i] = *added[i];
                  });
    // The three pu roles share one list, and so its pools.
    for (NodeRole role : kNodeRoles)
        if (nodeListOf(role) == kind) {
            countries[index(role)] = countryTexts.list();
            continents[index(role)] = continentTexts.list();
        }
}

PellatineAccessProvider::PellatineAccessProvider() : waiting_([this] { emit changed(); }) {}

PellatineAccessProvider::~PellatineAccessProvider() {
    *alive_ = false;
}

void PellatineAccessProvider::addToCatalogue(const std::shared_ptr<NodeCatalogue>& made,
                                             std::shared_ptr<const std::vector<QuorvaneNode>> list,
                                             QuorvaneNodeCompat kind, std::size_t& listed) {
    listed += list->size();
    std::function<void()> job = [made, list = std::move(list), kind] { made->add(*list, kind); };
    // Hundreds of thousands of nodes would hold the main loop for a third of a second: once the
    // lists so far are long, each is taken apart on the work queue as it comes, while the next
    // one is still on its way.
    if (listed < kLongLists)
        job();
    else
        catalogueWork_.post(std::move(job));
}

QCoro::Task<> PellatineAccessProvider::fetchData() {
    RPCClient& client = RPCClient::instance();
    // All three on their way before the first answer is awaited.
    QCoro::Task<std::vector<QuorvaneNode>> pu = client.getPuNodes();
    QCoro::Task<std::vector<QuorvaneNode>> master = client.getMasterNodes();
    QCoro::Task<std::vector<QuorvaneNode>> vant = client.getVantrelNodes();
    using NodeList = std::vector<QuorvaneNode>;
    auto made = std::make_shared<NodeCatalogue>();
    const std::shared_ptr<bool> alive = alive_;
    std::size_t listed = 0;
    // The three pu roles share one list.
    const auto puNodes = std::make_shared<const NodeList>(co_await std::move(pu));
    addToCatalogue(made, puNodes, QuorvaneNodeCompat::pu, listed);
    const auto masterNodes = std::make_shared<const NodeList>(co_await std::move(master));
    addToCatalogue(made, masterNodes, QuorvaneNodeCompat::master, listed);
    const auto vantrelNodes = std::make_shared<const NodeList>(co_await std::move(vant));
    addToCatalogue(made, vantrelNodes, QuorvaneNodeCompat::vantrel, listed);

    std::function<void()> finish = [made] {
        made->all.shrink_to_fit();
        made->made = true;
    };
    if (listed < kLongLists) {
        finish();
    } else {
        co_await catalogueWork_.run(finish);
        if (!*alive || !made->made)
            throw LinkLostError();
    }
    auto replaced = std::make_shared<decltype(nodePool_)>(std::move(nodePool_));
    nodePool_[index(NodeRole::pu1)] = puNodes;
    nodePool_[index(NodeRole::pu2)] = puNodes;
    nodePool_[index(NodeRole::slave)] = puNodes;
    nodePool_[index(NodeRole::master)] = masterNodes;
    nodePool_[index(NodeRole::vant)] = vantrelNodes;
    auto replacedNodes = std::exchange(
        allNodes_, std::make_shared<const std::vector<QuorvaneNode>>(std::move(made->all)));
    std::swap(nodeAt_, made->at);
    countryPool_ = std::move(made->countries);
    continentPool_ = std::move(made->continents);
    if (listed >= kLongLists)
        // The last lists go where freeing them holds nothing up.
        catalogueWork_.post([made, replaced = std::move(replaced),
                             replacedNodes = std::move(replacedNodes)]() mutable {
            made.reset();
            replaced.reset();
            replacedNodes.reset();
        });

    const std::optional<QuorvaneRouteConstraint> stored = co_await getQuorvaneRouteConstraint();
    routeConstraint_ = stored.value_or(QuorvaneRouteConstraint{});
    const std::uint64_t writes = optionWrites_;
    const AutoRetryParams retry = co_await client.getPelAccessAutoRetryParams();
    takeOptions(retry.autoRetry, retry.killSwitch, writes);
    emit changed();
}

void PellatineAccessProvider::takeOptions(bool autoRetry, bool killSwitch,
                                          std::uint64_t writesBefore) {
    // A box ticked while the read was under way keeps what the user chose.
    if (optionWrites_ != writesBefore)
        return;
    autoRetry_ = autoRetry;
    killSwitch_ = killSwitch;
}

QCoro::Task<> PellatineAccessProvider::fetchDataRetrying() {
    const FetchLoop::Body body = [this] { return fetchData(); };
    co_await fetchLoop_.run(body);
}

UserRouteStatus PellatineAccessProvider::status() const {
    const std::optional<QuorvaneRoute> route = qv::get<GlobalProvider>().getPrivacyRoute();
    return route ? route->status : UserRouteStatus::ROUTE_INACTIVE;
}

QCoro::Task<> PellatineAccessProvider::connectOrDisconnect() {
    RPCClient& client = RPCClient::instance();
    if (status() == UserRouteStatus::ROUTE_INACTIVE) {
        waiting_.set();
        co_await RouteStart::storeApplicationMode(ApplicationMode::pellatineAccess);
        if (RouteStart::refuseDuplicatedNodes(routeConstraint_)) {
            waiting_.clear();
            emit changed();
            co_return;
        }
        emit changed();
        co_await client.setConnectionSettings(QuorvaneSDKConnSettings{autoRetry_, killSwitch_});
        co_await updateRouteConstraint();
        try {
            const RouteStartResponse started = co_await client.startPrivacyRoute(routeConstraint_);
            RouteStart::recordStartedRoute(started, QuorvaneMode::privacy);
            emit changed();
        } catch (const QuorvaneSDKException&) {
            showHolderError(std::current_exception());
            waiting_.clear();
        } catch (const QuorvaneAPIException&) {
            showHolderError(std::current_exception());
            waiting_.clear();
        }
    } else {
        co_await client.stopAllRoutes();
    }
    emit changed();
}

void PellatineAccessProvider::replaceRouteConstraint(QuorvaneRouteConstraint constraint) {
    routeConstraint_ = std::move(constraint);
    emit changed();
}

void PellatineAccessProvider::setNodeConstraint(NodeRole role, QuorvaneNodeConstraint node) {
    hopOf(routeConstraint_, role) = node;
    pendingSaves_.emplace_back(role, std::move(node));
    if (!saving_)
        qv::spawn(drainSaves(), QStringLiteral("saving a node choice"));
    emit changed();
}

QCoro::Task<> PellatineAccessProvider::drainSaves() {
    // Each save reads the stored constraint and writes the whole of it back: two at once would
    // let the later one write back the hop the earlier one was changing.
    std::shared_ptr<bool> alive = alive_;
    saving_ = true;
    while (*alive && !pendingSaves_.empty()) {
        // No structured binding: g++ 12 loses those across a suspension.
        const NodeRole role = pendingSaves_.front().first;
        QuorvaneNodeConstraint node = pendingSaves_.front().second;
        pendingSaves_.pop_front();
        try {
            co_await saveSelectedItem(role, std::move(node));
        } catch (...) {
            if (!*alive)
                co_return;
            saving_ = false;
            pendingSaves_.clear();
            throw;
        }
    }
    if (*alive)
        saving_ = false;
}

QCoro::Task<> PellatineAccessProvider::saveSelectedItem(NodeRole role,
                                                        QuorvaneNodeConstraint node) {
    const std::optional<QuorvaneRouteConstraint> stored = co_await getQuorvaneRouteConstraint();
    if (stored) {
        for (NodeRole r : kNodeRoles)
            hopOf(routeConstraint_, r) = hopOf(*stored, r);
        hopOf(routeConstraint_, role) = mergeNode(hopOf(*stored, role), node);
    }
    // An argument of the parameter's own type: g++ 12 mishandles one converted on the way into a
    // coroutine (the copy is destroyed twice).
    std::optional<QuorvaneRouteConstraint> toSave(routeConstraint_);
    co_await RPCClient::instance().setAccessRoute(SetPlatformConstraintCommand::add, toSave);
}

QuorvaneNodeConstraint PellatineAccessProvider::mergeNode(const QuorvaneNodeConstraint&,
                                                          const QuorvaneNodeConstraint& newNode) {
    return newNode;
}

QCoro::Task<> PellatineAccessProvider::setStartOnBoot(bool value) {
    routeConstraint_.startOnBoot = value;
    emit changed();
    std::optional<QuorvaneRouteConstraint> toSave(routeConstraint_);
    qv::spawn(RPCClient::instance().setAccessRoute(SetPlatformConstraintCommand::add, toSave),
              QStringLiteral("saving the access start-on-boot flag"));
    co_return;
}

QCoro::Task<> PellatineAccessProvider::setKillSwitch(bool value) {
    const bool inForce = killSwitch_;
    ++optionWrites_;
    killSwitch_ = value;
    try {
        QCoro::Task<> send = sendKillSwitch(accessRetrySetter(), value);
        co_await std::move(send);
    } catch (...) {
        // Refused or unanswered: the box must not show a setting that is not in force.
        killSwitch_ = inForce;
        emit changed();
        throw;
    }
    emit changed();
}

QCoro::Task<> PellatineAccessProvider::setAutoRetry(bool value) {
    const bool retryInForce = autoRetry_;
    bool killInForce = killSwitch_;
    ++optionWrites_;
    autoRetry_ = value;
    if (!value)
        killSwitch_ = false;
    try {
        // Off: the kill switch's own request first, as sendAutoRetry does; once it is answered
        // the kill switch is off at the service whatever happens to the second one.
        if (!value) {
            QCoro::Task<> killOff = sendKillSwitch(accessRetrySetter(), false);
            co_await std::move(killOff);
            killInForce = false;
        }
        const AutoRetryParams params{value, false};
        QCoro::Task<> retry = RPCClient::instance().setPelAccessAutoRetryParams(
            params, AutoRetrySettingType::autoRetryOnly);
        co_await std::move(retry);
    } catch (...) {
        autoRetry_ = retryInForce;
        killSwitch_ = killInForce;
        emit changed();
        throw;
    }
    emit changed();
}

void PellatineAccessProvider::toggleCustomNodes() {
    showCustomNodes_ = !showCustomNodes_;
    emit changed();
}

void PellatineAccessProvider::setCanToggleMap(bool value) {
    canToggleMap_ = value;
    emit changed();
}

bool PellatineAccessProvider::screenBigEnoughForMap() const {
    return qv::shell_ports::window().width() > 800;
}

void PellatineAccessProvider::toggleMap() {
    qv::shell_ports::window().resize(screenBigEnoughForMap() ? QSize(600, 720) : QSize(1200, 720));
}

std::optional<NodeRole> PellatineAccessProvider::getNodeRole(const QuorvaneNode& node) const {
    const QHash<QString, NodeRole> roles = rolesByAddress();
    if (const auto it = roles.constFind(node.address); it != roles.cend())
        return *it;
    return std::nullopt;
}

QHash<QString, NodeRole> PellatineAccessProvider::rolesByAddress() const {
    const std::optional<QuorvaneRoute> route = qv::get<GlobalProvider>().getPrivacyRoute();
    QHash<QString, NodeRole> roles;
    // An address already placed keeps its first role, in the chain's order.
    for (NodeRole role :
         {NodeRole::pu1, NodeRole::pu2, NodeRole::master, NodeRole::slave, NodeRole::vant}) {
        if (const std::optional<QString>& ip = hopOf(routeConstraint_, role).ip;
            ip && !roles.contains(*ip))
            roles.insert(*ip, role);
        if (route)
            if (const std::optional<QString>& hop = hopOf(*route, role);
                hop && !roles.contains(*hop))
                roles.insert(*hop, role);
    }
    return roles;
}

QuorvaneNode PellatineAccessProvider::getNodeByIP(const QString& address) const {
    if (const auto at = nodeAt_.constFind(address); at != nodeAt_.cend())
        return (*allNodes_)[*at - 1];
    QuorvaneNode placeholder = QuorvaneNode::emptyNode();
    placeholder.address = address;
    return placeholder;
}

std::vector<QuorvaneNode> PellatineAccessProvider::getNodePool(NodeRole role) const {
    const auto& list = nodePool_[index(role)];
    return list ? *list : std::vector<QuorvaneNode>();
}

QStringList PellatineAccessProvider::getCountryPool(NodeRole role) const {
    return countryPool_[index(role)];
}

QStringList PellatineAccessProvider::getContinentPool(NodeRole role) const {
    return continentPool_[index(role)];
}

std::optional<QString> PellatineAccessProvider::getConnectedNodeIP(NodeRole role) const {
    const GlobalProvider& global = qv::get<GlobalProvider>();
    const std::optional<QuorvaneRoute> route = global.getPrivacyRoute();
    if (!route || global.platformRouteRunning())
        return std::nullopt;
    return hopOf(*route, role);
}

QCoro::Task<std::optional<QuorvaneRouteConstraint>>
PellatineAccessProvider::getQuorvaneRouteConstraint() {
    // Through a local: g++ 12 frees the awaited value of "co_return co_await" too early.
    std::optional<QuorvaneRouteConstraint> stored = co_await RPCClient::instance().getAccessRoute();
    co_return stored;
}

QCoro::Task<std::optional<QuorvaneRouteConstraint>>
PellatineAccessProvider::updateRouteConstraint() {
    std::optional<QuorvaneRouteConstraint> stored = co_await getQuorvaneRouteConstraint();
    if (stored)
        routeConstraint_ = *stored;
    co_return stored;
}

void PellatineAccessProvider::onStatusChanged() {
    waiting_.clear();
    emit changed();
}

QCoro::Task<> PellatineAccessProvider::onRouteStatusChanged(std::optional<QuorvaneRoute>) {
    onStatusChanged();
    co_return;
}

void PellatineAccessProvider::reset() {
    showCustomNodes_ = false;
    routeConstraint_ = QuorvaneRouteConstraint{};
    // What was started or fetched over the old link has no answer to wait for any more.
    waiting_.clear();
    fetchLoop_.cancel();
    pendingSaves_.clear();
}

void PellatineAccessProvider::clearPellatineAccess() {
    reset();
    emit changed();
}

QCoro::Task<> PellatineAccessProvider::clearReadyState() {
    // Folded before the read: a reply that comes late (behind long node lists) must not fold
    // away the panel the user opened meanwhile.
    showCustomNodes_ = false;
    const std::uint64_t writes = optionWrites_;
    const AutoRetryParams retry = co_await RPCClient::instance().getPelAccessAutoRetryParams();
    takeOptions(retry.autoRetry, retry.killSwitch, writes);
    emit changed();
}
