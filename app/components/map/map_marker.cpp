#include "app/components/map/map_marker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMetaObject>

#include "app/components/map/map_shadow.h"
#include "app/components/map/map_style.h"
#include "app/components/map/transformation_controller.h"
#include "runtime/async.h"
#include "shared/run_ranges.h"

size_t qHash(const MapNode& node, size_t seed) noexcept {
    return qHashMulti(seed, node.lat, node.lon);
}

MapPointGroup MapPointGroup::of(std::vector<MapPoint> points) {
    MapPointGroup group;
    // Summed from first to last, as averageValue does.
    double sumX = 0;
    double sumY = 0;
    QStringList labels;
    for (const MapPoint& p : points) {
        sumX += p.x;
        sumY += p.y;
        if (!p.label.isEmpty())
            labels.push_back(p.label);
    }
    group.x = sumX / double(points.size());
    group.y = sumY / double(points.size());
    group.label = labels.join(QStringLiteral(", "));
    group.count = QString::number(points.size());
    group.points = std::move(points);
    return group;
}

namespace {

// A placed point where the gathering keeps it: the walk reads positions from here, not from the
// large points spread over memory.
struct Entry {
    int index;
    double x;
    double y;
};

struct Position {
    double x;
    double y;
};

// The gathering by places in the input: the groups' members in gathered order, one group after
// the other, then the single points.
struct GatheredPlaces {
    std::vector<int> members;
    // Where each group's members end in members.
    std::vector<std::size_t> groupEnds;
    std::vector<int> singles;
};

// Squares of distances clearly within and clearly beyond the radius: the square root is taken
// only between them. No square is within a radius below 0 or not a number.
struct Reach {
    double x, y, radius;
    double inner = radius >= 0 ? radius * radius * (1 - 1e-9) : -1;
    double outer = radius >= 0 ? radius * radius * (1 + 1e-9) : -1;

    // sqrt(dx² + dy²) <= radius, to the bit as the member test computes it.
    bool within(double dx, double dy) const {
        const double square = dx * dx + dy * dy;
        if (square < inner)
            return true;
        if (square > outer)
            return false;
        return std::sqrt(square) <= radius;
    }

    // How much of a box lies within the radius. Rounding is monotonic: a box whose far corner is
    // within holds only points within, and one whose near side is beyond holds none.
    enum class Cover { none, part, whole };
    Cover cover(double minX, double minY, double maxX, double maxY) const {
        const double lowX = minX - x;
        const double highX = maxX - x;
        const double lowY = minY - y;
        const double highY = maxY - y;
        const double nearX = lowX > 0 ? lowX : (highX < 0 ? -highX : 0);
        const double nearY = lowY > 0 ? lowY : (highY < 0 ? -highY : 0);
        if (!within(nearX, nearY))
            return Cover::none;
        return within(std::max(-lowX, highX), std::max(-lowY, highY)) ? Cover::whole : Cover::part;
    }
};

// The points in square cells radius/(2·√2) wide, so that any two points of one cell are within
// half the radius and a point within the radius lies at most three cells away. A walk step
// looks at the 49 cells about its own: it takes its own cell whole, skips a cell with nothing
// left or beyond reach, takes one inside reach whole and tests the rest point by point, with the
// member test's own arithmetic.
class PointGrid {
public:
    // Cell numbers stay inside 32 bits, and a position's rounding far below a cell.
    static constexpr double kMaxCells = double(1 << 29);

    static bool suits(const std::vector<Position>& points, double radius) {
        if (!(radius > 0) || radius > 1e6)
            return false;
        const double bound = side(radius) * kMaxCells;
        for (const Position& p : points)
            if (std::isfinite(p.x) && std::isfinite(p.y) &&
                (std::fabs(p.x) > bound || std::fabs(p.y) > bound))
                return false;
        return true;
    }

    PointGrid(const std::vector<Position>& points, double radius) : side_(side(radius)) {
        // Cells numbered as first met, then put in key order: rows of neighbours are runs.
        std::unordered_map<std::uint64_t, int> met;
        std::vector<std::uint64_t> keys;
        std::vector<Entry> placed;
        std::vector<int> metAs;
        placed.reserve(points.size());
        metAs.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Position& p = points[i];
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            const auto [it, fresh] =
                met.try_emplace(keyOf(cellX(p.x), cellY(p.y)), int(keys.size()));
            if (fresh)
                keys.push_back(it->first);
            placed.push_back({int(i), p.x, p.y});
            metAs.push_back(it->second);
        }
        std::vector<int> order(keys.size());
        for (std::size_t c = 0; c < order.size(); ++c)
            order[c] = int(c);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
        std::vector<int> rank(keys.size());
        cells_.resize(keys.size());
        for (std::size_t c = 0; c < order.size(); ++c) {
            rank[std::size_t(order[c])] = int(c);
            cells_[c].key = keys[std::size_t(order[c])];
        }
        std::vector<std::size_t> count(cells_.size() + 1, 0);
        for (int as : metAs)
            ++count[std::size_t(rank[std::size_t(as)]) + 1];
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            count[c + 1] += count[c];
            cells_[c].begin = count[c];
            cells_[c].end = cells_[c].aliveEnd = count[c + 1];
            cells_[c].minX = cells_[c].minY = std::numeric_limits<double>::infinity();
            cells_[c].maxX = cells_[c].maxY = -std::numeric_limits<double>::infinity();
        }
        entries_.resize(placed.size());
        cellOf_.assign(points.size(), -1);
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const Entry& e = placed[k];
            const std::size_t c = std::size_t(rank[std::size_t(metAs[k])]);
            Cell& cell = cells_[c];
            cell.minX = std::min(cell.minX, e.x);
            cell.maxX = std::max(cell.maxX, e.x);
            cell.minY = std::min(cell.minY, e.y);
            cell.maxY = std::max(cell.maxY, e.y);
            cellOf_[std::size_t(e.index)] = int(c);
            entries_[count[c]++] = e;
        }
        spent_.assign(cells_.size(), 0);
        // Each cell's rows of neighbours, found once rather than at every step.
        rows_.resize(cells_.size() * kRows);
        for (Cell& cell : cells_) {
            const std::int64_t cx = std::int64_t(cell.key & 0xffffffffu) - kOffset;
            const std::int64_t cy = std::int64_t(cell.key >> 32) - kOffset;
            for (int row = 0; row < kRows; ++row) {
                const auto first = std::lower_bound(cells_.begin(), cells_.end(),
                                                    keyOf(cx - kReach, cy + row - kReach), byKey);
                const auto last = std::upper_bound(
                    first, cells_.end(), keyOf(cx + kReach, cy + row - kReach), byKeyUpper);
                rows_[std::size_t(&cell - cells_.data()) * kRows + std::size_t(row)] = {
                    std::uint32_t(first - cells_.begin()), std::uint32_t(last - cells_.begin())};
            }
        }
    }

    // Marks the points not yet taken within radius of point q as taken and adds them to found.
    // With chains, only the cells of q's chain are looked at: no other holds a point within.
    void take(int q, const Reach& reach, std::vector<char>& taken, std::vector<Entry>& found,
              const std::vector<int>* chainOf = nullptr) {
        const int home = cellOf_[std::size_t(q)];
        if (home < 0 || spent_[std::size_t(home)])
            return;
        bool left = false;
        for (int row = 0; row < kRows; ++row) {
            const auto [first, last] = rows_[std::size_t(home) * kRows + std::size_t(row)];
            for (std::uint32_t c = first; c < last; ++c) {
                if (chainOf && (*chainOf)[c] != (*chainOf)[std::size_t(home)])
                    continue;
                takeFrom(cells_[c], c == std::uint32_t(home), reach, taken, found);
                left = left || cells_[c].aliveEnd != cells_[c].begin;
            }
        }
        // Taken points never come back: a later step from this cell would find nothing.
        if (!left)
            spent_[std::size_t(home)] = 1;
    }

    // The gathering with each chain of cells walked on a core of its own: the chains are found
    // first (two cells are in one when a point of one is within the radius of a point of the
    // other), then each is walked from its first point as the walk over the whole input would.
    GatheredPlaces gatherSideBySide(const std::vector<Position>& points, double radius) {
        // Joined cell by cell: the chains of cells as a forest, each cell pointing at an earlier.
        std::vector<int> chainOf(cells_.size());
        for (std::size_t c = 0; c < cells_.size(); ++c)
            chainOf[c] = int(c);
        const auto root = [&](int c) {
            while (chainOf[std::size_t(c)] != c)
                c = chainOf[std::size_t(c)] = chainOf[std::size_t(chainOf[std::size_t(c)])];
            return c;
        };
        for (std::size_t c = 0; c < cells_.size(); ++c)
            for (int row = 0; row < kRows; ++row) {
                const auto [first, last] = rows_[c * kRows + std::size_t(row)];
                for (std::uint32_t other = std::max(first, std::uint32_t(c + 1)); other < last;
                     ++other) {
                    const int a = root(int(c));
                    const int b = root(int(other));
                    if (a != b && linked(cells_[c], cells_[other], radius))
                        chainOf[std::size_t(std::max(a, b))] = std::min(a, b);
                }
            }
        // Each chain's size and first point, in cells_ order of their roots.
        struct Chain {
            std::size_t size = 0;
            int first = std::numeric_limits<int>::max();
            std::size_t at = 0;
        };
        std::vector<Chain> chains(cells_.size());
        for (std::size_t c = 0; c < cells_.size(); ++c) {
            chainOf[c] = root(int(c));
            Chain& chain = chains[std::size_t(chainOf[c])];
            chain.size += cells_[c].end - cells_[c].begin;
            for (std::size_t i = cells_[c].begin; i < cells_[c].end; ++i)
                chain.first = std::min(chain.first, entries_[i].index);
        }
        GatheredPlaces out;
        std::vector<int> order;
        for (std::size_t c = 0; c < cells_.size(); ++c)
            if (chainOf[c] == int(c)) {
                if (chains[c].size == 1)
                    out.singles.push_back(chains[c].first);
                else
                    order.push_back(int(c));
            }
        for (std::size_t i = 0; i < points.size(); ++i)
            if (cellOf_[i] < 0)
                out.singles.push_back(int(i));
        std::sort(out.singles.begin(), out.singles.end());
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return chains[std::size_t(a)].first < chains[std::size_t(b)].first;
        });
        std::size_t members = 0;
        std::size_t largest = 0;
        for (const int c : order) {
            chains[std::size_t(c)].at = members;
            members += chains[std::size_t(c)].size;
            largest = std::max(largest, chains[std::size_t(c)].size);
            out.groupEnds.push_back(members);
        }
        out.members.resize(members);
        // Room made here (the ranges' threads only fill it), ranges of about the same number of
        // points.
        std::vector<char> taken(points.size(), 0);
        const std::size_t ranges =
            std::max<std::size_t>(1, std::min(qv::rangesFor(members), order.size()));
        std::vector<std::vector<Entry>> found(ranges);
        for (std::vector<Entry>& f : found)
            f.reserve(largest);
        std::vector<std::size_t> cuts(ranges + 1, order.size());
        cuts[0] = 0;
        for (std::size_t k = 0, range = 1; k < order.size() && range < ranges; ++k)
            if (out.groupEnds[k] >= members * range / ranges)
                cuts[range++] = k + 1;
        qv::runRanges(ranges, ranges, [&](std::size_t range, std::size_t, std::size_t) {
            std::vector<Entry>& step = found[range];
            for (std::size_t k = cuts[range]; k < cuts[range + 1]; ++k) {
                const Chain& chain = chains[std::size_t(order[k])];
                int* list = out.members.data() + chain.at;
                std::size_t listed = 1;
                list[0] = chain.first;
                taken[std::size_t(chain.first)] = 1;
                for (std::size_t walk = 0; walk < listed; ++walk) {
                    const Position& q = points[std::size_t(list[walk])];
                    step.clear();
                    take(list[walk], Reach{q.x, q.y, radius}, taken, step, &chainOf);
                    std::sort(step.begin(), step.end(),
                              [](const Entry& a, const Entry& b) { return a.index < b.index; });
                    for (const Entry& e : step)
                        list[listed++] = e.index;
                }
            }
        });
        return out;
    }

private:
    static constexpr std::int64_t kOffset = std::int64_t(1) << 30;

    // radius / side = 2·√2: a point within the radius is at most three cells away.
    static constexpr int kReach = 3;
    static constexpr int kRows = 2 * kReach + 1;
    struct Cell {
        std::uint64_t key;
        // Its points are entries_[begin, end); those in [begin, aliveEnd) may still be untaken.
        std::size_t begin, aliveEnd, end;
        double minX, minY, maxX, maxY;
    };
    static bool byKey(const Cell& cell, std::uint64_t key) { return cell.key < key; }
    static bool byKeyUpper(std::uint64_t key, const Cell& cell) { return key < cell.key; }

    // Whether a point of a is within the radius of a point of b, with the walk's own arithmetic.
    bool linked(const Cell& a, const Cell& b, double radius) const {
        // The boxes' gaps: no pair of their points is nearer on either axis (rounding is
        // monotonic).
        const double gapX = std::max({0.0, b.minX - a.maxX, a.minX - b.maxX});
        const double gapY = std::max({0.0, b.minY - a.maxY, a.minY - b.maxY});
        if (!Reach{0, 0, radius}.within(gapX, gapY))
            return false;
        for (std::size_t i = a.begin; i < a.end; ++i) {
            const Reach reach{entries_[i].x, entries_[i].y, radius};
            const Reach::Cover cover = reach.cover(b.minX, b.minY, b.maxX, b.maxY);
            if (cover == Reach::Cover::whole)
                return true;
            if (cover == Reach::Cover::none)
                continue;
            for (std::size_t k = b.begin; k < b.end; ++k)
                if (reach.within(entries_[k].x - reach.x, entries_[k].y - reach.y))
                    return true;
        }
        return false;
    }

    static double side(double radius) { return radius / (2 * std::sqrt(2.0)); }
    std::int64_t cellX(double x) const { return std::int64_t(std::floor(x / side_)); }
    std::int64_t cellY(double y) const { return std::int64_t(std::floor(y / side_)); }
    static std::uint64_t keyOf(std::int64_t cx, std::int64_t cy) {
        return (std::uint64_t(cy + kOffset) << 32) | std::uint64_t(cx + kOffset);
    }

    void takeFrom(Cell& cell, bool home, const Reach& reach, std::vector<char>& taken,
                  std::vector<Entry>& found) {
        if (cell.aliveEnd == cell.begin)
            return;
        bool whole = home;
        if (!whole) {
            const Reach::Cover cover = reach.cover(cell.minX, cell.minY, cell.maxX, cell.maxY);
            if (cover == Reach::Cover::none)
                return;
            whole = cover == Reach::Cover::whole;
        }
        // Taken points move behind aliveEnd, so a crowded cell costs what it still holds.
        for (std::size_t i = cell.begin; i < cell.aliveEnd;) {
            const Entry& e = entries_[i];
            if (!whole && !reach.within(e.x - reach.x, e.y - reach.y)) {
                ++i;
                continue;
            }
            // Only a walk's first point is taken before its cell is looked at.
            if (char& mark = taken[std::size_t(e.index)]; !mark) {
                mark = 1;
                found.push_back(e);
            }
            std::swap(entries_[i], entries_[--cell.aliveEnd]);
        }
    }

    double side_;
    std::vector<Entry> entries_;
    std::vector<Cell> cells_;
    // Each cell's rows of neighbours: ranges of cells_, kRows to a cell.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows_;
    std::vector<int> cellOf_;
    // Cells whose whole neighbourhood is taken.
    std::vector<char> spent_;
};

// For positions beyond the grid's cell numbers: a k-d tree over the placed points that forgets
// the points once taken. A walk step visits only the boxes its circle's edge crosses, takes a box
// inside the circle whole and skips a box with nothing left.
class PointTree {
public:
    explicit PointTree(const std::vector<Position>& points) {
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
              std::vector<Entry>& found) {
        if (!nodes_.empty())
            visit(0, Query{{x, y, radius}, taken, found});
    }

private:
    static constexpr std::size_t kLeaf = 8;
    struct Node {
        double minX, minY, maxX, maxY;
        std::size_t begin, end;
        std::size_t left = 0, right = 0; // both 0: a leaf (the root is nobody's child)
        std::size_t alive;               // may count a point taken elsewhere until visited
    };
    struct Query : Reach {
        std::vector<char>& taken;
        std::vector<Entry>& found;
    };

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
        const Reach::Cover cover = q.cover(node.minX, node.minY, node.maxX, node.maxY);
        if (cover == Reach::Cover::none)
            return node.alive;
        const bool inside = cover == Reach::Cover::whole;
        const bool leaf = node.left == 0 && node.right == 0;
        if (inside || leaf) {
            std::size_t alive = 0;
            for (std::size_t i = node.begin; i < node.end; ++i) {
                const Entry& e = entries_[i];
                char& taken = q.taken[static_cast<std::size_t>(e.index)];
                if (taken)
                    continue;
                if (inside || q.within(e.x - q.x, e.y - q.y)) {
                    taken = 1;
                    q.found.push_back(e);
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

GatheredPlaces gatherPlaces(const std::vector<Position>& points, double radius) {
    GatheredPlaces out;
    const std::size_t n = points.size();
    std::vector<char> taken(n, 0);
    // Positions far off any screen, or an odd radius, go to the tree, which takes any.
    std::optional<PointGrid> grid;
    std::optional<PointTree> tree;
    if (PointGrid::suits(points, radius))
        grid.emplace(points, radius);
    else
        tree.emplace(points);
    // Below a large layer, threads cost about what they would save.
    if (grid && n >= QVMapMarker::kLargeLayer && qv::rangesFor(n) > 1)
        return grid->gatherSideBySide(points, radius);
    std::vector<Entry> found;
    std::vector<Entry> list;
    for (std::size_t i = 0; i < n; ++i) {
        if (taken[i])
            continue;
        taken[i] = 1;
        list.assign(1, Entry{static_cast<int>(i), points[i].x, points[i].y});
        const bool placed = std::isfinite(points[i].x) && std::isfinite(points[i].y);
        for (std::size_t walk = 0; placed && walk < list.size(); ++walk) {
            const Entry q = list[walk];
            found.clear();
            if (grid)
                grid->take(q.index, Reach{q.x, q.y, radius}, taken, found);
            else
                tree->take(q.x, q.y, radius, taken, found);
            // The same order as a scan of the whole input.
            std::sort(found.begin(), found.end(),
                      [](const Entry& a, const Entry& b) { return a.index < b.index; });
            list.insert(list.end(), found.begin(), found.end());
        }
        if (list.size() == 1) {
            out.singles.push_back(int(i));
        } else {
            for (const Entry& e : list)
                out.members.push_back(e.index);
            out.groupEnds.push_back(out.members.size());
        }
    }
    return out;
}

} // namespace

GatheredMarkers MapMarkers::gather(std::vector<MapPoint> points, double radius) {
    std::vector<Position> positions;
    positions.reserve(points.size());
    for (const MapPoint& p : points)
        positions.push_back({p.x, p.y});
    const GatheredPlaces places = gatherPlaces(positions, radius);
    GatheredMarkers out;
    // Each point lands in exactly one list, so it can be moved out.
    std::size_t begin = 0;
    for (const std::size_t end : places.groupEnds) {
        std::vector<MapPoint> members;
        members.reserve(end - begin);
        for (; begin < end; ++begin)
            members.push_back(std::move(points[std::size_t(places.members[begin])]));
        out.groups.push_back(MapPointGroup::of(std::move(members)));
    }
    for (const int single : places.singles)
        out.points.push_back(std::move(points[std::size_t(single)]));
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
    const std::size_t count = std::size_t(nodes.size());
    const std::size_t ranges = qv::rangesFor(count);
    // Room made here: the ranges' threads only write into it.
    std::vector<Placed> placed(count);
    std::vector<std::size_t> ends(ranges);
    qv::runRanges(ranges, count, [&](std::size_t range, std::size_t begin, std::size_t end) {
        std::size_t out = begin;
        for (std::size_t i = begin; i < end; ++i) {
            const MapNode& node = nodes[qsizetype(i)];
            // The poles project to infinity and beyond them nothing is defined: such nodes are
            // left off the map rather than drawn at a meaningless place.
            if (!std::isfinite(node.lat) || !std::isfinite(node.lon) || std::fabs(node.lat) >= 90)
                continue;
            placed[out++] = {qsizetype(i), attributes.latLongToPixels(LatLong{node.lat, node.lon},
                                                                      width, height)};
        }
        ends[range] = out;
    });
    std::size_t kept = ends[0];
    for (std::size_t range = 1; range < ranges; ++range) {
        const std::size_t begin = count * range / ranges;
        kept = std::size_t(std::copy(placed.begin() + std::ptrdiff_t(begin),
                                     placed.begin() + std::ptrdiff_t(ends[range]),
                                     placed.begin() + std::ptrdiff_t(kept)) -
                           placed.begin());
    }
    placed.resize(kept);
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

std::vector<MapPointDisplay> QVMapMarker::displaysAt(const std::vector<Placed>& placed,
                                                     const QList<MapNode>& nodes,
                                                     const QTransform& transform) const {
    const std::size_t count = placed.size();
    std::vector<Position> positions(count);
    qv::runRanges(qv::rangesFor(count), count,
                  [&](std::size_t, std::size_t begin, std::size_t end) {
                      for (std::size_t i = begin; i < end; ++i) {
                          const QPointF at = transform.map(placed[i].at);
                          positions[i] = {at.x(), at.y()};
                      }
                  });
    // Gathered on positions alone; the points themselves are made once, where they end up.
    const GatheredPlaces places = gatherPlaces(positions, MapMarkers::gatherRadius);
    std::vector<int> singles;
    singles.reserve(places.singles.size());
    for (const int single : places.singles)
        if (std::isfinite(positions[std::size_t(single)].x) &&
            std::isfinite(positions[std::size_t(single)].y))
            singles.push_back(single);
    const std::size_t groups = places.groupEnds.size();
    std::vector<MapPointDisplay> displays(groups + singles.size());
    // The groups' room is made here, one block each: the ranges' threads only fill it.
    std::vector<std::vector<MapPoint>> memberLists(groups);
    std::vector<QStringList> idLists(groups);
    for (std::size_t d = 0; d < groups; ++d) {
        const std::size_t size = places.groupEnds[d] - (d == 0 ? 0 : places.groupEnds[d - 1]);
        memberLists[d].reserve(size);
        idLists[d].reserve(qsizetype(size));
    }
    const auto pointAt = [&](int at) {
        const MapNode& node = nodes[placed[std::size_t(at)].node];
        const Position& p = positions[std::size_t(at)];
        return MapPoint{node, p.x, p.y, node.label};
    };
    const auto make = [&](std::size_t d) {
        if (d >= groups) {
            MapPoint point = pointAt(singles[d - groups]);
            const QString id = point.node.id;
            displays[d] = {std::move(point), [this, id] {
                               if (onTap_)
                                   onTap_(id);
                           }};
            return;
        }
        std::vector<MapPoint>& members = memberLists[d];
        QStringList& ids = idLists[d];
        const std::size_t first = d == 0 ? 0 : places.groupEnds[d - 1];
        for (std::size_t m = first; m < places.groupEnds[d]; ++m) {
            members.push_back(pointAt(places.members[m]));
            ids.push_back(members.back().node.id);
        }
        displays[d] = {MapPointGroup::of(std::move(members)), [this, ids = std::move(ids)] {
                           if (onGroupTap_)
                               onGroupTap_(ids);
                       }};
    };
    // Ranges of about the same number of points: one group may hold most of them.
    const std::size_t ranges = qv::rangesFor(count);
    std::vector<std::size_t> cuts(ranges + 1, displays.size());
    cuts[0] = 0;
    for (std::size_t d = 0, points = 0, range = 1; d < displays.size() && range < ranges; ++d) {
        points += d < groups ? places.groupEnds[d] - (d == 0 ? 0 : places.groupEnds[d - 1]) : 1;
        if (points >= count * range / ranges)
            cuts[range++] = d + 1;
    }
    qv::runRanges(ranges, ranges, [&](std::size_t range, std::size_t, std::size_t) {
        for (std::size_t d = cuts[range]; d < cuts[range + 1]; ++d)
            make(d);
    });
    return displays;
}

void QVMapMarker::triggerRebuild() {
    ++changes_;
    if (large()) {
        // One at a time: changes that come meanwhile are taken by the next one.
        if (!gathering_)
            startGathering();
        return;
    }
    show(displaysAt(*placed_, nodes_, controller_ ? controller_->value() : QTransform()));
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
        job->displays = displaysAt(*job->placed, nodes, transform);
        // The displays' actions only run on the main loop; making them here is per-node work
        // taken off it.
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

void QVMapMarker::show(std::vector<MapPointDisplay> displays) {
    std::swap(displays_, displays);
    // A large layer's old displays go where freeing them holds nothing up: a few groups may hold
    // all its points.
    if (large())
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
