#pragma once
// The marker layer over the map: every node placed by latitude and longitude, projected through
// the view's transformation, with markers closer than 17 pixels on screen gathered into one
// numbered group marker. Recomputed at every change of the transformation or of the nodes.

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include <QList>
#include <QObject>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTransform>

#include "app/components/map/map_helper.h"
#include "runtime/work_queue.h"

class TransformationController;

// One node to show. Equal when at the same place (label and id are not compared).
struct MapNode {
    double lat = 0;
    double lon = 0;
    QString label;
    QString flag;
    QString id;

    bool operator==(const MapNode& other) const { return lat == other.lat && lon == other.lon; }
};
size_t qHash(const MapNode& node, size_t seed = 0) noexcept;

// One marker on screen.
struct MapPoint {
    MapNode node;
    double x = 0;
    double y = 0;
    QString label;
};

// Several markers shown as one.
struct MapPointGroup {
    std::vector<MapPoint> points; // in the order they were gathered
    double x = 0;
    double y = 0;
    QString label; // the non-empty labels, joined with ", "
    QString count;

    static MapPointGroup of(std::vector<MapPoint> points);
};

struct GatheredMarkers {
    std::vector<MapPointGroup> groups;
    std::vector<MapPoint> points;
};

struct MapMarkers {
    static constexpr double gatherRadius = 17;
    // Chains of points at most radius apart become groups, in input order; the rest stay single.
    // A point at a position that is not finite is never gathered.
    static GatheredMarkers gather(std::vector<MapPoint> points, double radius = gatherRadius);
};

// A circle of 2·radius across, with an optional text centred on it.
struct Circle {
    double radius = 0;
    double fontSize = 0;
    QString text;
    QColor color;

    void paint(QPainter& painter, const QPointF& centre) const;
};

// A bubble placed left from the marker's left edge and bottom above its bottom edge.
struct Label {
    double left = 0;
    double bottom = 0;
    QString text;

    void paint(QPainter& painter, const QRectF& marker) const;
    QRectF bubble(const QRectF& marker, const QPaintDevice* device) const;
};

// One marker as drawn: a single point or a group, and what a tap on it does.
struct MapPointDisplay {
    std::variant<MapPoint, MapPointGroup> item;
    std::function<void()> onTap;

    bool isGroup() const { return std::holds_alternative<MapPointGroup>(item); }
    QPointF centre() const;
    // The tappable square the circle sits in.
    QRectF box() const;
    void paint(QPainter& painter) const;
};

class QVMapMarker : public QObject {
    Q_OBJECT
public:
    using TapAction = std::function<void(const QString& id)>;
    using GroupTapAction = std::function<void(const QStringList& ids)>;

    // width and height: the box the nodes are projected into (the outline's natural size).
    QVMapMarker(MapAttributes attributes, TransformationController* controller, double width,
                double height, QObject* parent = nullptr);

    void setNodes(const QList<MapNode>& nodes);
    const QList<MapNode>& nodes() const { return nodes_; }
    void setOnTap(TapAction onTap) { onTap_ = std::move(onTap); }
    void setOnGroupTap(GroupTapAction onGroupTap) { onGroupTap_ = std::move(onGroupTap); }

    QPointF mapPosition(const LatLong& position) const;
    // Groups first, then single points, in drawing order.
    const std::vector<MapPointDisplay>& displays() const { return displays_; }

    // A layer of kLargeLayer placed nodes or more is gathered on a work queue: the displays
    // stay as they were until the newest gathering is done (rebuilt() says so), and one
    // overtaken by a later change is dropped.
    static constexpr std::size_t kLargeLayer = 20000;
    void triggerRebuild();
    void paint(QPainter& painter, const QRectF& viewport) const;
    // Runs the action of the topmost marker under the point; false when there is none.
    bool tapUp(const QPointF& point) const;

signals:
    void rebuilt();

private:
    MapAttributes attributes_;
    TransformationController* controller_;
    double width_;
    double height_;
    QList<MapNode> nodes_;
    // The nodes that can be placed, with their positions in the box: a change of the
    // transformation only maps these, it does not project again.
    struct Placed {
        qsizetype node;
        QPointF at;
    };
    // Null while a large layer's new nodes are being placed on the work queue.
    std::shared_ptr<const std::vector<Placed>> placed_ =
        std::make_shared<const std::vector<Placed>>();
    static std::vector<Placed> place(const MapAttributes& attributes, const QList<MapNode>& nodes,
                                     double width, double height);
    bool large() const { return !placed_ || placed_->size() >= kLargeLayer; }
    TapAction onTap_;
    GroupTapAction onGroupTap_;
    std::vector<MapPointDisplay> displays_;
    // The markers of the placed nodes seen through the transformation, gathered; on several
    // cores for a large layer.
    std::vector<MapPointDisplay> displaysAt(const std::vector<Placed>& placed,
                                            const QList<MapNode>& nodes,
                                            const QTransform& transform) const;
    void show(std::vector<MapPointDisplay> displays);
    void startGathering();
    // Counts the changes: a gathering of an older one is stale.
    std::uint64_t changes_ = 0;
    std::uint64_t nodeChanges_ = 0;
    bool gathering_ = false;
    // Last, so that it goes first: its end waits for a gathering under way.
    qv::WorkQueue work_;
};
