// The map panel of the Pellatine Access page: a marker per node, the chain's nodes labelled.
#include "app/components/map/qv_map.h"
#include "app/screens/pellatine_access/pellatine_access_map.h"
#include "tests/screens/pellatine_access_support.h"

namespace {

class PellatineAccessMapTest : public qvtest::PellatineAccessScreenTest {
protected:
    void showMap() { panel = show(new PellatineAccessMap(access(), global()), QSize(820, 720)); }
    // Label by node address, for the nodes that have one.
    std::map<QString, QString> labels() {
        std::map<QString, QString> out;
        const QList<MapNode> nodes = panel->map()->nodes();
        for (const MapNode& marker : nodes)
            if (!marker.label.isEmpty())
                for (const QuorvaneNode& node : access().allNodes())
                    if (node.id == marker.id)
                        out[node.address] = marker.label;
        return out;
    }
    // count nodes in the service's three lists, each list at its own latitude.
    void holdLargeNetwork(int count) {
        const auto nodeAt = [](int i, double lat) {
            const std::string address =
                "10.2." + std::to_string(i / 256) + "." + std::to_string(i % 256);
            return Json{{"_id", "big-" + std::to_string(i)},
                        {"address", address},
                        {"masterCompatible", true},
                        {"status", {{"active", true}}},
                        {"location",
                         {{"country", "Germany"},
                          {"continent", "Europe"},
                          {"lat", lat},
                          {"lng", double(i % 360) - 180}}}};
        };
        const auto list = [&](int from, int to, double lat) {
            Json nodes = Json::array();
            for (int i = from; i < to; ++i)
                nodes.push_back(nodeAt(i, lat));
            return nodes;
        };
        auto& lists = engine->state().nodeLists;
        lists["pu"] = list(0, count / 3, 10);
        lists["master"] = list(count / 3, 2 * count / 3, 20);
        lists["vantrel"] = list(2 * count / 3, count, 30);
    }
    // The map's markers are the holder's nodes, in its order and places.
    bool shownAsHeld() {
        const QList<MapNode> nodes = panel->map()->nodes();
        if (nodes.size() != qsizetype(access().allNodes().size()))
            return false;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            const QuorvaneNode& node = access().allNodes()[std::size_t(i)];
            if (nodes[i].id != node.id || nodes[i].lat != node.lat || nodes[i].lon != node.lng)
                return false;
        }
        return true;
    }
    // The nodes the shown markers stand for, groups counted by their members.
    std::size_t pointsShown() {
        std::size_t points = 0;
        for (const MapPointDisplay& d : panel->map()->markers().displays())
            points += d.isGroup() ? std::get<MapPointGroup>(d.item).points.size() : 1;
        return points;
    }
    PellatineAccessMap* panel = nullptr;
};

} // namespace

TEST_F(PellatineAccessMapTest, OneMarkerPerNodeNoneLabelledWhileAutomatic) {
    showMap();
    const QList<MapNode> nodes = panel->map()->nodes();
    ASSERT_EQ(nodes.size(), qsizetype(access().allNodes().size()));
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QuorvaneNode& node = access().allNodes()[std::size_t(i)];
        EXPECT_EQ(nodes[i].id, node.id);
        EXPECT_EQ(nodes[i].lat, node.lat);
        EXPECT_EQ(nodes[i].lon, node.lng);
        EXPECT_TRUE(nodes[i].flag.isEmpty());
    }
    EXPECT_TRUE(labels().empty());
}

TEST_F(PellatineAccessMapTest, TheRunningChainIsLabelledByRole) {
    showMap();
    connectRoute();
    const std::map<QString, QString> expected{
        {runningHop("pu1"), "Pu1"},    {runningHop("pu2"), "Pu2"},    {runningHop("ps2"), "Slave"},
        {runningHop("ps1"), "Master"}, {runningHop("pr"), "Vantrel"},
    };
    EXPECT_EQ(labels(), expected);

    // Chosen for pu1 in the constraint, running as master: the constraint comes first.
    const QString master = runningHop("ps1");
    QuorvaneNodeConstraint chosen;
    chosen.ip = master;
    access().setNodeConstraint(NodeRole::pu1, chosen);
    settle();
    EXPECT_EQ(labels()[master], "Pu1");
}

TEST_F(PellatineAccessMapTest, BeforeTheFirstFetchThereAreNoMarkers) {
    PellatineAccessProvider unfetched;
    panel = show(new PellatineAccessMap(unfetched, global()), QSize(820, 720));
    EXPECT_TRUE(panel->map()->nodes().isEmpty());
    show(new QWidget); // the panel goes before its holder
}

// A map out of sight (the window too narrow for it) leaves its markers alone; shown, it has the
// holder's nodes with the roles they play then.
TEST_F(PellatineAccessMapTest, AHiddenMapTakesTheNodesWhenShown) {
    PellatineAccessProvider unfetched;
    panel = show(new PellatineAccessMap(unfetched, global()), QSize(820, 720));
    panel->hide();
    ASSERT_TRUE(run(unfetched.fetchData()).ok());
    settle();
    EXPECT_TRUE(panel->map()->nodes().isEmpty());
    panel->show();
    settle();
    EXPECT_EQ(panel->map()->nodes().size(), qsizetype(unfetched.allNodes().size()));
    show(new QWidget); // the panel goes before its holder

    showMap();
    panel->hide();
    connectRoute();
    panel->show();
    settle();
    EXPECT_EQ(labels().size(), 5u);
    EXPECT_EQ(labels()[runningHop("pu1")], "Pu1");
}

// A network too large for one turn: its markers are made beside the main loop and still follow
// the holder, a moved node and the chain's roles alike, with no stale list left shown.
TEST_F(PellatineAccessMapTest, ALargeNetworksMarkersFollowItsNodesAndRoles) {
    const int count = int(QVMapMarker::kLargeLayer) + 500;
    holdLargeNetwork(count);
    fetch();
    ASSERT_EQ(access().allNodes().size(), std::size_t(count));
    showMap();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return shownAsHeld(); }));
    EXPECT_TRUE(labels().empty());

    // The same lists again, then one node moved: the map ends with the moved one.
    fetch();
    engine->state().nodeLists["master"][0]["location"]["lat"] = -45.25;
    fetch();
    ASSERT_TRUE(qvtest::pumpUntil(
        [&] { return shownAsHeld() && panel->map()->nodes()[count / 3].lat == -45.25; }));

    const QString chosen = access().allNodes()[5].address;
    QuorvaneNodeConstraint pu1;
    pu1.ip = chosen;
    access().setNodeConstraint(NodeRole::pu1, pu1);
    settle();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return labels().size() == 1; }));
    EXPECT_EQ(labels()[chosen], "Pu1");
    EXPECT_TRUE(shownAsHeld());
}

// What waits for the markers (the trim of the heap after a fetch) runs once the map shows the
// holder's nodes as they are then: at once when there is nothing to make or the map is hidden,
// after the gathering of a large network, and only after the newest one when a later fetch
// overtook the markers under way.
TEST_F(PellatineAccessMapTest, WorkAfterTheMarkersWaitsForTheNewestOnes) {
    showMap();
    int ran = 0;
    bool shownWhenRun = true;
    const auto action = [&] {
        ++ran;
        shownWhenRun = shownWhenRun && shownAsHeld() && pointsShown() == access().allNodes().size();
    };
    panel->afterMarkers(action);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(shownWhenRun);

    const int count = int(QVMapMarker::kLargeLayer) + 500;
    holdLargeNetwork(count);
    ASSERT_TRUE(run(access().fetchData()).ok());
    panel->afterMarkers(action);
    engine->state().nodeLists["master"][0]["location"]["lat"] = -45.25;
    ASSERT_TRUE(run(access().fetchData()).ok());
    panel->afterMarkers(action);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return ran == 3; }));
    EXPECT_TRUE(shownWhenRun);
    EXPECT_EQ(panel->map()->nodes()[count / 3].lat, -45.25);

    settle();
    panel->afterMarkers(action);
    EXPECT_EQ(ran, 4);
    panel->hide();
    engine->state().nodeLists["master"][0]["location"]["lat"] = 12.5;
    fetch();
    // Out of sight, the map makes no markers: nothing to wait for.
    panel->afterMarkers([&] { ++ran; });
    EXPECT_EQ(ran, 5);
}
