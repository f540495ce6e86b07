// Journeys on the Lumivoss gateway page, through the program's main window against quorvaned-sim.
#include "tests/journeys/pellatine_access_journey.h"

#include "app/components/qv_button.h"

namespace {

using namespace std::chrono_literals;
using qvjourney::PellatineAccessJourney;

// Takes the gateway page from a boot with a running route through a disconnect, a new data source
// and exit country, one connect and a last disconnect. The test notes journal.size() as a mark,
// acts on the window, then reads the requests recorded after that mark, so older requests cannot
// satisfy a check. disconnect() needs the id of the route that is running, and savedRule()
// supplies what the latest save stored, for the checks and for the conditions that wait on a save.
class LumivossJourney : public PellatineAccessJourney {
protected:
    // Disconnect: the route stops, then the mode, then the rule is saved without a route; done
    // once the route's last event has been taken (it has left the program's table).
    void disconnect(std::int64_t route) {
        const std::size_t from = journal.size();
        const QStringList order{"do_route_stop", "do_lumivoss_mode_stop",
                                "do_set_lumivoss_route_constraint"};
        click(QStringLiteral("connectButton"));
        // Other requests may lie between these three. On a timeout the same text names the first
        // one that was missing or late.
        ASSERT_TRUE(waitUntil([&] { return missingInOrder(order, from).empty(); }))
            << missingInOrder(order, from);
        EXPECT_EQ(sent("do_route_stop", from).front()["routeId"], Json(route));
        // Indexing a non-const Json adds a null member for an absent key, so a rule saved without
        // the key passes as well as one with an explicit null.
        EXPECT_TRUE(savedRule(from)["quorvaneRoute"].is_null()) << savedRule(from).dump();
        ASSERT_TRUE(waitUntil([&] { return !qv::get<GlobalProvider>().routes().find(route); }));
        EXPECT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Connect")));
        EXPECT_TRUE(
            waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Disconnected")));
    }
    // The rule the last save since `from` stored.
    Json savedRule(std::size_t from) const {
        const auto saves = sent("do_set_lumivoss_route_constraint", from);
        // Before a save has arrived this is a null value, which may be indexed too, so a condition
        // polling savedRule(mark) stays false until the save comes.
        return saves.empty() ? Json() : saves.back().value("lumivossRouteConstraint", Json());
    }
};

TEST_F(LumivossJourney, ChooseTheSourcesAndCountryConnectOnceThenDisconnect) {
    // The gateway was left running with its route.
    startService({QStringLiteral("lumivoss-active")});
    startProgram();
    ASSERT_TRUE(find(QStringLiteral("lumivossPage")));
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    ASSERT_TRUE(nodesLoaded());
    // The pointer is used again after the disconnect, so this relies on the page keeping the same
    // button while its state changes.
    const auto* change = qobject_cast<QVButton*>(find(QStringLiteral("changeDataSourceButton")));
    ASSERT_TRUE(change);
    EXPECT_TRUE(change->isButtonDisabled());
    const std::int64_t bootRoute = privacyRouteId();
    ASSERT_GE(bootRoute, 0);

    // An ASSERT that fails inside the helper ends just the helper; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(disconnect(bootRoute));
    ASSERT_TRUE(waitUntil([&] { return !change->isButtonDisabled(); }));

    std::size_t mark = journal.size();
    click(QStringLiteral("changeDataSourceButton"));
    ASSERT_TRUE(find(QStringLiteral("dataSourceDialog")));
    // Local traffic capture is not offered as a choice here, yet the chosen text below and the
    // start request both include it.
    EXPECT_FALSE(has(QStringLiteral("dataSource-local_traffic_capture")));
    click(QStringLiteral("dataSource-network_interface_eth0"));
    click(QStringLiteral("routerCaptureBox"));
    ASSERT_TRUE(waitUntil([&] { return savedRule(mark)["isRoutertrafficEnabled"] == true; }));
    EXPECT_EQ(savedRule(mark)["dataSource"], "network_interface_eth0");
    EXPECT_TRUE(has(QStringLiteral("dataSourceDialog"))); // each choice is saved at once
    click(QStringLiteral("dataSourceOk"));
    ASSERT_TRUE(waitUntil([&] { return !has(QStringLiteral("dataSourceDialog")); }));
    EXPECT_EQ(textOf(QStringLiteral("dataSourceLead")), "Selected data source:");
    EXPECT_EQ(textOf(QStringLiteral("dataSourceChosen")),
              " local traffic capture, network_interface_eth0");

    mark = journal.size();
    click(QStringLiteral("selectTargetCountryButton"));
    pickRow(QStringLiteral("Switzerland"));
    ASSERT_TRUE(waitUntil([&] {
        return savedRule(mark)["quorvaneRouteConstraint"]["pr"]["country"] == "Switzerland";
    })) << savedRule(mark).dump();
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Switzerland");

    // A quick double click: the second press comes before anything is answered.
    mark = journal.size();
    QWidget* connect = find(QStringLiteral("connectButton"));
    ASSERT_TRUE(connect);
    QTest::mouseClick(connect, Qt::LeftButton, {}, connect->rect().center());
    QTest::mouseClick(connect, Qt::LeftButton, {}, connect->rect().center());
    ASSERT_TRUE(waitForText(QStringLiteral("statusText"), QStringLiteral("Status: Connected")));
    EXPECT_TRUE(waitForText(QStringLiteral("connectButton"), QStringLiteral("Disconnect")));
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Switzerland");
    // The mode starts before the route, and the save comes last because it stores the route that
    // was started.
    EXPECT_EQ(
        missingInOrder({"save_application_mode", "do_set_connection_settings",
                        "do_lumivoss_mode_start_with_dataSources", "get_lumivoss_route_constraint",
                        "do_route_start", "do_set_lumivoss_route_constraint"},
                       mark),
        "");
    const auto lumivossStarts = sent("do_lumivoss_mode_start_with_dataSources", mark);
    // One start from two presses shows that the second press was ignored; the route starts are
    // counted below for the same reason.
    ASSERT_EQ(lumivossStarts.size(), 1u);
    // Arrays compare in order, so the picked interface has to come first, although the label on
    // the page names it second.
    EXPECT_EQ(lumivossStarts[0],
              Json({{"dataSourceCount", 2},
                    {"datasources", {"network_interface_eth0", "local_traffic_capture"}}}));
    const auto routeStarts = sent("do_route_start", mark);
    ASSERT_EQ(routeStarts.size(), 1u);
    EXPECT_EQ(routeStarts[0]["routeConstraint"]["pr"]["country"], "Switzerland");
    EXPECT_TRUE(qobject_cast<QVButton*>(find(QStringLiteral("changeDataSourceButton")))
                    ->isButtonDisabled());

    const Json saved = savedRule(mark).value("quorvaneRoute", Json());
    // The && keeps ["id"] from being applied to a value that is no object.
    ASSERT_TRUE(saved.is_object() && saved["id"].is_number_integer()) << saved.dump();
    const std::int64_t route = saved["id"].get<std::int64_t>();
    // A different id shows that connecting made a new route and did not take up the one from the
    // boot.
    EXPECT_NE(route, bootRoute);
    disconnect(route);
}

} // namespace
