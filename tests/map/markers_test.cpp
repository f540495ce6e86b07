// Gathering of markers that come within 17 pixels of each other on screen.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "app/components/map/data/world_map.h"
#include "app/components/map/qv_map.h"
#include "app/components/map/transformation_controller.h"
#include "shared/run_ranges.h"
#include "tests/support/gather_by_scan.h"
#include "tests/support/run_task.h"

namespace {

MapPoint at(double x, double y, const QString& label) {
    return MapPoint{MapNode{0, 0, label, QString(), label}, x, y, label};
}

// One line per group ("count: labels", after its place to the last bit when asked) and per
// single point, in the gathered order.
QStringList describe(const GatheredMarkers& g, bool withPlace = false) {
    QStringList out;
    for (const MapPointGroup& group : g.groups) {
        QStringList ids;
        for (const MapPoint& p : group.points)
            ids.push_back(p.node.id);
        const QString place = withPlace ? QString::number(group.x, 'g', 17) + "," +
                                              QString::number(group.y, 'g', 17) + " "
                                        : QString();
        out.push_back(place + group.count + ":" + ids.join(' ') + " [" + group.label + "]");
    }
    for (const MapPoint& p : g.points)
        out.push_back(p.node.id);
    return out;
}

TEST(MarkerGathering, GathersChainsWithinTheRadius) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<MapPoint> points;
        QStringList expected;
    };
    const Case cases[] = {
        {"10 apart", {at(0, 0, "A"), at(10, 0, "B")}, {"2:A B [A, B]"}},
        {"exactly 17", {at(0, 0, "A"), at(17, 0, "B")}, {"2:A B [A, B]"}},
        {"17.01", {at(0, 0, "A"), at(17.01, 0, "B")}, {"A", "B"}},
        {"chain in input order",
         {at(30, 0, "C"), at(0, 0, "A"), at(15, 0, "B")},
         {"3:C B A [C, B, A]"}},
        {"same place", {at(5, 5, "A"), at(5, 5, "B")}, {"2:A B [A, B]"}},
        {"empty labels", {at(0, 0, ""), at(3, 4, "B"), at(0, 8, "")}, {"3: B  [B]"}},
        {"not finite", {at(nan, 0, "N"), at(0, 0, "A"), at(0, nan, "M")}, {"N", "A", "M"}},
        {"groups then singles",
         {at(100, 0, "S"), at(0, 0, "A"), at(200, 0, "T"), at(5, 0, "B")},
         {"2:A B [A, B]", "S", "T"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(MapMarkers::gather(c.points)), c.expected) << c.what;

    const GatheredMarkers g = MapMarkers::gather({at(0, 0, "A"), at(10, 4, "B"), at(2, 2, "")});
    ASSERT_EQ(g.groups.size(), 1u);
    EXPECT_DOUBLE_EQ(g.groups[0].x, 4);
    EXPECT_DOUBLE_EQ(g.groups[0].y, 2);
}

TEST(MarkerGathering, MatchesTheFullScanOnDenseRandomScreens) {
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::uniform_real_distribution<double> coordinate(-50, 600 + round * 300);
        std::vector<MapPoint> points;
        for (int i = 0; i < 1500; ++i) {
            // Some on exact grid lines, some repeated, to probe the cell borders.
            const double x = i % 7 == 0 ? 17.0 * (i % 30) : coordinate(random);
            const double y = i % 11 == 0 ? 17.0 * (i % 20) : coordinate(random);
            points.push_back(at(x, y, QString::number(i)));
        }
        EXPECT_EQ(describe(MapMarkers::gather(points)), describe(qvtest::gatherByScan(points)))
            << "round " << round;
    }
}

// The screens that make a gathering slow or wrong: crowds in one cell, whole chains walked in
// an order other than the input's, distances of exactly the radius, points on cell borders and
// far off the screen.
TEST(MarkerGathering, MatchesTheFullScanOnCrowdsTiesAndEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::mt19937 random(23);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    struct Case {
        const char* what;
        std::vector<MapPoint> points;
    };
    std::vector<Case> cases;
    const auto add = [](std::vector<MapPoint>& points, double x, double y) {
        points.push_back(at(x, y, QString::number(points.size())));
    };
    {
        // As the node lists place them: thousands of nodes in a few boxes about two radii wide,
        // some boxes touching, with a few loners between them.
        Case c{"city crowds", {}};
        for (int i = 0; i < 3000; ++i) {
            const int city = i % 7;
            const double cx = city * 40.0 + (city % 2) * 200;
            const double cy = (city % 3) * 45.0;
            if (i % 500 == 0)
                add(c.points, uniform(-100, 600), uniform(-100, 300));
            else
                add(c.points, cx + uniform(-17, 17), cy + uniform(-17, 17));
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"one crowded cell, many at one place", {}};
        for (int i = 0; i < 800; ++i) {
            if (i % 5 == 0)
                add(c.points, 8.5, 8.5);
            else
                add(c.points, uniform(0, 17), uniform(0, 17));
        }
        for (int i = 0; i < 40; ++i)
            add(c.points, uniform(17, 60), uniform(-40, 60));
        cases.push_back(std::move(c));
    }
    {
        // 8-15-17 and 17-0 steps: every link of the chains is exactly the radius away.
        Case c{"ties at the radius", {}};
        for (int i = 0; i < 30; ++i)
            add(c.points, 8.0 * i, 15.0 * (i % 2));
        for (int i = 29; i >= 0; --i)
            add(c.points, 17.0 * i, 400);
        for (int i = 0; i < 30; ++i)
            add(c.points, 17.0 * (i % 6) + 1000, 17.0 * (i / 6));
        for (int i = 0; i < 30; ++i)
            add(c.points, 17.0 * (i % 6) + 17.0001 + 2000, 17.0001 * (i / 6));
        // Pairs a hair beyond the radius across a diagonal, and a hair within it.
        for (int i = 0; i < 400; ++i) {
            const double x = 3000 + 100.0 * (i % 20) + uniform(0, 17);
            const double y = 100.0 * (i / 20) + uniform(0, 17);
            const double step = i % 2 ? 12.0209 : 12.0208;
            add(c.points, x, y);
            add(c.points, x + step, y + (i % 4 < 2 ? step : -step));
        }
        cases.push_back(std::move(c));
    }
    {
        // A serpent drawn from its tail: the walk meets its members in an order of its own.
        Case c{"winding chain across cells", {}};
        for (int i = 199; i >= 0; --i) {
            const double t = i * 0.15;
            add(c.points, 300 + t * 12 * std::cos(t), 300 + t * 12 * std::sin(t));
            if (i % 3 == 0)
                add(c.points, 300 + t * 12 * std::cos(t) + 9, 300 + t * 12 * std::sin(t) - 9);
        }
        cases.push_back(std::move(c));
    }
    {
        // Within the cells' reach: every point in a cell, near the largest cell numbers too.
        Case c{"cell borders and signs", {}};
        for (int i = -20; i <= 20; ++i) {
            add(c.points, 17.0017 * i, -17.0017 * (i % 4));
            add(c.points, 17.0017 * i + 1e-9, 0.5);
            add(c.points, -17.0 * i, 17.0 * i);
            add(c.points, 12.0208 * i, 12.0208 * (i % 3));
        }
        for (const double far : {1e9, -1e9, 3e9, -3e9}) {
            for (int i = 0; i < 6; ++i) {
                add(c.points, far + 17.0 * i, far);
                add(c.points, far + 8.0 * i, far + 15.0 * (i % 2));
            }
            add(c.points, far, far + 17.0001);
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"cell borders, signs and far places", {}};
        for (int i = -20; i <= 20; ++i) {
            add(c.points, 17.0017 * i, -17.0017 * (i % 4));
            add(c.points, 17.0017 * i + 1e-9, 0.5);
            add(c.points, -17.0 * i, 17.0 * i);
        }
        for (const double far : {1e9, -1e9, 4.3e9, 1e15, -1e15, 1e300, -1e300}) {
            add(c.points, far, far);
            add(c.points, far, far);
            add(c.points, far + 10, far);
            add(c.points, 0, far);
        }
        add(c.points, nan, 0);
        add(c.points, inf, inf);
        add(c.points, 0, -inf);
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases)
        EXPECT_EQ(describe(MapMarkers::gather(c.points), true),
                  describe(qvtest::gatherByScan(c.points), true))
            << c.what;
}

// A large screen's chains are walked on several cores; they must give what one walk over the
// whole input gives (itself held to the full scan above), groups, members and order alike.
TEST(MarkerGathering, ChainsWalkedSideBySideGiveWhatOneWalkGives) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 random(31);
    const auto uniform = [&](double from, double to) {
        return std::uniform_real_distribution<double>(from, to)(random);
    };
    const auto add = [](std::vector<MapPoint>& points, double x, double y) {
        points.push_back(at(x, y, QString::number(points.size())));
    };
    struct Case {
        const char* what;
        std::vector<MapPoint> points;
    };
    std::vector<Case> cases;
    {
        // Crowds about cities, some touching, the crowds' members in no order of place, loners
        // and a few points that cannot be placed.
        Case c{"city crowds", {}};
        for (int i = 0; i < 40000; ++i) {
            const int city = int(random() % 13);
            if (i % 997 == 0)
                add(c.points, nan, 1);
            else if (i % 101 == 0)
                add(c.points, uniform(-200, 1400), uniform(-200, 900));
            else
                add(c.points, 90.0 * (city % 5) + (city % 2) * 34 + uniform(-20, 20),
                    70.0 * (city / 5) + uniform(-20, 20));
        }
        cases.push_back(std::move(c));
    }
    {
        // Lattices whose every link is exactly the radius, and one a hair wider: long chains
        // across many cells, and nothing but single points.
        Case c{"ties at the radius", {}};
        for (int i = 0; i < 12000; ++i)
            add(c.points, 17.0 * (i % 150), 17.0 * (i / 150));
        for (int i = 0; i < 12000; ++i)
            add(c.points, 5000 + 17.0001 * (i % 150), 17.0001 * (i / 150));
        cases.push_back(std::move(c));
    }
    {
        // Sparse: most points alone or in pairs, in thousands of cells.
        Case c{"sparse screen", {}};
        for (int i = 0; i < 30000; ++i)
            add(c.points, uniform(-3000, 3000), uniform(-3000, 3000));
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        GatheredMarkers oneWalk;
        // Inside a range of its own, the gathering does not split again: one walk.
        qv::runRanges(1, 1, [&](std::size_t, std::size_t, std::size_t) {
            oneWalk = MapMarkers::gather(c.points);
        });
        EXPECT_EQ(describe(MapMarkers::gather(c.points), true), describe(oneWalk, true)) << c.what;
    }
}

MapNode node(double lat, double lon, const char* label, const char* id) {
    return MapNode{lat, lon, QString::fromUtf8(label), QString(), QString::fromUtf8(id)};
}

QStringList shown(const QVMap& map) {
    QStringList out;
    for (const MapPointDisplay& d : map.markers().displays()) {
        if (const auto* g = std::get_if<MapPointGroup>(&d.item))
            out.push_back(g->count + " " + g->label);
        else
            out.push_back(std::get<MapPoint>(d.item).node.id);
    }
    return out;
}

TEST(MarkerGathering, NodesGatherAtOneZoomAndPartAtAnother) {
    QVMap map;
    map.resize(743, 664);
    // 0.8 degrees of longitude are about 9 pixels at the opening zoom.
    map.setNodes({node(48, 2.0, "A", "a"), node(48, 2.8, "B", "b"), node(40, -3.7, "", "m")});
    EXPECT_EQ(shown(map), (QStringList{"2 A, B", "m"}));
    map.zoomBy(2, QPointF(300, 300));
    EXPECT_EQ(shown(map), (QStringList{"a", "b", "m"}));
    map.zoomBy(0.5, QPointF(300, 300));
    EXPECT_EQ(shown(map), (QStringList{"2 A, B", "m"}));
}

TEST(MarkerGathering, NodesThatCannotBePlacedAreLeftOffAlone) {
    QVMap map;
    map.resize(743, 664);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    map.setNodes({node(48, 2.0, "A", "a"), node(90, 2.0, "N", "north"),
                  node(-90, 2.0, "S", "south"), node(48, nan, "X", "x"), node(inf, 0, "I", "i"),
                  node(95, 0, "O", "over"), node(48, 2.8, "B", "b")});
    EXPECT_EQ(shown(map), (QStringList{"2 A, B"}));
    for (const MapPointDisplay& d : map.markers().displays()) {
        EXPECT_TRUE(std::isfinite(d.centre().x()));
        EXPECT_TRUE(std::isfinite(d.centre().y()));
    }
    EXPECT_FALSE(map.grab().isNull());
}

// A layer too large to gather within a turn is gathered on a work queue: it shows what a
// gathering of its newest state gives, and never one that a later change overtook.
TEST(MarkerGathering, ALargeLayerShowsOnlyItsNewestGathering) {
    TransformationController controller;
    controller.setValue(QTransform().scale(4, 4).translate(-420, -225));
    const WorldOutline& outline = WorldMap::outline();
    QVMapMarker layer(outline.attributes, &controller, outline.attributes.mapWidth,
                      outline.attributes.mapHeight);
    int rebuilt = 0;
    QObject::connect(&layer, &QVMapMarker::rebuilt, [&] { ++rebuilt; });
    std::mt19937 random(5);
    std::uniform_real_distribution<double> near(-1, 1);
    QList<MapNode> nodes;
    for (std::size_t i = 0; i < QVMapMarker::kLargeLayer + 5000; ++i) {
        const int place = int(i % 40);
        nodes.push_back(MapNode{-40.0 + (place % 8) * 12 + near(random),
                                -150.0 + (place / 8) * 60 + near(random) * (i % 3), QString(),
                                QString(), QString::number(i)});
    }
    layer.setNodes(nodes);
    // While the first gathering is under way: it is stale when it ends.
    controller.setValue(QTransform().scale(6, 6).translate(-400, -200));
    EXPECT_TRUE(layer.displays().empty());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return rebuilt > 0; }));
    EXPECT_EQ(rebuilt, 1);

    std::vector<MapPoint> points;
    for (const MapNode& n : nodes) {
        const QPointF p = layer.mapPosition(LatLong{n.lat, n.lon});
        points.push_back(MapPoint{n, p.x(), p.y(), n.label});
    }
    const GatheredMarkers expected = MapMarkers::gather(points);
    GatheredMarkers shown;
    for (const MapPointDisplay& d : layer.displays()) {
        if (const auto* g = std::get_if<MapPointGroup>(&d.item))
            shown.groups.push_back(*g);
        else
            shown.points.push_back(std::get<MapPoint>(d.item));
    }
    EXPECT_GT(expected.groups.size(), 10u);
    EXPECT_EQ(describe(shown, true), describe(expected, true));
}

} // namespace
