#include "app/components/map/map_marker.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMetaObject>

#include "app/components/map/map_shadow.h"
#include "app/components/map/map_style.h"
#include "app/components/map/transformation_controller.h"
#include "runtime/async.h"

size_t qHash(const MapNode& node, size_t seed) noexcept {
    return qHashMulti(seed, node.lat, node.lon);
}

MapPointGroup MapPointGroup::of(std::vector<MapPoint> points) {
    MapPointGroup group;
    std::vector<double> xs, ys;
    QStringList labels;
    for (const MapPoint& p : points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        if (!p.label.isEmpty())
            labels.push_back(p.label);
    }
    group.x = averageValue(xs);
    group.y = averageValue(ys);
    group.label = labels.join(QStringLiteral(", "));
    group.count = QString::number(points.size());
    group.points = std::move(points);
    return group;
}

namespace {

// A k-d tree over the placed points that forgets the points once taken. A walk step visits only
// the boxes its circle's edge crosses, takes a box inside the circle whole and skips a box with
// nothing left, so a crowded place costs what it holds instead of a rescan per member.
// Box tests use the member test's own arithmetic: rounding is monotonic, so a box whose far
// corner is within the radius holds only points within it, and one whose near side is beyond it
// none.
class PointTree {
public:
    explicit PointTree(const std::vector<MapPoint>& points) {
        entries_.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::isfinite(points[i].x) && std::isfinite(points[i].y))
                entries_.push_back({static_cast<int>(i), points[i].x, points[i].y});
        if (!entries_.empty()) {
            nodes_.reserve(2 * entries_.size() / kLeaf + 2);
            build(0, entries_.size());
        }
    }

    // Marks the points not yet taken within radius of (x, y) as taken and adds them to found.
    void take(double x, double y, double radius, std::vector<char>& taken,
              std::vector<int>& found) {
        if (!nodes_.empty())
            visit(0, Query{x, y, radius, taken, found});
    }

private:
    static constexpr std::size_t kLeaf = 8;
    struct Entry {
        int index;
        double x;
        double y;
    };
    struct Node {
        double minX, minY, maxX, maxY;
        std::size_t begin, end;
        std::size_t left = 0, right = 0; // both 0: a leaf (the root is nobody's child)
        std::size_t alive;               // may count a point taken elsewhere until visited
    };
    struct Query {
        double x, y, radius;
        std::vector<char>& taken;
        std::vector<int>& found;
        // Squares of distances clearly within and clearly beyond the radius: the square root
        // is taken only between them. No square is within a radius below 0 or not a number.
        double inner = radius >= 0 ? radius * radius * (1 - 1e-9) : -1;
        double outer = radius >= 0 ? radius * radius * (1 + 1e-9) : -1;
    };

    // sqrt(dx² + dy²) <= radius, to the bit as the member test computes it.
    static bool within(double dx, double dy, const Query& q) {
        const double square = dx * dx + dy * dy;
        if (square < q.inner)
            return true;
        if (square > q.outer)
            return false;
        return std::sqrt(square) <= q.radius;
    }

    std::size_t build(std::size_t begin, std::size_t end) {
        Node node{entries_[begin].x,
                  entries_[begin].y,
                  entries_[begin].x,
                  entries_[begin].y,
                  begin,
                  end,
                  0,
                  0,
                  end - begin};
        for (std::size_t i = begin; i < end; ++i) {
            node.minX = std::min(node.minX, entries_[i].x);
            node.maxX = std::max(node.maxX, entries_[i].x);
            node.minY = std::min(node.minY, entries_[i].y);
            node.maxY = std::max(node.maxY, entries_[i].y);
        }
        const std::size_t at = nodes_.size();
        nodes_.push_back(node);
        if (end - begin <= kLeaf)
            return at;
        const std::size_t middle = begin + (end - begin) / 2;
        const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto nth = entries_.begin() + static_cast<std::ptrdiff_t>(middle);
        const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(end);
        if (node.maxX - node.minX >= node.maxY - node.minY)
            std::nth_element(first, nth, last,
                             [](const Entry& a, const Entry& b) { return a.x < b.x; });
        else
            std::nth_element(first, nth, last,
                             [](const Entry& a, const Entry& b) { return a.y < b.y; });
        const std::size_t left = build(begin, middle);
        const std::size_t right = build(middle, end);
        nodes_[at].left = left;
        nodes_[at].right = right;
        return at;
    }

    // The points left in the box after the query.
    std::size_t visit(std::size_t at, const Query& q) {
        Node& node = nodes_[at];
        if (node.alive == 0)
            return 0;
        const double lowX = node.minX - q.x;
        const double highX = node.maxX - q.x;
        const double lowY = node.minY - q.y;
        const double highY = node.maxY - q.y;
        const double nearX = lowX > 0 ? lowX : (highX < 0 ? -highX : 0);
        const double nearY = lowY > 0 ? lowY : (highY < 0 ? -highY : 0);
        if (!within(nearX, nearY, q))
            return node.alive;
        const bool inside = within(std::max(-lowX, highX), std::max(-lowY, highY), q);
        const bool leaf = node.left == 0 && node.right == 0;
        if (inside || leaf) {
            std::size_t alive = 0;
            for (std::size_t i = node.begin; i < node.end; ++i) {
                const Entry& e = entries_[i];
                char& taken = q.taken[static_cast<std::size_t>(e.index)];
                if (taken)
                    continue;
                if (inside || within(e.x - q.x, e.y - q.y, q)) {
                    taken = 1;
                    q.found.push_back(e.index);
                } else {
                    ++alive;
                }
            }
            node.alive = alive;
            return alive;
        }
        const std::size_t left = node.left;
        const std::size_t right = node.right;
        const std::size_t alive = visit(left, q) + visit(right, q);
        nodes_[at].alive = alive;
        return alive;
    }

    std::vector<Entry> entries_;
    std::vector<Node> nodes_;
};

} // namespace

GatheredMarkers MapMarkers::gather(std::vector<MapPoint> points, double radius) {
    GatheredMarkers out;
    const std::size_t n = points.size();
    std::vector<char> taken(n, 0);
    PointTree tree(points);
    std::vector<int> found;
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i])
            continue;
        taken[i] = 1;
        std::vector<int> list{static_cast<int>(i)};
        const bool placed = std::isfinite(points[i].x) && std::isfinite(points[i].y);
        for (std::size_t walk = 0; placed && walk < list.size(); ++walk) {
            const MapPoint& q = points[static_cast<std::size_t>(list[walk])];
            found.clear();
            tree.take(q.x, q.y, radius, taken, found);
            // The same order as a scan of the whole input.
            std::sort(found.begin(), found.end());
            list.insert(list.end(), found.begin(), found.end());
        }
        // Each point lands in exactly one list, so it can be moved out.
        if (list.size() == 1) {
            out.points.push_back(std::move(points[i]));
        } else {
            std::vector<MapPoint> members;
            members.reserve(list.size());
            for (int r : list)
                members.push_back(std::move(points[static_cast<std::size_t>(r)]));
            out.groups.push_back(MapPointGroup::of(std::move(members)));
        }
    }
    return out;
}

namespace {

QFont pixelFont(double pixels, QFont::Weight weight, const QPaintDevice* device) {
    QFont font(QString::fromLatin1(qv::theme::kFontFamily));
    // Point sizes take fractions; the map's sizes are logical pixels.
    const double dpi = device ? device->logicalDpiY() : 96.0;
    font.setPointSizeF(pixels * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

} // namespace

void Circle::paint(QPainter& painter, const QPointF& centre) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
    if (text.isEmpty())
        return;
    painter.setFont(pixelFont(fontSize, QFont::Normal, painter.device()));
    painter.setPen(MapStyle::markerText);
    const QRectF square(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter.drawText(square, Qt::AlignCenter, text);
}

namespace {

QFont bubbleFont(const QPaintDevice* device) {
    return pixelFont(MapStyle::bubbleTextSize, QFont::Medium, device);
}

QRectF bubbleBox(const Label& label, const QRectF& marker, const QPaintDevice* device,
                 const QFont& font) {
    const QFontMetricsF metrics(font, device);
    const double width = metrics.horizontalAdvance(label.text) + 2 * MapStyle::bubblePadding;
    const double height = metrics.height();
    return {marker.left() + label.left, marker.bottom() - label.bottom - height, width, height};
}

} // namespace

QRectF Label::bubble(const QRectF& marker, const QPaintDevice* device) const {
    return bubbleBox(*this, marker, device, bubbleFont(device));
}

void Label::paint(QPainter& painter, const QRectF& marker) const {
    if (text.isEmpty())
        return;
    const QFont font = bubbleFont(painter.device());
    const QRectF box = bubbleBox(*this, marker, painter.device(), font);
    const double height = box.height();
    paintBoxShadow(painter, box, MapStyle::bubbleRadius, MapStyle::bubbleShadow, QPointF(0, 3), 4,
                   1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MapStyle::bubble);
    const double r = std::min(MapStyle::bubbleRadius, height / 2);
    painter.drawRoundedRect(box, r, r);
    painter.setFont(font);
    painter.setPen(MapStyle::bubbleText);
    painter.drawText(box.adjusted(MapStyle::bubblePadding, 0, -MapStyle::bubblePadding, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

QPointF MapPointDisplay::centre() const {
    return std::visit([](const auto& v) { return QPointF(v.x, v.y); }, item);
}

QRectF MapPointDisplay::box() const {
    const double r = isGroup() ? MapStyle::groupRadius : MapStyle::pointRadius;
    const QPointF c = centre();
    return {c.x() - r, c.y() - r, 2 * r, 2 * r};
}

void MapPointDisplay::paint(QPainter& painter) const {
    const QRectF marker = box();
    const QPointF c = centre();
    if (const auto* group = std::get_if<MapPointGroup>(&item)) {
        Label{40, 30, group->label}.paint(painter, marker);
        QColor halo = MapStyle::marker;
        halo.setAlphaF(0.5);
        Circle{MapStyle::groupRadius, 0, {}, halo}.paint(painter, c);
        Circle{MapStyle::groupInnerRadius, MapStyle::groupCountSize, group->count, MapStyle::marker}
            .paint(painter, c);
    } else {
        const auto& point = std::get<MapPoint>(item);
        Circle{MapStyle::pointRadius, 0, {}, MapStyle::marker}.paint(painter, c);
        Label{12, 10, point.label}.paint(painter, marker);
    }
}

QVMapMarker::QVMapMarker(MapAttributes attributes, TransformationController* controller,
                         double width, double height, QObject* parent)
    : QObject(parent), attributes_(attributes), controller_(controller), width_(width),
      height_(height) {
    if (controller_)
        connect(controller_, &TransformationController::changed, this,
                [this] { qv::guard(QStringLiteral("map markers"), [this] { triggerRebuild(); }); });
}

std::vector<QVMapMarker::Placed> QVMapMarker::place(const MapAttributes& attributes,
                                                    const QList<MapNode>& nodes, double width,
                                                    double height) {
    std::vector<Placed> placed;
    placed.reserve(static_cast<std::size_t>(nodes.size()));
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const MapNode& node = nodes[i];
        // The poles project to infinity and beyond them nothing is defined: such nodes are left
        // off the map rather than drawn at a meaningless place.
        if (!std::isfinite(node.lat) || !std::isfinite(node.lon) || std::fabs(node.lat) >= 90)
            continue;
        placed.push_back(
            {i, attributes.latLongToPixels(LatLong{node.lat, node.lon}, width, height)});
    }
    return placed;
}

void QVMapMarker::setNodes(const QList<MapNode>& nodes) {
    // Always rebuilt: MapNode equality ignores labels and ids.
    QList<MapNode> old = std::exchange(nodes_, nodes);
    if (old.size() >= qsizetype(kLargeLayer))
        work_.post([old = std::move(old)] {});
    ++nodeChanges_;
    if (std::size_t(nodes_.size()) >= kLargeLayer)
        placed_.reset();
    else
        placed_ = std::make_shared<const std::vector<Placed>>(
            place(attributes_, nodes_, width_, height_));
    triggerRebuild();
}

QPointF QVMapMarker::mapPosition(const LatLong& position) const {
    const QPointF p = attributes_.latLongToPixels(position, width_, height_);
    return controller_ ? controller_->value().map(p) : p;
}

std::vector<MapPoint> QVMapMarker::pointsAt(const std::vector<Placed>& placed,
                                            const QList<MapNode>& nodes,
                                            const QTransform& transform) {
    std::vector<MapPoint> points;
    points.reserve(placed.size());
    for (const Placed& p : placed) {
        const MapNode& node = nodes[p.node];
        const QPointF at = transform.map(p.at);
        points.push_back(MapPoint{node, at.x(), at.y(), node.label});
    }
    return points;
}

void QVMapMarker::triggerRebuild() {
    ++changes_;
    if (large()) {
        // One at a time: changes that come meanwhile are taken by the next one.
        if (!gathering_)
            startGathering();
        return;
    }
    show(displaysOf(MapMarkers::gather(
        pointsAt(*placed_, nodes_, controller_ ? controller_->value() : QTransform()))));
}

void QVMapMarker::startGathering() {
    gathering_ = true;
    const std::uint64_t change = changes_;
    const std::uint64_t nodeChange = nodeChanges_;
    struct Job {
        std::shared_ptr<const std::vector<Placed>> placed;
        std::vector<MapPointDisplay> displays;
    };
    // Copies (the node list is shared, not copied): the job reads nothing of the layer's own.
    auto job = std::make_shared<Job>(Job{placed_, {}});
    const QTransform transform = controller_ ? controller_->value() : QTransform();
    const QList<MapNode> nodes = nodes_;
    work_.post([this, job, transform, nodes, change, nodeChange, attributes = attributes_,
                width = width_, height = height_] {
        if (!job->placed)
            job->placed = std::make_shared<const std::vector<Placed>>(
                place(attributes, nodes, width, height));
        // The displays' actions only run on the main loop; making them here is per-node work
        // taken off it.
        job->displays = displaysOf(MapMarkers::gather(pointsAt(*job->placed, nodes, transform)));
        // The layer outlives the job (its queue waits for it), and a call queued to a layer
        // that is gone is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, job, change, nodeChange] {
                qv::guard(QStringLiteral("map markers"), [&] {
                    gathering_ = false;
                    if (nodeChange == nodeChanges_ && !placed_)
                        placed_ = job->placed;
                    if (change == changes_)
                        show(std::move(job->displays));
                    else if (large())
                        startGathering();
                });
            },
            Qt::QueuedConnection);
    });
}

std::vector<MapPointDisplay> QVMapMarker::displaysOf(GatheredMarkers gathered) {
    std::vector<MapPointDisplay> displays;
    displays.reserve(gathered.groups.size() + gathered.points.size());
    for (MapPointGroup& group : gathered.groups) {
        QStringList ids;
        for (const MapPoint& p : group.points)
            ids.push_back(p.node.id);
        displays.push_back({std::move(group), [this, ids] {
                                if (onGroupTap_)
                                    onGroupTap_(ids);
                            }});
    }
    for (MapPoint& point : gathered.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        const QString id = point.node.id;
        displays.push_back({std::move(point), [this, id] {
                                if (onTap_)
                                    onTap_(id);
                            }});
    }
    return displays;
}

void QVMapMarker::show(std::vector<MapPointDisplay> displays) {
    std::swap(displays_, displays);
    // A large layer's old displays go where freeing them holds nothing up.
    if (displays.size() >= kLargeLayer)
        work_.post([old = std::make_shared<std::vector<MapPointDisplay>>(std::move(displays))] {});
    emit rebuilt();
}

void QVMapMarker::paint(QPainter& painter, const QRectF& viewport) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Room for the label bubbles that reach out of the marker.
    const QRectF near = viewport.adjusted(-400, -100, 100, 100);
    for (const MapPointDisplay& display : displays_)
        if (near.intersects(display.box()))
            display.paint(painter);
    painter.restore();
}

bool QVMapMarker::tapUp(const QPointF& point) const {
    for (auto it = displays_.rbegin(); it != displays_.rend(); ++it) {
        if (it->box().contains(point)) {
            // The action may replace the nodes (and so the displays): run a copy.
            const std::function<void()> action = it->onTap;
            if (action)
                action();
            return true;
        }
    }
    return false;
}
