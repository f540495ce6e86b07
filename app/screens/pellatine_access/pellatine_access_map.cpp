#include "app/screens/pellatine_access/pellatine_access_map.h"

#include <QMetaObject>
#include <QVBoxLayout>

#include "app/components/map/qv_map.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/node_choice_texts.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/run_ranges.h"

namespace {

// MapNode's own equality compares places only; a redraw must also see new labels.
bool sameMarkers(const QList<MapNode>& a, const QList<MapNode>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].lat != b[i].lat || a[i].lon != b[i].lon || a[i].label != b[i].label ||
            a[i].id != b[i].id)
            return false;
    return true;
}

QList<MapNode> markersFor(const std::vector<QuorvaneNode>& nodes,
                          const PellatineAccessMap::Labels& labels) {
    QList<MapNode> markers(qsizetype(nodes.size()));
    MapNode* out = markers.data();
    qv::runRanges(qv::rangesFor(nodes.size()), nodes.size(),
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end; ++i) {
                          const QuorvaneNode& node = nodes[i];
                          MapNode& marker = out[i];
                          marker.lat = node.lat;
                          marker.lon = node.lng;
                          const auto label = labels.byAddress.constFind(node.address);
                          marker.label =
                              label == labels.byAddress.cend() ? labels.unlabelled : *label;
                          marker.id = node.id;
                      }
                  });
    return markers;
}

} // namespace

PellatineAccessMap::Labels PellatineAccessMap::labelsOf(const PellatineAccessProvider& access) {
    Labels labels;
    labels.unlabelled = mapRoleLabel(std::nullopt);
    const QHash<QString, NodeRole> roles = access.rolesByAddress();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        labels.byAddress.insert(it.key(), mapRoleLabel(it.value()));
    return labels;
}

PellatineAccessMap::PellatineAccessMap(PellatineAccessProvider& access, GlobalProvider& global,
                                       QWidget* parent)
    : QWidget(parent), access_(access), map_(new QVMap(this)) {
    setObjectName(QStringLiteral("pelAccessMap"));
    map_->setObjectName(QStringLiteral("accessMap"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(map_);
    map_->setOnTap([](const QString& id) { logger().debug(QStringLiteral("tap on node ") + id); });
    map_->setOnGroupTap([](const QStringList& ids) {
        logger().debug(QStringLiteral("tap on nodes ") + ids.join(QStringLiteral(", ")));
    });
    // A large layer's markers are shown when its gathering for the newest nodes ends.
    connect(&map_->markers(), &QVMapMarker::rebuilt, this, [this] {
        if (gathering_ != 0)
            markersShown(std::exchange(gathering_, 0));
    });
    auto* watcher = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher->watch(access_);
    // The running chain's roles change with the route table.
    watcher->watch(global);
    refresh();
}

QList<MapNode> PellatineAccessMap::markersOf(const PellatineAccessProvider& access) {
    return markersFor(access.allNodes(), labelsOf(access));
}

void PellatineAccessMap::afterMarkers(std::function<void()> action) {
    refresh();
    if (shown_ == requests_)
        action();
    else
        afterMarkers_.push_back(std::move(action));
}

void PellatineAccessMap::markersShown(std::uint64_t request) {
    shown_ = std::max(shown_, request);
    if (shown_ != requests_)
        return;
    for (const std::function<void()>& action : std::exchange(afterMarkers_, {}))
        action();
}

void PellatineAccessMap::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void PellatineAccessMap::refresh() {
    // A hidden map (a narrow window) costs nothing: it takes the nodes when it is shown.
    if (!isVisible())
        return;
    std::shared_ptr<const std::vector<QuorvaneNode>> nodes = access_.sharedNodes();
    Labels labels = labelsOf(access_);
    // Most changes of the holders (a waiting mark, a route's status) leave the markers alone.
    if (nodes == madeOf_ && labels == madeWith_)
        return;
    madeOf_ = nodes;
    madeWith_ = labels;
    const std::uint64_t request = ++requests_;
    if (nodes->size() < QVMapMarker::kLargeLayer) {
        QList<MapNode> markers = markersFor(*nodes, labels);
        // Rebuilding the markers costs a regathering: only when something changed.
        if (!sameMarkers(markers, map_->nodes()))
            map_->setNodes(markers);
        markersShown(request);
        return;
    }
    // A periodic fetch mostly brings the same nodes again: the markers are made and compared
    // with the shown ones off the main loop, and the map changes only when they differ.
    struct Job {
        QList<MapNode> markers;
        bool same = false;
    };
    auto job = std::make_shared<Job>();
    work_.post([this, job, nodes, labels = std::move(labels), shown = map_->nodes(), request] {
        job->markers = markersFor(*nodes, labels);
        job->same = sameMarkers(job->markers, shown);
        if (job->same)
            job->markers.clear();
        // The panel outlives the job (its queue waits for it), and a call queued to a panel that
        // is gone is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, job, request] {
                qv::guard(QStringLiteral("access map markers"), [&] {
                    if (request != requests_)
                        return;
                    if (job->same) {
                        markersShown(request);
                        return;
                    }
                    gathering_ = request;
                    map_->setNodes(job->markers);
                });
            },
            Qt::QueuedConnection);
    });
}
