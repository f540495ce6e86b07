#include "app/screens/pellatine_access/pellatine_access_map.h"

#include <QVBoxLayout>

#include "app/components/map/qv_map.h"
#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/utils/node_choice_texts.h"
#include "runtime/logger.h"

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

} // namespace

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
    auto* watcher = new qv::RefreshOnChange(this, [this] { refresh(); });
    watcher->watch(access_);
    // The running chain's roles change with the route table.
    watcher->watch(global);
    refresh();
}

QList<MapNode> PellatineAccessMap::markersOf(const PellatineAccessProvider& access) {
    const QHash<QString, NodeRole> roles = access.rolesByAddress();
    const QString unlabelled = mapRoleLabel(std::nullopt);
    QList<MapNode> markers;
    markers.reserve(qsizetype(access.allNodes().size()));
    for (const QuorvaneNode& node : access.allNodes()) {
        MapNode marker;
        marker.lat = node.lat;
        marker.lon = node.lng;
        const auto role = roles.constFind(node.address);
        marker.label = role == roles.cend() ? unlabelled : mapRoleLabel(*role);
        marker.id = node.id;
        markers.append(std::move(marker));
    }
    return markers;
}

void PellatineAccessMap::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void PellatineAccessMap::refresh() {
    // A hidden map (a narrow window) costs nothing: it takes the nodes when it is shown.
    if (!isVisible())
        return;
    QList<MapNode> markers = markersOf(access_);
    // Rebuilding the markers costs a regathering: only when something changed.
    if (!sameMarkers(markers, map_->nodes()))
        map_->setNodes(markers);
}
