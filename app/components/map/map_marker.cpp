#include "app/components/map/map_marker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>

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

// Grid cells a little wider than the radius: two points within the radius always lie in the same
// or neighbouring cells, so each walk step looks at nine cells instead of every point.
struct Grid {
    // Positions are kept beside the indices, so that a scan of a cell reads contiguous memory.
    struct Entry {
        int index;
        double x;
        double y;
    };
    double cell;
    std::unordered_map<std::uint64_t, std::vector<Entry>> cells;

    static std::int64_t index(double v, double cell) {
        const double c = std::clamp(std::floor(v / cell), -1e9, 1e9);
        return static_cast<std::int64_t>(c);
    }
    static std::uint64_t key(std::int64_t cx, std::int64_t cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^
               (static_cast<std::uint64_t>(cy) & 0xffffffffu);
    }
};

} // namespace

GatheredMarkers MapMarkers::gather(std::vector<MapPoint> points, double radius) {
    GatheredMarkers out;
    const std::size_t n = points.size();
    std::vector<char> taken(n, 0);
    Grid grid{radius * 1.0001 + 1e-9, {}};
    for (std::size_t i = 0; i < n; ++i) {
        const MapPoint& p = points[i];
        if (std::isfinite(p.x) && std::isfinite(p.y))
            grid.cells[Grid::key(Grid::index(p.x, grid.cell), Grid::index(p.y, grid.cell))]
                .push_back({static_cast<int>(i), p.x, p.y});
    }
    std::vector<int> found;
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i])
            continue;
        taken[i] = 1;
        std::vector<int> list{static_cast<int>(i)};
        const bool placed = std::isfinite(points[i].x) && std::isfinite(points[i].y);
        for (std::size_t walk = 0; placed && walk < list.size(); ++walk) {
            const MapPoint& q = points[static_cast<std::size_t>(list[walk])];
            const double qx = q.x;
            const double qy = q.y;
            const std::int64_t cx = Grid::index(qx, grid.cell);
            const std::int64_t cy = Grid::index(qy, grid.cell);
            found.clear();
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    auto it = grid.cells.find(Grid::key(cx + dx, cy + dy));
                    if (it == grid.cells.end())
                        continue;
                    std::vector<Grid::Entry>& members = it->second;
                    // Taken points never come back: drop them so that dense cells stay cheap.
                    std::erase_if(members, [&](const Grid::Entry& e) {
                        return taken[static_cast<std::size_t>(e.index)] != 0;
                    });
                    for (const Grid::Entry& c : members) {
                        const double distance =
                            std::sqrt((c.x - qx) * (c.x - qx) + (c.y - qy) * (c.y - qy));
                        if (distance <= radius)
                            found.push_back(c.index);
                    }
                }
            }
            // The same order as a scan of the whole input.
            std::sort(found.begin(), found.end());
            for (int r : found) {
                taken[static_cast<std::size_t>(r)] = 1;
                list.push_back(r);
            }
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

void QVMapMarker::setNodes(const QList<MapNode>& nodes) {
    // Always rebuilt: MapNode equality ignores labels and ids.
    nodes_ = nodes;
    placed_.clear();
    placed_.reserve(static_cast<std::size_t>(nodes_.size()));
    for (qsizetype i = 0; i < nodes_.size(); ++i) {
        const MapNode& node = nodes_[i];
        // The poles project to infinity and beyond them nothing is defined: such nodes are left
        // off the map rather than drawn at a meaningless place.
        if (!std::isfinite(node.lat) || !std::isfinite(node.lon) || std::fabs(node.lat) >= 90)
            continue;
        placed_.push_back(
            {i, attributes_.latLongToPixels(LatLong{node.lat, node.lon}, width_, height_)});
    }
    triggerRebuild();
}

QPointF QVMapMarker::mapPosition(const LatLong& position) const {
    const QPointF p = attributes_.latLongToPixels(position, width_, height_);
    return controller_ ? controller_->value().map(p) : p;
}

void QVMapMarker::triggerRebuild() {
    std::vector<MapPoint> points;
    points.reserve(placed_.size());
    for (const Placed& placed : placed_) {
        const MapNode& node = nodes_[placed.node];
        const QPointF at = controller_ ? controller_->value().map(placed.at) : placed.at;
        points.push_back(MapPoint{node, at.x(), at.y(), node.label});
    }
    GatheredMarkers gathered = MapMarkers::gather(std::move(points));
    displays_.clear();
    displays_.reserve(gathered.groups.size() + gathered.points.size());
    for (MapPointGroup& group : gathered.groups) {
        QStringList ids;
        for (const MapPoint& p : group.points)
            ids.push_back(p.node.id);
        displays_.push_back({std::move(group), [this, ids] {
                                 if (onGroupTap_)
                                     onGroupTap_(ids);
                             }});
    }
    for (MapPoint& point : gathered.points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            continue;
        const QString id = point.node.id;
        displays_.push_back({std::move(point), [this, id] {
                                 if (onTap_)
                                     onTap_(id);
                             }});
    }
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
