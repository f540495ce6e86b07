#pragma once
// The Pellatine Access feature: one privacy route whose five hops are each chosen by the user or
// left automatic. Also the node catalogue of every node-choice panel.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "app/providers/support/feature_holder.h"
#include "app/providers/support/fetch_loop.h"
#include "app/providers/support/waiting_mark.h"
#include "models/node.h"
#include "models/node_role.h"
#include "models/route.h"
#include "runtime/work_queue.h"

class PellatineAccessProvider : public QObject, public FeatureHolder {
    Q_OBJECT
public:
    PellatineAccessProvider();
    ~PellatineAccessProvider() override;

    bool isWaiting() const { return waiting_.isSet(); }
    bool autoRetry() const { return autoRetry_; }
    bool killSwitch() const { return killSwitch_; }
    bool showCustomNodes() const { return showCustomNodes_; }
    bool canToggleMap() const { return canToggleMap_; }
    const QuorvaneRouteConstraint& routeConstraint() const { return routeConstraint_; }
    // Notifies.
    void replaceRouteConstraint(QuorvaneRouteConstraint constraint);
    // Every hop back to automatic without notifying: the platform holders reset their forms,
    // which share this choice, and this page learns of it at its next fetch.
    void resetConstraintQuietly() { routeConstraint_ = QuorvaneRouteConstraint{}; }
    const std::vector<QuorvaneNode>& allNodes() const { return *allNodes_; }
    // The same list, for a job off the main loop: a fetch replaces it and never changes it.
    std::shared_ptr<const std::vector<QuorvaneNode>> sharedNodes() const { return allNodes_; }

    // Node lists, pools, the stored constraint and the retry settings. Catches nothing.
    QCoro::Task<> fetchData();
    // fetchData in the fetch loop (a platform error is retried every 5 seconds).
    QCoro::Task<> fetchDataRetrying();
    // Starts the access route when none runs; otherwise stops every route of the service.
    QCoro::Task<> connectOrDisconnect();
    UserRouteStatus status() const;

    // Shows the choice at once and saves it in the background; saves run one after the other.
    void setNodeConstraint(NodeRole role, QuorvaneNodeConstraint node);
    // Reads the stored constraint, takes its hops with the choice in the role's hop, and saves.
    QCoro::Task<> saveSelectedItem(NodeRole role, QuorvaneNodeConstraint node);
    static QuorvaneNodeConstraint mergeNode(const QuorvaneNodeConstraint& oldNode,
                                            const QuorvaneNodeConstraint& newNode);
    QCoro::Task<> setStartOnBoot(bool value);
    QCoro::Task<> setKillSwitch(bool value);
    QCoro::Task<> setAutoRetry(bool value);
    void toggleCustomNodes();
    void setCanToggleMap(bool value);
    // Through the window port (app/utils/shell_ports.h).
    bool screenBigEnoughForMap() const;
    void toggleMap();

    std::optional<NodeRole> getNodeRole(const QuorvaneNode& node) const;
    // The role of each of the chain's few nodes, by address, for every node at once.
    QHash<QString, NodeRole> rolesByAddress() const;
    QuorvaneNode getNodeByIP(const QString& address) const;
    std::vector<QuorvaneNode> getNodePool(NodeRole role) const;
    QStringList getCountryPool(NodeRole role) const;
    QStringList getContinentPool(NodeRole role) const;
    std::optional<QString> getConnectedNodeIP(NodeRole role) const;
    QCoro::Task<std::optional<QuorvaneRouteConstraint>> getQuorvaneRouteConstraint();
    // The stored constraint becomes routeConstraint when there is one; does not notify.
    QCoro::Task<std::optional<QuorvaneRouteConstraint>> updateRouteConstraint();

    // The first status of the started route: the waiting mark ends.
    void onStatusChanged();
    // Forms and waits back to their start; notifies nobody.
    void reset();
    // reset, then notifies (sign-out).
    void clearPellatineAccess();
    QCoro::Task<> clearReadyState();

    // FeatureHolder
    bool isWaitingForRoute() const override { return isWaiting(); }
    QCoro::Task<> onRouteStatusChanged(std::optional<QuorvaneRoute> route) override;
    void resetForReboot() override { reset(); }
    void cancelFetchLoops() override { fetchLoop_.cancel(); }
    QCoro::Task<> refreshOnce() override { return fetchData(); }

signals:
    void changed();

private:
    static std::size_t index(NodeRole role) { return static_cast<std::size_t>(role); }
    // Lists this long together are taken apart off the main loop.
    static constexpr std::size_t kLongLists = 5000;
    // What a fetch makes of the three lists, added one at a time in the order pu, master,
    // vantrel.
    struct NodeCatalogue {
        std::vector<QuorvaneNode> all;
        QHash<QString, std::size_t> at;
        std::array<QStringList, 5> countries;
        std::array<QStringList, 5> continents;
        bool made = false;

        void add(const std::vector<QuorvaneNode>& list, QuorvaneNodeCompat kind);
    };
    // listed counts the nodes of the lists so far.
    void addToCatalogue(const std::shared_ptr<NodeCatalogue>& made,
                        std::shared_ptr<const std::vector<QuorvaneNode>> list,
                        QuorvaneNodeCompat kind, std::size_t& listed);
    QCoro::Task<> drainSaves();

    WaitingMark waiting_;
    bool autoRetry_ = false;
    bool killSwitch_ = false;
    // Counts the option writes: a read of the options that a write overtook is stale.
    std::uint64_t optionWrites_ = 0;
    void takeOptions(bool autoRetry, bool killSwitch, std::uint64_t writesBefore);
    bool showCustomNodes_ = false;
    QuorvaneRouteConstraint routeConstraint_;
    // Each node once, first come first: the lists hold thousands, and tables look nodes up by
    // address at every refresh.
    std::shared_ptr<const std::vector<QuorvaneNode>> allNodes_ =
        std::make_shared<const std::vector<QuorvaneNode>>();
    // Where each address is in allNodes_, plus one.
    QHash<QString, std::size_t> nodeAt_;
    std::array<std::shared_ptr<const std::vector<QuorvaneNode>>, 5> nodePool_;
    std::array<QStringList, 5> countryPool_;
    std::array<QStringList, 5> continentPool_;
    bool canToggleMap_ = true;

    FetchLoop fetchLoop_;
    qv::WorkQueue catalogueWork_;
    // Node choices waiting for their save, oldest first.
    std::deque<std::pair<NodeRole, QuorvaneNodeConstraint>> pendingSaves_;
    bool saving_ = false;
    // Ends the save chain when the holder goes.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
