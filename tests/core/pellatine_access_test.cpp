// The Pellatine Access holder: the connect sequence with its waiting mark, the auto-retry rule, the
// node pools and the node choices.
#include <gtest/gtest.h>

#include "app/providers/global_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "tests/support/app_harness.h"

using namespace std::chrono_literals;

namespace {

QuorvaneNodeConstraint byIp(const char* ip) {
    QuorvaneNodeConstraint c;
    c.ip = QString::fromLatin1(ip);
    return c;
}

QuorvaneNodeConstraint byCountry(const char* country) {
    QuorvaneNodeConstraint c;
    c.country = QString::fromLatin1(country);
    return c;
}

Json node(const char* address, const char* country, const char* continent) {
    return Json{
        {"_id", std::string("n-") + address},
        {"address", address},
        {"masterCompatible", false},
        {"status", {{"active", true}}},
        {"location", {{"country", country}, {"continent", continent}, {"lat", 1.5}, {"lng", 2}}}};
}

class PellatineAccess : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QStringLiteral("signed-in")));
        link();
    }
    PellatineAccessProvider& access() { return qv::get<PellatineAccessProvider>(); }
    GlobalProvider& global() { return qv::get<GlobalProvider>(); }
    // Starts answer without the route's first status, so that only the time-out ends the wait.
    void quietStarts() {
        engine->overrideHandler("do_route_start", [this](qv::sim::SimEngine&, const Json& d) {
            lastStart = d;
            return qv::sim::SimReply::ok(Json{{"routeId", 42}});
        });
    }
    std::shared_ptr<qvtest::Outcome<void>> connect() {
        auto out = qvtest::startTask(access().connectOrDisconnect());
        drain();
        return out;
    }
    Json lastStart;
};

TEST_F(PellatineAccess, RepeatedNodesAreRefusedAfterStoringTheMode) {
    engine->state().applicationMode = QStringLiteral("lumivoss");
    QuorvaneRouteConstraint constraint;
    constraint.pu1 = byIp("10.9.9.9");
    constraint.pr = byIp("10.9.9.9");
    access().replaceRouteConstraint(constraint);
    auto out = connect();
    ASSERT_TRUE(out->ok()) << out->errorText();
    EXPECT_EQ(requests(), QStringList{"save_application_mode"});
    EXPECT_EQ(alerts.notices, QStringList{"Error: You have duplicated nodes"});
    EXPECT_FALSE(access().isWaiting());
    EXPECT_EQ(global().applicationMode(), ApplicationMode::pellatineAccess);
    EXPECT_EQ(engine->state().applicationMode, QStringLiteral("pellatineAccess"));
}

TEST_F(PellatineAccess, StartUsesTheStoredConstraintAndEntersTheTable) {
    quietStarts();
    // Hops by country are never repeated nodes, even when they would pick the same one.
    QuorvaneRouteConstraint shown;
    shown.pu1 = byCountry("Germany");
    shown.pu2 = byCountry("Germany");
    access().replaceRouteConstraint(shown);
    QuorvaneRouteConstraint stored;
    stored.pr = byCountry("France");
    engine->state().accessRouteConstraint = stored.toJson(true);
    engine->state().pelAccessRetry = Json{{"autoRetry", true}, {"killSwitch", true}};
    run(access().clearReadyState());
    const std::size_t mark = engine->received().size();

    auto out = connect();
    ASSERT_TRUE(out->ok()) << out->errorText();
    EXPECT_EQ(requests(mark), (QStringList{"save_application_mode", "do_set_connection_settings",
                                           "get_access_route_constraint", "do_route_start"}));
    EXPECT_EQ(engine->receivedFor("do_set_connection_settings").front().data,
              (Json{{"autoReconnect", true}, {"killSwitch", true}}));
    EXPECT_EQ(lastStart["mode"], "privacy");
    EXPECT_EQ(lastStart["routeConstraint"]["pr"]["country"], "France");
    const QuorvaneRoute* route = global().routes().find(42);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->status, UserRouteStatus::PENDING_START);
    EXPECT_EQ(route->mode, QuorvaneMode::privacy);
    EXPECT_EQ(access().status(), UserRouteStatus::PENDING_START);
    EXPECT_TRUE(access().isWaiting());
    EXPECT_TRUE(alerts.notices.isEmpty());
}

TEST_F(PellatineAccess, WaitingEndsAfterTenSecondsWithoutStatus) {
    quietStarts();
    auto out = connect();
    ASSERT_TRUE(out->ok());
    qvtest::ChangeCount spy(&access());
    clock.advance(9999ms);
    EXPECT_TRUE(access().isWaiting());
    EXPECT_EQ(spy.count(), 0);
    clock.advance(1ms);
    EXPECT_FALSE(access().isWaiting());
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(PellatineAccess, FirstStatusEndsTheWaitAndItsTimeOut) {
    quietStarts();
    run(global().init(ServiceInfo{std::nullopt, Config::CI_COMMIT_SHA}));
    connect();
    clock.advance(3000ms);
    engine->pushRouteStatus(42, QStringLiteral("PENDING_START"));
    drain();
    EXPECT_FALSE(access().isWaiting());
    qvtest::ChangeCount spy(&access());
    clock.advance(10000ms);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PellatineAccess, ALaterStartKeepsItsOwnTimeOut) {
    quietStarts();
    connect();
    clock.advance(6000ms);
    global().removeRoute(42);
    connect();
    clock.advance(4000ms); // the first start's time-out would fall here
    EXPECT_TRUE(access().isWaiting());
    clock.advance(6000ms);
    EXPECT_FALSE(access().isWaiting());
}

TEST_F(PellatineAccess, ARefusedStartIsShownAndEndsTheWait) {
    engine->failWith("do_route_start", "sdk",
                     Json{{"code", qv::sim::sdk_code::internal_error}, {"message", "no nodes"}});
    auto out = connect();
    ASSERT_TRUE(out->ok()) << out->errorText();
    EXPECT_EQ(alerts.notices, QStringList{"Error: no nodes"});
    EXPECT_FALSE(access().isWaiting());
    EXPECT_TRUE(global().routes().empty());
}

TEST_F(PellatineAccess, ConnectWhileRunningStopsEveryRoute) {
    const std::int64_t a = engine->addActiveRoute(qvtest::privacyRouteJson());
    const std::int64_t b = engine->addActiveRoute(qvtest::privacyRouteJson());
    run(global().fetchRouteTable());
    // The access route, now reconnecting.
    QuorvaneRoute route = *global().routes().find(a);
    route.status = UserRouteStatus::RECONNECTING;
    global().putRoute(route);
    const std::size_t mark = engine->received().size();
    auto out = connect();
    ASSERT_TRUE(out->ok());
    EXPECT_EQ(requests(mark), (QStringList{"get_all_routes", "do_route_stop", "do_route_stop"}));
    EXPECT_EQ(engine->receivedFor("do_route_stop")[1].data["routeId"], b);
}

TEST_F(PellatineAccess, AutoRetryRule) {
    auto sent = [this](std::size_t mark) {
        std::vector<Json> out;
        for (std::size_t i = mark; i < engine->received().size(); ++i)
            out.push_back(engine->received()[i].data);
        return out;
    };
    std::size_t mark = engine->received().size();
    run(access().setAutoRetry(false));
    EXPECT_EQ(
        sent(mark),
        (std::vector<Json>{{{"settingType", "killSwitchOnly"},
                            {"autoRetryParams", {{"autoRetry", false}, {"killSwitch", false}}}},
                           {{"settingType", "autoRetryOnly"},
                            {"autoRetryParams", {{"autoRetry", false}, {"killSwitch", false}}}}}));
    mark = engine->received().size();
    run(access().setAutoRetry(true));
    EXPECT_EQ(sent(mark).size(), 1u);
    EXPECT_TRUE(access().autoRetry());
    mark = engine->received().size();
    run(access().setKillSwitch(true));
    EXPECT_EQ(
        sent(mark),
        (std::vector<Json>{{{"settingType", "killSwitchOnly"},
                            {"autoRetryParams", {{"autoRetry", false}, {"killSwitch", true}}}}}));
    EXPECT_TRUE(access().killSwitch());
    run(access().setAutoRetry(false));
    EXPECT_FALSE(access().killSwitch());
}

TEST_F(PellatineAccess, FetchBuildsThePools) {
    engine->state().nodeLists["pu"] =
        Json::array({node("10.0.0.1", "Germany", "Europe"), node("10.0.0.2", "France", "Europe")});
    engine->state().nodeLists["master"] = Json::array(
        {node("10.0.0.2", "France", "Europe"), node("10.0.0.3", "United States", "America")});
    engine->state().nodeLists["vantrel"] =
        Json::array({node("10.0.0.4", "Japan", "Asia"), node("10.0.0.1", "Germany", "Europe")});
    engine->state().accessRouteConstraint.reset();
    QuorvaneRouteConstraint leftOver;
    leftOver.pr = byCountry("Spain");
    access().replaceRouteConstraint(leftOver);

    const auto out = run(access().fetchData());
    ASSERT_TRUE(out.ok()) << out.errorText();
    QStringList addresses;
    for (const QuorvaneNode& n : access().allNodes())
        addresses.append(n.address);
    EXPECT_EQ(addresses, (QStringList{"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"}));
    EXPECT_EQ(access().getCountryPool(NodeRole::slave), (QStringList{"Germany", "France"}));
    EXPECT_EQ(access().getCountryPool(NodeRole::master), (QStringList{"France", "United States"}));
    EXPECT_EQ(access().getContinentPool(NodeRole::vant), (QStringList{"Asia", "Europe"}));
    EXPECT_EQ(access().getNodePool(NodeRole::pu2).size(), 2u);
    EXPECT_EQ(access().routeConstraint(), QuorvaneRouteConstraint{});

    const QuorvaneNode unknown = access().getNodeByIP("192.0.2.7");
    EXPECT_EQ(unknown.address, QStringLiteral("192.0.2.7"));
    EXPECT_EQ(unknown.country, QStringLiteral("unknown"));
    EXPECT_EQ(unknown.lat, 0);
    EXPECT_EQ(access().getNodeByIP("10.0.0.3").country, QStringLiteral("United States"));

    QuorvaneRouteConstraint both;
    both.ps1 = byIp("10.0.0.2");
    both.ps2 = byIp("10.0.0.2");
    access().replaceRouteConstraint(both);
    EXPECT_EQ(access().getNodeRole(access().getNodeByIP("10.0.0.2")), NodeRole::master);
    EXPECT_FALSE(access().getNodeRole(access().getNodeByIP("10.0.0.4")));
}

// Lists of thousands that share addresses: each node once, where it was first listed, found by
// its address; a later fetch of shorter lists forgets the nodes no longer listed.
TEST_F(PellatineAccess, LongListsKeepEachNodeOnceAndFindItByAddress) {
    const auto address = [](int i) {
        return "10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256);
    };
    const auto list = [&](int from, int to, const char* country) {
        Json nodes = Json::array();
        for (int i = from; i < to; ++i)
            nodes.push_back(node(address(i).c_str(), country, "Europe"));
        return nodes;
    };
    // pu 0..2999, master 1500..4499, vantrel 3000..5999 and 0..99 again
    engine->state().nodeLists["pu"] = list(0, 3000, "Germany");
    engine->state().nodeLists["master"] = list(1500, 4500, "France");
    Json vantrel = list(3000, 6000, "Spain");
    for (Json& again : list(0, 100, "Italy"))
        vantrel.push_back(again);
    engine->state().nodeLists["vantrel"] = vantrel;
    ASSERT_TRUE(run(access().fetchData()).ok());
    ASSERT_EQ(access().allNodes().size(), 6000u);
    for (int i = 0; i < 6000; ++i) {
        const QString at = QString::fromStdString(address(i));
        ASSERT_EQ(access().allNodes()[std::size_t(i)].address, at);
        // The first list that has it says where it is.
        EXPECT_EQ(access().getNodeByIP(at).country, i < 3000   ? "Germany"
                                                    : i < 4500 ? "France"
                                                               : "Spain")
            << at.toStdString();
    }
    EXPECT_EQ(access().getCountryPool(NodeRole::vant), (QStringList{"Spain", "Italy"}));

    engine->state().nodeLists["pu"] = list(1000, 2000, "Germany");
    engine->state().nodeLists["master"] = Json::array();
    engine->state().nodeLists["vantrel"] = list(5000, 5500, "Spain");
    ASSERT_TRUE(run(access().fetchData()).ok());
    ASSERT_EQ(access().allNodes().size(), 1500u);
    for (int i = 0; i < 6000; ++i) {
        const bool listed = (i >= 1000 && i < 2000) || (i >= 5000 && i < 5500);
        EXPECT_EQ(access().getNodeByIP(QString::fromStdString(address(i))).country,
                  listed ? (i < 2000 ? "Germany" : "Spain") : "unknown")
            << address(i);
    }
    EXPECT_EQ(access().allNodes().front().address, QString::fromStdString(address(1000)));
    EXPECT_EQ(access().allNodes().back().address, QString::fromStdString(address(5499)));

    // A first list long enough on its own, the others all repeats of it or empty.
    Json pu = list(0, 6000, "Germany");
    for (Json& other : list(6000, 6010, "Austria"))
        pu.push_back(other);
    engine->state().nodeLists["pu"] = pu;
    engine->state().nodeLists["master"] = list(5990, 6010, "France");
    engine->state().nodeLists["vantrel"] = Json::array();
    ASSERT_TRUE(run(access().fetchData()).ok());
    ASSERT_EQ(access().allNodes().size(), 6010u);
    EXPECT_EQ(access().getNodeByIP(QString::fromStdString(address(6005))).country, "Austria");
    for (NodeRole role : {NodeRole::pu1, NodeRole::pu2, NodeRole::slave})
        EXPECT_EQ(access().getCountryPool(role), (QStringList{"Germany", "Austria"}));
    EXPECT_EQ(access().getCountryPool(NodeRole::master), QStringList{"France"});
    EXPECT_EQ(access().getCountryPool(NodeRole::vant), QStringList{});

    // Lists long enough to be taken apart on several cores, repeats at both ends of each.
    engine->state().nodeLists["pu"] = list(0, 10000, "Germany");
    engine->state().nodeLists["master"] = list(5000, 15000, "France");
    vantrel = list(9990, 20000, "Spain");
    for (Json& again : list(0, 50, "Italy"))
        vantrel.push_back(again);
    for (Json& fresh : list(20000, 20010, "Portugal"))
        vantrel.push_back(fresh);
    engine->state().nodeLists["vantrel"] = vantrel;
    ASSERT_TRUE(run(access().fetchData()).ok());
    ASSERT_EQ(access().allNodes().size(), 20010u);
    for (int i = 0; i < 20010; ++i) {
        const QString at = QString::fromStdString(address(i));
        ASSERT_EQ(access().allNodes()[std::size_t(i)].address, at);
        ASSERT_EQ(access().getNodeByIP(at).country, i < 10000   ? "Germany"
                                                    : i < 15000 ? "France"
                                                    : i < 20000 ? "Spain"
                                                                : "Portugal")
            << at.toStdString();
    }
    EXPECT_EQ(access().getCountryPool(NodeRole::vant), (QStringList{"Spain", "Italy", "Portugal"}));
    EXPECT_EQ(access().getCountryPool(NodeRole::master), QStringList{"France"});
}

TEST_F(PellatineAccess, QuickNodeChoicesAreBothKept) {
    engine->state().accessRouteConstraint = QuorvaneRouteConstraint{}.toJson(true);
    engine->hold(QStringLiteral("do_set_access_route_constraint"));
    access().setNodeConstraint(NodeRole::pu1, byIp("10.0.0.1"));
    access().setNodeConstraint(NodeRole::vant, byCountry("France"));
    drain();
    // The second choice waits for the first save to be answered.
    EXPECT_EQ(count("do_set_access_route_constraint"), 1);
    engine->release(QStringLiteral("do_set_access_route_constraint"));
    drain();
    ASSERT_EQ(count("do_set_access_route_constraint"), 2);
    const Json stored = *engine->state().accessRouteConstraint;
    EXPECT_EQ(stored["pu1"]["ip"], "10.0.0.1");
    EXPECT_EQ(stored["pr"]["country"], "France");
    EXPECT_EQ(access().routeConstraint().pu1.ip, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(access().routeConstraint().pr.country, QStringLiteral("France"));
}

TEST_F(PellatineAccess, ConnectedNodeOfARole) {
    QuorvaneRoute route;
    route.id = 3;
    route.status = UserRouteStatus::ROUTE_ACTIVE;
    route.ps1 = QStringLiteral("10.0.0.31");
    route.ps2 = QStringLiteral("10.0.0.32");
    route.pr = QStringLiteral("10.0.0.35");
    global().putRoute(route);
    EXPECT_EQ(access().getConnectedNodeIP(NodeRole::master), QStringLiteral("10.0.0.31"));
    EXPECT_EQ(access().getConnectedNodeIP(NodeRole::slave), QStringLiteral("10.0.0.32"));
    global().setPlatformRouteRunning(true);
    EXPECT_FALSE(access().getConnectedNodeIP(NodeRole::vant));
}

TEST_F(PellatineAccess, MapToggle) {
    int width = 800;
    QSize resized;
    qv::shell_ports::install(
        qv::shell_ports::Window{[&] { return width; }, [&](QSize size) { resized = size; }});
    access().toggleMap();
    EXPECT_EQ(resized, QSize(1200, 720));
    width = 801;
    EXPECT_TRUE(access().screenBigEnoughForMap());
    access().toggleMap();
    EXPECT_EQ(resized, QSize(600, 720));
    qv::shell_ports::install(qv::shell_ports::Window{});
}

} // namespace
