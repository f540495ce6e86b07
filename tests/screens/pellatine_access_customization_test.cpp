// The node customisation panel of both kinds: the two-step choice of a hop, the button texts of a
// running route, the lock, and the link that folds the panel.
#include "app/providers/lumivoss_provider.h"
#include "app/screens/lumivoss/lumivoss_node_customization.h"
#include "app/screens/pellatine_access/pellatine_access_node_customization.h"
#include "tests/screens/pellatine_access_support.h"

namespace {

// Shows either kind of node panel alone, without the column around it, and drives both through the
// common base. Tests press a role button, answer one or two pickers, and compare the stored rule,
// the saved request and the button text. The names differ between button and rule: the button
// "master" sets the hop ps1, and the exit chosen with "vant" is pr in the running route.
class Customization : public qvtest::PellatineAccessScreenTest {
protected:
    void showAccessKind() {
        panel = show(new PellatineAccessNodeCustomization(access(), global(), router()));
    }
    void showLumivossKind() {
        panel = show(
            new LumivossNodeCustomization(access(), get<LumivossProvider>(), global(), router()));
    }
    QVButton* roleButton(const char* role) {
        return find<QVButton>(QStringLiteral("node-") + QString::fromLatin1(role));
    }
    // The rows of the open picker, top to bottom.
    QStringList pickerRows() {
        // Reads row by row until an index is missing, so it relies on rows numbered from 0 without
        // gaps. With no picker open the list is empty.
        QStringList rows;
        for (int i = 0; has(QStringLiteral("selectRow-%1").arg(i)); ++i)
            rows << textOf(QStringLiteral("selectRow-%1").arg(i));
        return rows;
    }
    NodeCustomization* panel = nullptr;
};

} // namespace

// The first picker asks how to choose, the second offers the nodes, and nothing is saved until the
// second is answered.
TEST_F(Customization, ChoosingANodeByAddressTakesTwoPickers) {
    showAccessKind();
    click(roleButton("pu1"));
    ASSERT_TRUE(has(QStringLiteral("selectDialog")));
    EXPECT_EQ(textOf(QStringLiteral("selectDialog")), "Select Pu1 Node");
    EXPECT_EQ(pickerRows(), (QStringList{"Automatic", "By continent", "By country", "By node IP"}));
    click(QStringLiteral("selectRow-3"));
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    // The second picker opens 50 ms after the first has closed: after 49 ms there is still none,
    // one more millisecond brings it.
    advance(std::chrono::milliseconds(49));
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(has(QStringLiteral("selectDialog")));
    // Both pickers have the same title, so it is the rows below that tell the second from the
    // first.
    EXPECT_EQ(textOf(QStringLiteral("selectDialog")), "Select Pu1 Node");

    const std::vector<QuorvaneNode> pool = access().getNodePool(NodeRole::pu1);
    // The test takes the second row, index 1, so the pool needs at least two nodes.
    ASSERT_GE(pool.size(), 2u);
    QStringList expected;
    for (const QuorvaneNode& node : pool)
        expected << node.address + " (" + node.country + ")";
    EXPECT_EQ(pickerRows(), expected);
    click(QStringLiteral("selectRow-1"));

    // Only the address is set, so the comparison also fails if a country or continent were stored
    // along with it.
    QuorvaneNodeConstraint chosen;
    chosen.ip = pool[1].address;
    EXPECT_EQ(access().routeConstraint().pu1, chosen);
    EXPECT_EQ(roleButton("pu1")->label(), pool[1].address + " (" + pool[1].country + ")");
    ASSERT_EQ(sent("do_set_access_route_constraint").size(), 1u);
    EXPECT_EQ(sent("do_set_access_route_constraint")[0]["routeConstraint"]["pu1"],
              hop("ip", pool[1].address.toUtf8().constData()));
}

TEST_F(Customization, ByCountryAndByContinentOfferTheRolesPools) {
    showAccessKind();
    // kind is the row of the first picker, 2 for country and 1 for continent, and also decides
    // which pool and which field are compared. The titles are written out because they follow no
    // common pattern.
    const struct {
        const char* role;
        NodeRole nodeRole;
        int kind;
        const char* title;
    } cases[] = {{"vant", NodeRole::vant, 2, "Select Vantrel"},
                 {"slave", NodeRole::slave, 1, "Select Slave Node"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        click(roleButton(c.role));
        click(QStringLiteral("selectRow-%1").arg(c.kind));
        advance(NodeCustomization::SECOND_PICKER_DELAY);
        EXPECT_EQ(textOf(QStringLiteral("selectDialog")), c.title);
        const QStringList pool = c.kind == 2 ? access().getCountryPool(c.nodeRole)
                                             : access().getContinentPool(c.nodeRole);
        // The second picker lists the pool alone, with no "Automatic" on top, so row 0 is pool[0].
        EXPECT_EQ(pickerRows(), pool);
        click(QStringLiteral("selectRow-0"));
        QuorvaneNodeConstraint chosen;
        (c.kind == 2 ? chosen.country : chosen.continent) = pool[0];
        EXPECT_EQ(hopOf(access().routeConstraint(), c.nodeRole), chosen);
        EXPECT_EQ(roleButton(c.role)->label(), pool[0]);
    }
}

TEST_F(Customization, AutomaticStoresAtOnceAndDismissingStoresNothing) {
    // The third hop is ps1, the one the "master" button shows.
    storeConstraint(constraint(hop(), hop(), hop("country", "France")));
    fetch();
    showAccessKind();
    EXPECT_EQ(roleButton("master")->label(), "France");
    click(roleButton("master"));
    click(QStringLiteral("selectRow-0"));
    EXPECT_EQ(access().routeConstraint().ps1, QuorvaneNodeConstraint{});
    EXPECT_EQ(roleButton("master")->label(), "Automatic");
    // Twice the 50 ms delay, so a second picker wrongly started by "Automatic" would be open by
    // now.
    advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    ASSERT_EQ(sent("do_set_access_route_constraint").size(), 1u);
    EXPECT_EQ(sent("do_set_access_route_constraint")[0]["routeConstraint"]["ps1"], hop());

    // Both ways of backing out are compared with this copy: Escape in the first picker, and Escape
    // in the second after a kind was picked.
    const QuorvaneRouteConstraint before = access().routeConstraint();
    click(roleButton("pu2")); // the first picker dismissed
    pressEscape();
    click(roleButton("pu2")); // the second one dismissed
    click(QStringLiteral("selectRow-2"));
    advance(NodeCustomization::SECOND_PICKER_DELAY);
    ASSERT_TRUE(has(QStringLiteral("selectDialog")));
    pressEscape();
    advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(has(QStringLiteral("selectDialog")));
    EXPECT_EQ(access().routeConstraint(), before);
    // Still the single save made by "Automatic" above.
    EXPECT_EQ(sent("do_set_access_route_constraint").size(), 1u);
}

TEST_F(Customization, ARunningRouteShowsItsNodesAndLocksTheButtons) {
    showAccessKind();
    // The fifth hop is the exit, so "vant" gets a continent while the other roles stay automatic;
    // the two kinds of button text below need both. The rule is stored and fetched before
    // connecting, so the route starts under it.
    storeConstraint(constraint(hop(), hop(), hop(), hop(), hop("continent", "Europe")));
    fetch();
    connectRoute();
    const QString pu1 = runningHop("pu1");
    const QString exit = runningHop("pr");
    // Gives an empty text for an address that is not in the role's pool.
    const auto countryIn = [this](NodeRole role, const QString& address) {
        for (const QuorvaneNode& node : access().getNodePool(role))
            if (node.address == address)
                return node.country;
        return QString();
    };
    // An automatic hop puts the running node in brackets after "Automatic"; a restricted one
    // starts with the node and ends with the restriction, here [Europe].
    EXPECT_EQ(roleButton("pu1")->label(),
              "Automatic (Current: " + pu1 + " (" + countryIn(NodeRole::pu1, pu1) + "))");
    EXPECT_EQ(roleButton("vant")->label(),
              "Current: " + exit + " (" + countryIn(NodeRole::vant, exit) + ") [Europe]");
    for (const char* role : {"pu1", "pu2", "slave", "master", "vant"})
        EXPECT_TRUE(roleButton(role)->isButtonDisabled()) << role;
}

// The buttons are locked while the kind's own route is in any of the tried states other than
// inactive, unless the platform route runs. So an active route locks them, but the same route with
// the platform route running leaves them free.
TEST_F(Customization, LockByKindOwnRouteAndPlatformRoute) {
    struct Row {
        bool gateway;
        UserRouteStatus own;
        bool platformRunning;
        bool locked;
    };
    const Row rows[] = {
        {false, UserRouteStatus::ROUTE_INACTIVE, false, false},
        {false, UserRouteStatus::ROUTE_ACTIVE, false, true},
        {false, UserRouteStatus::RECONNECTING, false, true},
        {false, UserRouteStatus::ROUTE_ACTIVE, true, false},
        {true, UserRouteStatus::ROUTE_INACTIVE, false, false},
        {true, UserRouteStatus::PENDING_START, false, true},
        {true, UserRouteStatus::ROUTE_ACTIVE, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.gateway ? "gateway " : "access ") << enumName(r.own)
                                        << " platform " << r.platformRunning);
        // The kind's own route in the global table, as the route events would leave it.
        for (std::int64_t id : {std::int64_t(7), std::int64_t(8)})
            global().removeRoute(id);
        QuorvaneRoute route;
        route.id = r.gateway ? 8 : 7;
        route.status = r.own;
        route.mode = QuorvaneMode::privacy;
        auto& lumivoss = get<LumivossProvider>();
        lumivoss.setRunningRoute(std::nullopt);
        if (r.own != UserRouteStatus::ROUTE_INACTIVE) {
            global().putRoute(route);
            // The gateway's route is held in two places, the global table and its own provider, so
            // this kind needs both set.
            if (r.gateway)
                lumivoss.setRunningRoute(route);
        }
        global().setPlatformRouteRunning(r.platformRunning);
        global().notify();
        // The panel is built after the state is in place, so each row tests what a new panel shows
        // and not how an open one follows a change.
        r.gateway ? showLumivossKind() : showAccessKind();
        for (const char* role : {"pu1", "pu2", "slave", "master", "vant"})
            EXPECT_EQ(roleButton(role)->isButtonDisabled(), r.locked) << role;
    }
}

TEST_F(Customization, TheLumivossKindStoresInTheLumivossRule) {
    showLumivossKind();
    // This kind's labels end in a space while no route runs, after "Automatic" and after a country
    // alike, so the comparison includes it.
    EXPECT_EQ(roleButton("pu1")->label(), "Automatic ");
    click(roleButton("vant"));
    click(QStringLiteral("selectRow-2"));
    advance(NodeCustomization::SECOND_PICKER_DELAY);
    const QString country = access().getCountryPool(NodeRole::vant).value(0);
    click(QStringLiteral("selectRow-0"));
    ASSERT_FALSE(sent("do_set_lumivoss_route_constraint").empty());
    EXPECT_EQ(get<LumivossProvider>().getNodeConstraint(NodeRole::vant).country, country);
    EXPECT_EQ(roleButton("vant")->label(), country + " ");
    // The two kinds share the pickers but not the rule: a choice made for the gateway must not
    // send the access rule.
    EXPECT_TRUE(sent("do_set_access_route_constraint").empty());
}

TEST_F(Customization, TheHideLinkFoldsThePanelOnTheFeaturePagesOnly) {
    showAccessKind();
    // The link toggles the flag rather than clearing it, so from false a press leads to true.
    ASSERT_FALSE(access().showCustomNodes());
    EXPECT_EQ(textOf(QStringLiteral("hideNodeCustomizationsButton")), "Hide node customizations");
    click(QStringLiteral("hideNodeCustomizationsButton"));
    EXPECT_TRUE(access().showCustomNodes()); // the flag flips; the column folds the panel
    // The same panel stays up while the route changes, so the link has to go on platformAccess and
    // come back on the next page.
    for (const auto& [route, shown] :
         {std::pair{AppRoute::lumivoss, true}, std::pair{AppRoute::platformAccess, false},
          std::pair{AppRoute::pellatineAccess, true}}) {
        router().navigateTo(route, /*forced=*/true);
        settle();
        EXPECT_EQ(has(QStringLiteral("hideNodeCustomizationsButton")), shown) << enumName(route);
    }
}
