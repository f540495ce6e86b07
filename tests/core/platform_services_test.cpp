// The Anonymisation Platform Services holder against the simulated service: its fetch, the rule
// of a service, the tunnel and privacy routes of a service's start, and the route events.
#include "app/providers/platform_services_provider.h"
#include "tests/support/feature_fixture.h"
#include "tools/service_sim/sim_scenarios.h"

using namespace std::chrono_literals;

namespace {

class PlatformServices : public qvtest::FeatureTest<PlatformServicesProvider> {
protected:
    // Loads the stored rules before the list, so that both are there when a test begins. The last
    // check matters because the tests that use it index services() directly.
    void fetch() {
        ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
        auto out = run(holder().fetchData(true));
        ASSERT_TRUE(out.ok()) << out.errorText();
        ASSERT_FALSE(holder().services().empty());
    }
};

// The call that fails comes after the service list has been asked for, and the list is counted
// twice at the end: a retry runs the whole fetch again, not just the failed call.
TEST_F(PlatformServices, FetchRetriesAPlatformErrorAndBuildsARulePerService) {
    failPlatform("get_ap_service_auto_retry_params");
    auto out = qvtest::startTask(holder().fetchData(true));
    // Wait until the retry is due in 5000 ms before moving the clock. Advancing it earlier would
    // pass no timer, and the fetch would then wait for time that never comes.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    EXPECT_FALSE(holder().isReady());
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_TRUE(holder().isReady());
    EXPECT_EQ(sent("get_user_services_accesses"), 2u);
    ASSERT_EQ(holder().serviceConstraints().size(), holder().services().size());
    // a service listed for the first time gets the default rule, in the list's order
    const auto ids = holder().serviceConstraints().keys();
    // Compares by position as well as by id, since the rules must follow the order of the service
    // list.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], holder().services()[i].id);
        const auto& rule = *holder().serviceConstraints().find(ids[i]);
        EXPECT_EQ(rule.refreshPeriod, "Off");
        EXPECT_EQ(rule.dataSource, "local_traffic_capture");
        EXPECT_FALSE(rule.route);
    }
}

// Thousands of services, every fourth with stored settings: a rule per service in the list's
// order, each found by its service's id with its own settings; services the list drops on a later
// fetch are gone, and the others keep their place and their settings.
TEST_F(PlatformServices, ALongServiceListKeepsItsOrderAndFindsEachRuleThroughRemovals) {
    qv::sim::fillServices(engine->state(), 2000);
    Json& services = engine->state().services;
    // The model is a copy, taken before the stored rules are replaced below. It needs at least one
    // rule in the simulated state, as begin() is read without a check.
    const Json model = engine->state().apServiceRouteConstraints.begin().value();
    Json stored = Json::object();
    for (std::size_t i = 0; i < services.size(); i += 4) {
        Json rule = model;
        rule["refreshPeriod"] = "30m";
        // The rule carries its service as well as being keyed by the service's id, and expectRules
        // checks that the two agree.
        rule["quorvaneServices"] = services[i];
        stored[services[i]["_id"].get<std::string>()] = std::move(rule);
    }
    engine->state().apServiceRouteConstraints = std::move(stored);
    // Run before and after the removals. It reads the engine's list through a reference, so the
    // second run expects the shortened list without being told what was removed.
    const auto expectRules = [&] {
        std::vector<QString> ids;
        for (const Json& service : services)
            ids.push_back(QString::fromStdString(service["_id"].get<std::string>()));
        ASSERT_EQ(holder().serviceConstraints().keys(), ids);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const QuorvaneAnonServiceConstraint* rule = holder().serviceConstraints().find(ids[i]);
            ASSERT_TRUE(rule) << ids[i].toStdString();
            EXPECT_EQ(rule->quorvaneServices.id, ids[i]);
            // The fixture's services, numbered: every fourth of the first list was stored.
            const int number = ids[i].mid(6).toInt(nullptr, 16);
            // The number is read from the id, not from the position, because the removals shift
            // positions: after the first service goes, number 4 stands at index 3 and must still
            // have "30m", while number 5 has "Off".
            EXPECT_EQ(rule->refreshPeriod, number % 4 == 0 ? "30m" : "Off") << number;
        }
    };
    fetch();
    expectRules();

    // Taken before the erasures, since services[0] is another service afterwards.
    const QString first = QString::fromStdString(services[0]["_id"].get<std::string>());
    auto& list = services.get_ref<Json::array_t&>();
    // One service goes from the end, one from the middle and one from the front. The middle index
    // uses the size already reduced: 1999 / 2 = 999. This leaves 1997 services and covers a
    // removal at each kind of position.
    list.erase(list.end() - 1);
    list.erase(list.begin() + std::ptrdiff_t(list.size() / 2));
    list.erase(list.begin());
    // Only the list is fetched again; the test does not call fetchRouteConstraints() a second
    // time, yet the settings must still be there.
    ASSERT_TRUE(run(holder().fetchData(false)).ok());
    expectRules();
    EXPECT_FALSE(holder().serviceConstraints().contains(first));
}

// Every fourth service stored with settings of its own, on a short list and on lists long enough
// to be made into rules elsewhere: each stored setting reaches its service's rule, the others get
// the defaults, and a second fetch keeps them all.
TEST_F(PlatformServices, EachStoredSettingReachesItsServiceOnShortAndLongLists) {
    const std::vector<int> sizes = {40, 4000};
    for (const int size : sizes) {
        SCOPED_TRACE(size);
        qv::sim::fillServices(engine->state(), size);
        const Json& services = engine->state().services;
        // On the second size the model is a rule stored by the first pass. That does no harm, as
        // the fields that vary are all written again below.
        const Json model = engine->state().apServiceRouteConstraints.begin().value();
        static const char* periods[] = {"Off", "30m", "1h", "Auto"};
        Json stored = Json::object();
        for (std::size_t i = 0; i < services.size(); i += 4) {
            Json rule = model;
            // The stored services are at 0, 4, 8, 12 and so on, so i / 4 steps through the periods
            // one at a time: 0 gives "Off", 4 gives "30m", 8 gives "1h", 12 gives "Auto" and 16
            // gives "Off" again.
            rule["refreshPeriod"] = periods[(i / 4) % 4];
            rule["startOnBoot"] = i % 3 == 0;
            rule["dataSourceFilter"] = "port " + std::to_string(i);
            // Every second stored rule has no data source: 0 and 8 are empty, 4 gets "eth4". The
            // empty ones test the fall back to the default source.
            rule["dataSource"] = i % 8 == 0 ? std::string() : "eth" + std::to_string(i);
            rule["quorvaneServices"] = services[i];
            stored[services[i]["_id"].get<std::string>()] = std::move(rule);
        }
        engine->state().apServiceRouteConstraints = std::move(stored);
        ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
        // A copy, not a reference: the fetches below change the holder's rules, and this keeps
        // what was stored to compare with. Before the list is fetched it holds the stored services
        // only, 10 of 40 or 1000 of 4000.
        const PlatformServicesProvider::ServiceRules before = holder().serviceConstraints();
        ASSERT_EQ(before.size(), std::size_t(size / 4));
        // The second round starts from rules the first one built, so it shows that merging again
        // neither loses a setting nor puts a default over it.
        for (int fetch = 0; fetch < 2; ++fetch) {
            auto out = run(holder().fetchData(true));
            ASSERT_TRUE(out.ok()) << out.errorText();
            ASSERT_EQ(holder().serviceConstraints().size(), std::size_t(size));
            for (std::size_t i = 0; i < services.size(); ++i) {
                const QString id = QString::fromStdString(services[i]["_id"].get<std::string>());
                const QuorvaneAnonServiceConstraint* rule = holder().serviceConstraints().find(id);
                ASSERT_TRUE(rule) << i;
                EXPECT_EQ(rule->quorvaneServices.id, id);
                const QuorvaneAnonServiceConstraint* kept = before.find(id);
                // A service without a stored rule gets the defaults, and its two chains are those
                // the holder's form has at that moment.
                if (!kept) {
                    EXPECT_EQ(rule->refreshPeriod, "Off") << i;
                    EXPECT_FALSE(rule->startOnBoot) << i;
                    EXPECT_EQ(rule->dataSource, "local_traffic_capture") << i;
                    EXPECT_EQ(rule->tunnelRouteConstraint, holder().tunnelRouteConstraint());
                    EXPECT_EQ(rule->quorvaneRouteConstraint, holder().routeConstraint());
                    continue;
                }
                EXPECT_EQ(rule->refreshPeriod, kept->refreshPeriod) << i;
                EXPECT_EQ(rule->startOnBoot, kept->startOnBoot) << i;
                EXPECT_EQ(rule->dataSourceFilter, kept->dataSourceFilter) << i;
                // The data source is the one stored setting that may change on the way: an empty
                // one is replaced by the default, any other is kept.
                EXPECT_EQ(rule->dataSource, kept->dataSource.isEmpty()
                                                ? QStringLiteral("local_traffic_capture")
                                                : kept->dataSource)
                    << i;
                EXPECT_EQ(rule->tunnelRouteConstraint, kept->tunnelRouteConstraint) << i;
                EXPECT_EQ(rule->quorvaneRouteConstraint, kept->quorvaneRouteConstraint) << i;
            }
        }
    }
}

// The stored rules of every fourth service, each with settings of its own.
void storeEveryFourth(qv::sim::SimState& state) {
    const Json model = state.apServiceRouteConstraints.begin().value();
    Json stored = Json::object();
    for (std::size_t i = 0; i < state.services.size(); i += 4) {
        Json rule = model;
        rule["refreshPeriod"] = "30m";
        rule["dataSourceFilter"] = "port " + std::to_string(i);
        rule["quorvaneServices"] = state.services[i];
        stored[state.services[i]["_id"].get<std::string>()] = std::move(rule);
    }
    state.apServiceRouteConstraints = std::move(stored);
}

// The stored rules are asked for first, but the list may be made into rules before their reply
// is taken: either way each listed service has one row, in the list's order, with what was stored
// for it, and the table's keys are those rows.
TEST_F(PlatformServices, StoredRulesReachTheListedServicesInEitherReplyOrder) {
    struct Case {
        int size;
        bool listFirst;
    };
    for (const Case c : {Case{40, false}, Case{40, true}, Case{4000, false}, Case{4000, true}}) {
        SCOPED_TRACE(testing::Message() << c.size << (c.listFirst ? " list first" : ""));
        // The same holder serves the four cases, so the rules of the one before must go first.
        holder().reset();
        qv::sim::fillServices(engine->state(), c.size);
        storeEveryFourth(engine->state());
        // The request still goes out, but its reply is kept back until release(), so the list is
        // fetched to its end before the stored rules arrive.
        if (c.listFirst)
            engine->hold(QStringLiteral("get_ap_service_route_constraint"));
        // Requests add up over the cases, so the count is taken relative to this one.
        const std::size_t asked = sent("get_ap_service_route_constraint");
        auto stored = qvtest::startTask(holder().fetchRouteConstraints());
        // The request must have left before the list is fetched; otherwise the case would not test
        // that the stored rules are asked for first.
        ASSERT_TRUE(qvtest::pumpUntil(
            [&] { return sent("get_ap_service_route_constraint") == asked + 1; }));
        auto listed = run(holder().fetchData(true));
        ASSERT_TRUE(listed.ok()) << listed.errorText();
        if (c.listFirst)
            engine->release(QStringLiteral("get_ap_service_route_constraint"));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return stored->done; }));

        const Json& services = engine->state().services;
        ASSERT_EQ(holder().serviceConstraints().size(), services.size());
        const QVTableKeys* keys = holder().tableKeys();
        ASSERT_TRUE(keys);
        ASSERT_EQ(keys->size(), int(services.size()));
        for (std::size_t i = 0; i < services.size(); ++i) {
            const QString id = QString::fromStdString(services[i]["_id"].get<std::string>());
            // The table's keys and the rules are two sequences that must match row by row. A late
            // reply that added its rules at the end, or reordered them, would fail here even if
            // each rule were found by its id.
            EXPECT_EQ(keys->keys()[qsizetype(i)], id) << i;
            EXPECT_EQ((holder().serviceConstraints().begin() + std::ptrdiff_t(i))->first, id) << i;
            const QuorvaneAnonServiceConstraint* rule = holder().serviceConstraints().find(id);
            ASSERT_TRUE(rule) << i;
            // For example, the service at 4 has "30m" and "port 4", and the one at 5 has "Off" and
            // no filter, in both orders of the replies.
            EXPECT_EQ(rule->refreshPeriod, i % 4 == 0 ? "30m" : "Off") << i;
            EXPECT_EQ(rule->dataSourceFilter,
                      i % 4 == 0 ? QStringLiteral("port %1").arg(i) : QString())
                << i;
        }
    }
}

// The list does not wait for the node lists: it is asked for while they are still unanswered.
TEST_F(PlatformServices, TheListIsAskedForWithoutWaitingForTheNodes) {
    engine->hold(QStringLiteral("get_nodes_list"));
    auto out = qvtest::startTask(holder().fetchData(true));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return sent("get_user_services_accesses") == 1; }));
    // The list has been asked for, but the fetch as a whole still needs the node lists before it
    // can end.
    EXPECT_FALSE(out->done);
    engine->release(QStringLiteral("get_nodes_list"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_TRUE(holder().isReady());
    EXPECT_EQ(holder().serviceConstraints().size(), holder().services().size());
}

// A long list is made into rules off the main loop: a reset before they are ready drops them, so
// that the fetch after it shows its own list only.
TEST_F(PlatformServices, RulesOfALongListStillBeingMadeAtAResetAreDropped) {
    qv::sim::fillServices(engine->state(), 3000);
    // The rules are being made while the data sources are asked for.
    engine->hold(QStringLiteral("get_data_source"));
    auto dropped = qvtest::startTask(holder().fetchData(true));
    // Once the data sources are asked for, the fetch has the list and is held at a known point, so
    // the reset falls in the middle of it every time.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return sent("get_data_source") == 1; }));
    holder().reset();
    EXPECT_TRUE(holder().serviceConstraints().empty());
    auto& list = engine->state().services.get_ref<Json::array_t&>();
    // The second fetch sees 2000 of the 3000 services, so rules left over from the first would
    // show as extra keys.
    list.erase(list.begin(), list.begin() + 1000);
    // Lets the abandoned fetch go on, so that it has the chance to write its old rules or send its
    // next request. The checks below show that it does neither.
    engine->release(QStringLiteral("get_data_source"));
    auto out = run(holder().fetchData(true));
    ASSERT_TRUE(out.ok()) << out.errorText();
    // The dropped fetch went no further.
    EXPECT_EQ(sent("get_ap_service_auto_retry_params"), 1u);
    std::vector<QString> ids;
    for (const Json& service : engine->state().services)
        ids.push_back(QString::fromStdString(service["_id"].get<std::string>()));
    EXPECT_EQ(holder().serviceConstraints().keys(), ids);
    EXPECT_TRUE(holder().isReady());
}

// Follows one service through its whole life: the form is filled in and saved as the service's
// rule, the start sends that rule, the status events move the route from waiting to active, and a
// second press stops it.
TEST_F(PlatformServices, AServiceStartsItsTunnelWithBothChainsAndFollowsTheEvents) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[0];
    QuorvaneNodeConstraint exit;
    exit.country = QStringLiteral("Germany");
    // The two chains are edited separately, told apart by the last argument. Different roles and
    // countries are used so that a mix-up of the chains would show in the request.
    holder().setTempNodeConstraint(NodeRole::vant, exit, RouteConstraintType::tunnel);
    QuorvaneNodeConstraint entry;
    entry.country = QStringLiteral("France");
    holder().setTempNodeConstraint(NodeRole::pu1, entry, RouteConstraintType::privacy);
    EXPECT_EQ(holder().getNodeConstraint(NodeRole::vant, RouteConstraintType::tunnel).country,
              "Germany");
    holder().setRefreshPeriod(QStringLiteral("1 hour"), access.id);
    holder().setStartOnBoot(true);
    // Saving writes the form to the service's rule and then puts the form back to its defaults,
    // which is why the refresh period reads "Off" just below.
    ASSERT_TRUE(run(holder().editAndSaveRoute(access.id)).ok());
    EXPECT_TRUE(alerts.notices.isEmpty()) << alerts.notices.join('|').toStdString();
    EXPECT_EQ(holder().refreshPeriod(), "Off");
    const Json stored = lastSent("do_set_ap_service_route_constraint");
    EXPECT_EQ(stored["key"], access.id.toStdString()) << stored.dump();

    // Holding the status events back keeps the route in its waiting state long enough to be
    // checked.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
    EXPECT_TRUE(alerts.notices.isEmpty()) << alerts.notices.join('|').toStdString();
    EXPECT_EQ(global().applicationMode(), ApplicationMode::anonymisationServices);
    const Json start = lastSent("do_route_start");
    EXPECT_EQ(start["mode"], "tunnel");
    const Json& rule = start["serviceConstraints"];
    // The tunnel chain's vant hop is sent under the key "pr", whereas pu1 keeps its name in the
    // privacy chain.
    EXPECT_EQ(rule["tunnelRouteConstraint"]["pr"]["country"], "Germany") << start.dump();
    EXPECT_EQ(rule["quorvaneRouteConstraint"]["pu1"]["country"], "France");
    EXPECT_EQ(rule["refreshPeriod"], "Off"); // whatever the rule says
    EXPECT_EQ(rule["startOnBoot"], false);
    // The start overrides the period and the start on boot in the request only; the saved rule
    // still has "1 hour".
    EXPECT_EQ(holder().serviceConstraints().find(access.id)->refreshPeriod, "1 hour");

    ASSERT_EQ(routes().size(), 1u);
    const std::int64_t id = routes()[0].id;
    EXPECT_EQ(routes()[0].service->id, access.id);
    EXPECT_TRUE(holder().isWaiting(access.id));
    EXPECT_EQ(holder().getRouteStatusByKey(access.id), UserRouteStatus::PENDING_START);

    // The first status event ends the wait, and the next one makes the route active.
    releaseStatuses();
    EXPECT_FALSE(holder().isWaiting(access.id));
    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatusByKey(access.id), UserRouteStatus::ROUTE_ACTIVE);
    EXPECT_TRUE(holder().isServiceActive(access.id));

    // The same call now stops the route, because its status is active. The stop names the route by
    // the id taken earlier, not by the service.
    ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], id);
}

TEST_F(PlatformServices, SelectAllTakesTheOnlineServicesAndAnOfflineOneCannotBeChecked) {
    fetch();
    std::vector<QString> online;
    QString offline;
    // Both branches must have type void, as push_back() has, hence the cast. If several services
    // are offline, the last one is kept.
    for (const QuorvaneTenantAccess& service : holder().services())
        (service.active ? online.push_back(service.id) : void(offline = service.id));
    ASSERT_FALSE(offline.isEmpty());
    // Despite its name this call makes the selection: with no route running it ticks the online
    // services, in the order of the list.
    holder().getSelectedRouteIndices();
    EXPECT_EQ(holder().selectedKeys(), online);
    EXPECT_FALSE(holder().canSelectCheckbox(offline));
    EXPECT_EQ(holder().getButtonMessage(),
              PlatformServicesProvider::MultirouteSelectionStatus::connectSelected);

    // with a route running, select-all takes only the running services
    const QuorvaneTenantAccess first = holder().services()[0];
    ASSERT_TRUE(run(holder().connectOrDisconnect(first.id, nullptr, first)).ok());
    holder().getSelectedRouteIndices();
    EXPECT_EQ(holder().selectedKeys(), std::vector<QString>{first.id});
}

TEST_F(PlatformServices, AMultiRouteStartWithAServiceLackingItsPrivacyChainStartsNone) {
    fetch();
    const QString first = holder().services()[0].id;
    const QString second = holder().services()[1].id;
    QuorvaneAnonServiceConstraint lacking = *holder().serviceConstraints().find(second);
    // Only the second service loses its chain. The first could be started by itself, so a count of
    // zero starts shows that the whole selection is checked before anything is sent.
    lacking.quorvaneRouteConstraint.reset();
    ASSERT_TRUE(run(holder().updateRouteConstraintTable(lacking, second)).ok());
    holder().clearCheckBox();
    holder().setSelected(first, true);
    holder().setSelected(second, true);
    ASSERT_TRUE(run(holder().connectOrDisconnectMultipleRoutes(nullptr)).ok());
    // Gives a start that was delayed or queued the time to go out, so that the zero below means
    // none was sent rather than none yet.
    clock.advance(1s);
    drain();
    EXPECT_EQ(sent("do_route_start"), 0u);
    EXPECT_EQ(alerts.notices, QStringList{"Unknown error, please try again."});
}

// Two roles of one chain get the same address. Saving accepts this; the refusal comes at the
// start, before any request is sent and without leaving the service waiting.
TEST_F(PlatformServices, RepeatedNodesInTheStoredPrivacyChainRefuseTheStart) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[0];
    QuorvaneNodeConstraint same;
    same.ip = QStringLiteral("10.7.7.7");
    holder().setTempNodeConstraint(NodeRole::pu1, same, RouteConstraintType::privacy);
    holder().setTempNodeConstraint(NodeRole::vant, same, RouteConstraintType::privacy);
    ASSERT_TRUE(run(holder().editAndSaveRoute(access.id)).ok());
    ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
    EXPECT_EQ(alerts.notices.back(), "Error: You have duplicated nodes");
    EXPECT_EQ(sent("do_route_start"), 0u);
    EXPECT_FALSE(holder().isWaiting(access.id));
}

TEST_F(PlatformServices, ARebootEndsTheWaitAndItsTimeOut) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[0];
    // Without this the first status event could end the wait before the reboot does.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
    rebootMidWait([&] { return holder().isWaiting(access.id); });
}

// A running program follows a route event by reading the stored rules back; an ending one does
// not (the reply of a long table would hold the shut-down's last steps), yet its wait still ends.
TEST_F(PlatformServices, ARouteEventReadsTheStoredRulesBackUnlessTheProgramIsEnding) {
    struct Case {
        const char* name;
        std::size_t service;
        bool ending;
        std::size_t reads;
    };
    fetch();
    // The ending case has to come last, as it empties the tables that the loop reads its service
    // from. It uses the second service because the first already has a route by then.
    for (const Case& c : {Case{"running", 0, false, 1}, Case{"ending", 1, true, 0}}) {
        SCOPED_TRACE(c.name);
        const QuorvaneTenantAccess access = holder().services()[c.service];
        holdStatuses();
        ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
        ASSERT_TRUE(holder().isWaiting(access.id));
        // The shut-down begins after the start and before its events, so the wait is already open
        // and the held events arrive at a program that is ending.
        if (c.ending)
            holder().beginShutDown();
        const std::size_t before = sent("get_ap_service_route_constraint");
        releaseStatuses();
        // Only the reads caused by the released events count: one for a running program, none for
        // an ending one.
        EXPECT_EQ(sent("get_ap_service_route_constraint") - before, c.reads);
        EXPECT_FALSE(holder().isWaiting(access.id));
        // An ending program lets its tables go while the link closes.
        EXPECT_EQ(holder().serviceConstraints().empty(), c.ending);
        EXPECT_EQ(holder().services().empty(), c.ending);
    }
}

TEST_F(PlatformServices, AFailedStartAlertsAndEndsTheWait) {
    fetch();
    const QuorvaneTenantAccess access = holder().services()[1];
    failSdk("do_route_start", "tunnel refused");
    // The call itself ends well although the service refused the start: the failure reaches the
    // user as a notice, not as the task's result.
    ASSERT_TRUE(run(holder().connectOrDisconnect(access.id, nullptr, access)).ok());
    EXPECT_EQ(alerts.notices.back(), "Error: tunnel refused");
    EXPECT_FALSE(holder().isWaiting(access.id));
    EXPECT_TRUE(routes().empty());
}

// Typed text and ticks change the holder without telling its listeners, while the three form
// writes below notify once each, giving exactly 3.
TEST_F(PlatformServices, FormWritesNotifyButTypedTextAndTicksDoNot) {
    qvtest::ChangeCount spy(&holder());
    holder().setDataSourceFilter("port 80");
    holder().setSelected("a", true);
    holder().setSelected("b", true);
    // Ticking a, then b, then clearing a leaves b alone. Neither key is a listed service, so
    // setSelected() takes keys the list does not have.
    holder().setSelected("a", false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(holder().selectedKeys(), std::vector<QString>{"b"});

    QuorvaneRouteConstraint chain;
    chain.pu1.country = QStringLiteral("France");
    holder().setTunnelRouteConstraint(chain);
    holder().setRouteConstraint(QuorvaneRouteConstraint{});
    holder().setStartOnBoot(true);
    EXPECT_EQ(spy.count(), 3);
    // Reads the chain back by role and type, and shows that writing the privacy chain afterwards
    // left the tunnel chain alone.
    EXPECT_EQ(holder().getNodeConstraint(NodeRole::pu1, RouteConstraintType::tunnel).country,
              "France");
}

} // namespace
