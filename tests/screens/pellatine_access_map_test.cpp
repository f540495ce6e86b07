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
