// The Anonymisation Platform Access holder against the simulated service: its fetch, the rule
// table (create, edit, delete, import), the start and stop of a rule's route and the multi-route
// action.
#include <QFile>

#include "app/providers/platform_access_provider.h"
#include "app/utils/data_source.h"
#include "shared/errors.h"
#include "tests/support/feature_fixture.h"

using namespace std::chrono_literals;
using Status = PlatformAccessProvider::MultirouteSelectionStatus;

namespace {

// Tests a PlatformAccessProvider against a simulated service that starts with two stored rules,
// keys 1 and 2. SetUp loads them, and the tests then fill the holder's form, import files or start
// routes, comparing the holder's table with the service's stored JSON after each change. Routes
// live in the shared global state, while a rule records the route started for it, so status events
// have to reach both. Delays run on a hand-advanced clock, and most failures the user should see
// are read from the collected notices. The last tests cover the shortened filter text of a table
// cell and when it is requested again.
QString fixture(const char* name) {
    return QStringLiteral(QV_TEST_FIXTURES "/core/") + QString::fromLatin1(name);
}

class PlatformAccess : public qvtest::FeatureTest<PlatformAccessProvider> {
protected:
    // A fatal assertion in the base SetUp returns from that function only, so the failure is
    // checked here before the holder is used. Loading the rules is a precondition of the tests:
    // without it the table would be empty and the keys expected for new rules would be wrong.
    void SetUp() override {
        FeatureTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    }
    std::int64_t create(const QString& name, const QString& destinations = "tcp;any;80") {
        // The key is read before the save, because the next free key moves on once the rule is in
        // the table.
        const std::int64_t key = holder().nextKey();
        holder().setFilterName(name);
        holder().setDestinationFilter(destinations);
        auto out = run(holder().createNewRoute());
        // A non-fatal check, as ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(out.ok()) << out.errorText();
        return key;
    }
    // Reads what the service holds rather than what the holder shows. An absent key gives a null
    // Json, so is_object() tells a stored rule from a missing one.
    Json storedRule(std::int64_t key) const {
        const Json& rules = engine->state().platformRouteConstraints;
        const std::string k = std::to_string(key);
        return rules.contains(k) ? rules[k] : Json();
    }
    // Installs a picker that answers with the given path at once, then runs the import. The task
    // must succeed even for a file that is refused, since import failures are reported as notices
    // and not as exceptions.
    void importFile(const QString& path) {
        qv::shell_ports::install(qv::shell_ports::ImportFilePicker{
            [path]() -> QCoro::Task<std::optional<QString>> { co_return path; }});
        auto out = run(holder().selectConfigFile());
        ASSERT_TRUE(out.ok()) << out.errorText();
    }
};

TEST_F(PlatformAccess, FetchRetriesAPlatformErrorAfterFiveSeconds) {
    failPlatform("get_auto_retry_params");
    auto out = qvtest::startTask(holder().fetchData());
    // Waits until the retry is scheduled, so that the five seconds advanced next are counted from
    // the right moment.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return clock.nextDueIn() == 5000; }));
    clock.advance(5s);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_TRUE(out->ok()) << out->errorText();
    EXPECT_EQ(sent("get_auto_retry_params"), 2u);
    EXPECT_EQ(accessFetches(), 2);
    ASSERT_FALSE(holder().dataSources().isEmpty());
    EXPECT_EQ(holder().dataSources()[0], dataSourceStringToDisplay("local_traffic_capture"));
}

TEST_F(PlatformAccess, CreateEditAndDeleteKeepTheServicesOrderAndReachTheService) {
    const std::vector<std::int64_t> seeded = holder().platformRoutes().keys();
    ASSERT_EQ(seeded, (std::vector<std::int64_t>{1, 2}));
    QuorvaneNodeConstraint exit;
    exit.country = QStringLiteral("Germany");
    holder().setTempNodeConstraint(NodeRole::vant, exit);
    holder().setStartOnBoot(true);
    const std::int64_t key = create("Office", "tcp;any;80\nudp;9.9.9.9;53");
    // The next key after the seeded 1 and 2.
    EXPECT_EQ(key, 3);
    EXPECT_EQ(holder().platformRoutes().keys(), (std::vector<std::int64_t>{1, 2, 3}));
    const Json saved = storedRule(key);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["filterName"], "Office");
    EXPECT_EQ(saved["dataSource"], "local_traffic_capture");
    // Each line of the destination text becomes one filter: two lines, two filters, and the parse
    // request below reports the same size.
    EXPECT_EQ(saved["destinationFilters"].size(), 2u);
    EXPECT_EQ(saved["quorvaneRouteConstraint"]["pr"]["country"], "Germany");
    EXPECT_EQ(lastSent("get_parse_dest_filter")["destination_filters_size"], 2);
    // the form is cleared after a save
    EXPECT_TRUE(holder().filterName().isEmpty());
    EXPECT_FALSE(holder().startOnBoot());

    holder().setFilterName("Office 2");
    holder().setDestinationFilter("udp;any;53");
    ASSERT_TRUE(run(holder().editAndSaveRoute(key)).ok());
    EXPECT_EQ(storedRule(key)["filterName"], "Office 2");
    // The edit is checked in both places, because the service could have the new name while the
    // holder's table still shows the old one.
    EXPECT_EQ(holder().platformRoutes().find(key)->filterName, "Office 2");

    EXPECT_EQ(run(holder().displayDestinationFilter(key)).value,
              "Protocol: udp; Address: any; Port: 53");

    holder().clearCheckBox();
    holder().setSelected(1, true);
    // Both rules are ticked so that the deletion can be seen to remove the deleted key from the
    // selection and leave key 1 ticked.
    holder().setSelected(key, true);
    ASSERT_TRUE(run(holder().deletePlatformRoute(key)).ok());
    EXPECT_FALSE(holder().platformRoutes().contains(key));
    EXPECT_FALSE(storedRule(key).is_object());
    EXPECT_EQ(holder().selectedKeys(), (std::vector<std::int64_t>{1}));
    // With 3 deleted, the next key is 3 again: keys are reused, so a key held from before a
    // deletion may later mean another rule.
    EXPECT_EQ(holder().nextKey(), 3);
}

// Thousands of stored rules, in the service's order (not the keys'): each found by its key, and
// so after deletions at the front, in the middle and at the end.
TEST_F(PlatformAccess, ALongRuleTableKeepsItsOrderAndFindsEachRuleThroughDeletions) {
    const Json model = engine->state().platformRouteConstraints["1"];
    Json rules = Json::object();
    std::vector<std::int64_t> order;
    for (int i = 0; i < 2000; ++i) {
        // Even positions count up from 1 and odd ones count down from 3999, ending at 2001, so the
        // 2000 keys are distinct. The order is neither numeric nor alphabetical, so a table that
        // sorted its keys would fail.
        const std::int64_t key = i % 2 ? 4000 - i : i + 1; // 1, 3999, 3, 3997, ...
        Json rule = model;
        rule["Id"] = key;
        rule["filterName"] = "rule " + std::to_string(key);
        rules[std::to_string(key)] = std::move(rule);
        order.push_back(key);
    }
    engine->state().platformRouteConstraints = rules;
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    // Captures the expected order by reference, so each call compares with the list as shortened
    // so far. The lookup by key is checked for every rule, since a deletion shifts the positions
    // of those behind it.
    const auto expectTable = [&] {
        ASSERT_EQ(holder().platformRoutes().keys(), order);
        for (std::int64_t key : order) {
            const QuorvanePlatformRouteConstraint* rule = holder().platformRoutes().find(key);
            ASSERT_TRUE(rule) << key;
            EXPECT_EQ(rule->filterName, QStringLiteral("rule %1").arg(key));
        }
    };
    expectTable();
    // One above the highest key, 3999, and not above the last in order, which is 2001.
    EXPECT_EQ(holder().nextKey(), 4000);
    for (const int where : {0, 1, 2}) { // the front, the middle, the end
        // The position is taken from the already shortened list. The three passes delete position
        // 0 of 2000 (key 1), position 999 of 1999 (key 1001) and position 1997 of 1998 (key 2001).
        const std::size_t at = where == 0 ? 0 : where == 1 ? order.size() / 2 : order.size() - 1;
        const std::int64_t key = order[at];
        ASSERT_TRUE(run(holder().deletePlatformRoute(key)).ok());
        order.erase(order.begin() + std::ptrdiff_t(at));
        EXPECT_FALSE(holder().platformRoutes().contains(key));
        EXPECT_FALSE(storedRule(key).is_object());
        expectTable();
    }
}

TEST_F(PlatformAccess, ABadDestinationOrAFailedSaveLeavesNoRuleBehind) {
    holder().setFilterName("Broken");
    // Only two of the three fields, protocol, address and port, are given, so the text cannot be
    // parsed.
    holder().setDestinationFilter("tcp;any");
    auto bad = run(holder().createNewRoute());
    EXPECT_TRUE(bad.threw<QuorvaneSDKException>());
    EXPECT_EQ(holder().platformRoutes().size(), 2u);

    failSdk("do_set_platform_route_constraint", "disk full");
    holder().setDestinationFilter("tcp;any;80");
    auto refused = run(holder().createNewRoute());
    EXPECT_TRUE(refused.threw<QuorvaneSDKException>());
    // The save is refused after the destination has parsed, and the new rule must be absent from
    // the holder as well as from the service. Otherwise the table would show a rule that is lost
    // at the next fetch.
    EXPECT_EQ(holder().platformRoutes().keys(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(engine->state().platformRouteConstraints.size(), 2u);
}

TEST_F(PlatformAccess, ImportGivesFreshKeysInFileOrder) {
    importFile(fixture("platform_rules_good.json"));
    EXPECT_TRUE(alerts.notices.isEmpty()) << alerts.notices.join('|').toStdString();
    ASSERT_EQ(holder().platformRoutes().keys(), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(holder().platformRoutes().find(3)->filterName, "Mail");
    // The id inside the rule has to match the table key it was given, as an edit or a deletion
    // addresses the rule by that key.
    EXPECT_EQ(holder().platformRoutes().find(3)->id, 3);
    EXPECT_EQ(holder().platformRoutes().find(4)->filterName, "Web");
    EXPECT_FALSE(holder().platformRoutes().find(4)->route); // "Route" is not imported
    EXPECT_EQ(storedRule(5)["filterName"], "DNS");
}

TEST_F(PlatformAccess, ImportFailuresAreNamedAndNothingOfTheFileIsStored) {
    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"platform_rules_bad_entry.json", "Invalid JSON format. Rule 2 \"Broken\": "},
        {"platform_rules_hostile.json",
         "Invalid JSON format. Rule 3 \"Last\": the data source \"network_interface_eth0;"},
        {"platform_rules_object.json", "Invalid JSON format. The file holds no list of rules."},
        {"platform_rules_malformed.json", "Invalid JSON format."},
        {"no_such_file.json", "The file cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // All cases share one fixture, so the notices are emptied for each; the check for exactly
        // one notice would otherwise fail from the second case on.
        alerts.notices.clear();
        importFile(fixture(c.file));
        ASSERT_EQ(alerts.notices.size(), 1);
        // Only the beginning is compared, because some notices go on with details of the error.
        EXPECT_TRUE(alerts.notices[0].startsWith(QString::fromUtf8(c.shown)))
            << alerts.notices[0].toStdString();
        EXPECT_EQ(holder().platformRoutes().keys(), (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(engine->state().platformRouteConstraints.size(), 2u);
    }
    // Counted over all cases. In the first file the fault lies in rule 2, so a count of zero shows
    // that the whole list is checked before rule 1 is saved.
    EXPECT_EQ(sent("do_set_platform_route_constraint"), 0u);
}

TEST_F(PlatformAccess, AnImportOfTooManyRulesIsRefusedWhole) {
    QFile many(dir.file("many.json"));
    ASSERT_TRUE(many.open(QIODevice::WriteOnly));
    QByteArray text = "[";
    // The entries are empty objects, so the expected notice also shows that the number of rules is
    // judged before the content of any single one.
    for (int i = 0; i < 10000; ++i)
        text += i ? ",{}" : "{}";
    many.write(text + "]");
    many.close();
    importFile(many.fileName());
    EXPECT_EQ(alerts.notices,
              QStringList{"Invalid JSON format. The file holds more than 1000 rules."});
    EXPECT_EQ(sent("do_set_platform_route_constraint"), 0u);
}

TEST_F(PlatformAccess, AnOverLargeImportFileIsRefusedUnread) {
    QFile big(dir.file("big.json"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[");
    const QByteArray entry = R"({"filterName": "x", "destinationFilters": []},)";
    // Stops just past the limit. The last entry, without a comma, and the bracket then complete
    // the array, so the size is the only thing wrong with the file.
    while (big.size() <= PlatformAccessProvider::MAX_IMPORT_FILE_BYTES)
        big.write(entry);
    big.write(R"({"filterName": "x", "destinationFilters": []}])");
    big.close();
    importFile(big.fileName());
    ASSERT_EQ(alerts.notices.size(), 1);
    EXPECT_EQ(alerts.notices[0], "Invalid JSON format. The file is larger than 1 MB.");
    EXPECT_EQ(holder().platformRoutes().size(), 2u);
}

TEST_F(PlatformAccess, ADeeplyNestedImportFileIsRefusedAndEarlierRulesStay) {
    QFile deep(dir.file("deep.json"));
    ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
    // A deep member before other keys: parsing it crashed well under the size limit.
    deep.write(R"([{"note":)" + QByteArray(100000, '[') + QByteArray(100000, ']') +
               R"(,"filterName":"x","destinationFilters":[]}])");
    deep.close();
    importFile(deep.fileName());
    // The 200000 brackets stay well below the 1 MB limit, so the refusal comes from the nesting
    // and not from the size check.
    EXPECT_EQ(alerts.notices, QStringList{"Invalid JSON format."});
    EXPECT_EQ(engine->state().platformRouteConstraints.size(), 2u);
}

TEST_F(PlatformAccess, ExportWritesNothing) {
    ASSERT_TRUE(run(holder().exportConfigFile()).ok());
    EXPECT_EQ(alerts.notices, QStringList{"Export not supported on this platform."});
    EXPECT_EQ(sent("get_platform_route_constraint"), 2u);
}

TEST_F(PlatformAccess, ConnectRecordsTheRouteFollowsItsEventsAndDisconnects) {
    // Holding the statuses keeps the route in PENDING_START, so the waiting mark and the recorded
    // route can be checked before any event arrives.
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 1)).ok()); // no page shown any more
    EXPECT_EQ(sent("clear_inactive_routes"), 1u);
    EXPECT_EQ(sent("do_set_user_route_from_config"), 1u);
    EXPECT_EQ(global().applicationMode(), ApplicationMode::anonymisationPlatform);
    EXPECT_TRUE(global().platformRouteRunning());
    ASSERT_EQ(routes().size(), 1u);
    const std::int64_t id = routes()[0].id;
    EXPECT_EQ(holder().getRouteId(1), id);
    EXPECT_TRUE(holder().isWaiting(1));
    EXPECT_EQ(holder().getRouteStatusByKey(1), UserRouteStatus::PENDING_START);
    // The route is also saved inside the stored rule, which ties rule and route together on the
    // service's side.
    EXPECT_EQ(storedRule(1)["Route"]["id"], id);

    releaseStatuses();
    EXPECT_FALSE(holder().isWaiting(1));
    nextRouteStatus();
    EXPECT_EQ(holder().getRouteStatusByKey(1), UserRouteStatus::ROUTE_ACTIVE);
    EXPECT_TRUE(holder().isAnyRoutesActive());
    // the rule now records the route as the service reports it, with every hop
    const Json* served = engine->state().findRoute(id);
    ASSERT_TRUE(served);
    EXPECT_EQ(holder().getConnectedNodeIP(NodeRole::vant, 1),
              toQ((*served)["pr"].get<std::string>()));
    EXPECT_EQ(holder().getConnectedNodeIP(NodeRole::master, 1),
              toQ((*served)["ps1"].get<std::string>()));

    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 1)).ok());
    EXPECT_EQ(lastSent("do_route_stop")["routeId"], id);
    nextRouteStatus(); // stopping, then inactive
    nextRouteStatus();
    // Once the route is inactive the rule drops its record: the route id is empty, and the status
    // of a rule without a route reads ROUTE_INACTIVE.
    EXPECT_FALSE(holder().getRouteId(1));
    EXPECT_EQ(holder().getRouteStatusByKey(1), UserRouteStatus::ROUTE_INACTIVE);
}

TEST_F(PlatformAccess, ARebootEndsTheWaitAndItsTimeOut) {
    holdStatuses();
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 1)).ok());
    rebootMidWait([&] { return holder().isWaiting(1); });
}

TEST_F(PlatformAccess, RepeatedNodesOfTheStartedRuleAreRefused) {
    QuorvaneNodeConstraint same;
    same.ip = QStringLiteral("10.9.9.9");
    // The same address is given to two roles of one rule. Saving such a rule is allowed; the check
    // comes when it is started.
    holder().setTempNodeConstraint(NodeRole::pu1, same);
    holder().setTempNodeConstraint(NodeRole::master, same);
    const std::int64_t key = create("Twice the same node");
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, key)).ok());
    EXPECT_EQ(alerts.notices.back(), "Error: You have duplicated nodes");
    EXPECT_EQ(sent("do_set_user_route_from_config"), 0u);
    // The duplicate is found before anything is sent, so not even the connection settings of the
    // service have changed.
    EXPECT_EQ(sent("do_set_connection_settings"), 0u);
    EXPECT_FALSE(holder().isWaiting(key));
    EXPECT_EQ(holder().getRouteStatusByKey(key), UserRouteStatus::ROUTE_INACTIVE);
}

TEST_F(PlatformAccess, AStartRefusedByTheServiceDropsTheRuleFromTheSelection) {
    holder().clearCheckBox();
    holder().setSelected(1, true);
    holder().setSelected(2, true);
    failSdk("do_set_user_route_from_config", "no nodes");
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 1)).ok());
    EXPECT_EQ(alerts.notices.back(), "Error: no nodes");
    EXPECT_FALSE(holder().isWaiting(1));
    // Rule 2 stays ticked: a refusal takes only its own rule out of the selection.
    EXPECT_EQ(holder().selectedKeys(), (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(routes().empty());
}

TEST_F(PlatformAccess, MultiRouteConnectLaunchesEveryHundredMilliseconds) {
    create("Third");
    holder().getSelectedRouteIndicesForConnectDisconnect();
    ASSERT_EQ(holder().selectedKeys(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(holder().getButtonMessage(), Status::connectAll);
    EXPECT_EQ(toString(holder().getButtonMessage()), "MultirouteSelectionStatus.connectAll");

    std::vector<std::int64_t> launchedAt;
    // Records the clock time of each start request as it reaches the service, which is what the
    // spacing below is measured from.
    engine->onRequest([&](const qv::sim::SimRequest& r) {
        if (r.procedure == "do_set_user_route_from_config")
            launchedAt.push_back(clock.monotonicMs());
    });
    // Far longer than the 300 ms this test advances, so the routes are still in PENDING_START when
    // their status is checked.
    engine->setRouteDelay(60s);
    const std::int64_t t0 = clock.monotonicMs();
    // Started without waiting for its end, because the task pauses on the clock that the test
    // advances below.
    auto out = qvtest::startTask(holder().connectOrDisconnectMultipleRoutes(nullptr));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return launchedAt.size() == 1; }));
    clock.advance(100ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return launchedAt.size() == 2; }));
    clock.advance(100ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return launchedAt.size() == 3; }));
    // A pause follows the last launch too: starts at 0, 100 and 200 ms, and the action ends at 300
    // ms, not at 299.
    clock.advance(99ms);
    qvtest::pumpEvents();
    EXPECT_FALSE(out->done);
    clock.advance(1ms);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return out->done; }));
    EXPECT_EQ(launchedAt, (std::vector<std::int64_t>{t0, t0 + 100, t0 + 200}));
    EXPECT_EQ(sent("clear_inactive_routes"), 1u); // the single starts do not clean again
    ASSERT_TRUE(qvtest::pumpUntil([&] { return routes().size() == 3; }));
    for (std::int64_t key : {1, 2, 3})
        EXPECT_EQ(holder().getRouteStatusByKey(key), UserRouteStatus::PENDING_START) << key;

    // with every rule selected and every route running, the button disconnects them all
    for (QuorvaneRoute r : routes()) {
        // The statuses are set directly in the global state, which is enough for the button, as
        // its message follows from the selection and the route statuses.
        r.status = UserRouteStatus::ROUTE_ACTIVE;
        global().putRoute(r);
    }
    holder().getSelectedRouteIndicesForConnectDisconnect();
    EXPECT_EQ(holder().getButtonMessage(), Status::disconnectAll);
    holder().clearCheckBox();
    holder().setSelected(2, true);
    // All routes still run, but only one of three rules is ticked, so the message changes from all
    // to selected.
    EXPECT_EQ(holder().getButtonMessage(), Status::disconnectSelected);
}

TEST_F(PlatformAccess, RouteDetailsFillTheFormOnlyWhenAskedToKeepTheData) {
    ASSERT_TRUE(run(holder().showRouteDetails(2)).ok());
    EXPECT_TRUE(holder().filterName().isEmpty());
    // Without the flag the filters are not even sent to be serialised, so opening the details
    // leaves a form in use untouched.
    EXPECT_EQ(sent("do_serialise_dest_filter"), 0u);

    ASSERT_TRUE(run(holder().showRouteDetails(2, /*preserveData=*/true)).ok());
    EXPECT_EQ(holder().filterName(), "Research hosts through Asia");
    EXPECT_EQ(holder().destinationFilter(), "udp;10.20.0.1-10.20.0.99;53");
    EXPECT_EQ(holder().selectedDataSource(), dataSourceStringToDisplay("network_interface_eth0"));
    EXPECT_EQ(holder().dataSourceFilter(), "src 10.20.0.0/16");
    EXPECT_TRUE(holder().startOnBoot());

    // a refused serialisation leaves the field empty and says why
    failSdk("do_serialise_dest_filter", "bad filter");
    // The task still completes with a value, an empty string, so a caller learns of the refusal
    // from the notice and not from an exception.
    EXPECT_EQ(run(holder().serializeDestinationFilter(1)).value, QString());
    EXPECT_EQ(alerts.notices.back(), "Error: bad filter");
}

TEST_F(PlatformAccess, StopAllStopsEachRunningRuleAndSavesItWithoutItsRoute) {
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 1)).ok());
    ASSERT_TRUE(run(holder().connectOrDisconnect(nullptr, 2)).ok());
    nextRouteStatus();
    // The ids are taken before the stop, since afterwards the rules no longer record them.
    const std::vector<std::int64_t> ids{*holder().getRouteId(1), *holder().getRouteId(2)};
    // Forgets the requests of the two starts, so the counts below cover stopAllRoutes alone.
    engine->clearReceived();

    ASSERT_TRUE(run(holder().stopAllRoutes()).ok());
    const auto stops = engine->receivedFor("do_route_stop");
    ASSERT_EQ(stops.size(), 2u);
    // The stops go out in table order, rule 1 before rule 2.
    EXPECT_EQ(stops[0].data["routeId"], ids[0]);
    EXPECT_EQ(stops[1].data["routeId"], ids[1]);
    EXPECT_EQ(sent("do_set_platform_route_constraint"), 2u);
    for (std::int64_t key : {1, 2}) {
        EXPECT_FALSE(holder().getRouteId(key)) << key;
        // A null Route in the stored rule matters as much as the empty id in the holder: a stale
        // one would come back with the next fetch.
        EXPECT_TRUE(storedRule(key)["Route"].is_null()) << key;
    }
}

TEST_F(PlatformAccess, AnEventOfARouteThatNoRuleRecordsChangesNoRule) {
    engine->state().applicationMode = QStringLiteral("anonymisationPlatform");
    // The route is added on the service's side and not by starting a rule, so neither stored rule
    // holds its id.
    const std::int64_t id = engine->addActiveRoute(qvtest::privacyRouteJson());
    engine->pushRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    drain();
    drain();
    EXPECT_TRUE(global().routes().contains(id));
    EXPECT_GE(sent("get_platform_route_constraint"), 1u); // the holder looked
    // The event updates the global routes, but with no matching rule there is nothing to save.
    EXPECT_EQ(sent("do_set_platform_route_constraint"), 0u);
    EXPECT_FALSE(holder().getRouteId(1));
    EXPECT_FALSE(holder().getRouteId(2));
}

TEST_F(PlatformAccess, AutoRetryOffSendsTheKillSwitchFirst) {
    // The kill switch must be on first, otherwise turning off the retry would have nothing to
    // switch off.
    ASSERT_TRUE(run(holder().setKillSwitch(true)).ok());
    engine->clearReceived();
    ASSERT_TRUE(run(holder().setAutoRetry(false)).ok());
    const auto sets = engine->receivedFor("set_auto_retry_params");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_FALSE(holder().killSwitch());
    // The order is the point: the kill switch goes out in the first request and the retry in the
    // second, each naming the one setting it changes.
    EXPECT_NE(sets[0].data.dump().find("killSwitchOnly"), std::string::npos) << sets[0].data.dump();
    EXPECT_NE(sets[1].data.dump().find("autoRetryOnly"), std::string::npos) << sets[1].data.dump();
}

TEST_F(PlatformAccess, FormWritesNotifyButTypedTextAndTicksDoNot) {
    qvtest::ChangeCount spy(&holder());
    holder().setFilterName("Office");
    holder().setDestinationFilter("tcp;any;80");
    holder().setDataSourceFilter("port 80");
    holder().setSelected(2, true);
    holder().setSelected(1, true);
    // If the repeated tick added a second entry, the single untick below could leave one behind
    // and the selection would not be just key 1.
    holder().setSelected(2, true); // a key is selected once
    holder().setSelected(2, false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(holder().selectedKeys(), std::vector<std::int64_t>{1});
    EXPECT_EQ(holder().filterName(), "Office");

    holder().setRouteConstraint(QuorvaneRouteConstraint{});
    holder().setRefreshPeriod(QStringLiteral("5m"));
    holder().setStartOnBoot(true);
    // One notification for each of the three calls above; the typed text and the ticks before them
    // added none.
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(holder().refreshPeriod(), "5m");
}

} // namespace

TEST_F(PlatformAccess, TheCellTextSerialisesOnlyTheFiltersItShows) {
    // Up to five filters are shown in full. From six on, the cell has five filter lines and a line
    // "…", and six filters are sent however long the list is, so 20000 cost no more than 6.
    const struct {
        int filters;
        std::size_t asked; // filters sent to be serialised
        int lines;
        bool cut;
    } cases[] = {{1, 1, 1, false}, {5, 5, 5, false}, {6, 6, 6, true}, {20000, 6, 6, true}};
    Json& rule = engine->state().platformRouteConstraints["1"];
    // A copy, because the array it comes from is replaced in the loop. The rule itself is a
    // reference into the service's state, so each change is what the next fetch returns.
    const Json model = rule["destinationFilters"][0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filters);
        Json filters = Json::array();
        for (int i = 0; i < c.filters; ++i) {
            Json f = model;
            // Each filter's port is its index, so the first line must end in "Port: 0", which
            // shows that the cell starts at the head of the list.
            f["ports"] = Json{{"any", false},
                              {"values", {{{"kind", "value"}, {"value", std::to_string(i)}}}}};
            filters.push_back(std::move(f));
        }
        rule["destinationFilters"] = std::move(filters);
        ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
        const std::size_t before = sent("do_serialise_dest_filter");
        // The first call has no text yet and starts the request; the text is there on a later
        // call, once the answer has arrived.
        EXPECT_FALSE(holder().destinationFilterText(1));
        ASSERT_TRUE(
            qvtest::pumpUntil([&] { return holder().destinationFilterText(1).has_value(); }));
        // pumpUntil may call destinationFilterText many times while the answer is pending, and
        // still only one request goes out.
        EXPECT_EQ(sent("do_serialise_dest_filter"), before + 1);
        EXPECT_EQ(lastSent("do_serialise_dest_filter")["protocols"].size(), c.asked);
        const QStringList lines = holder().destinationFilterText(1)->split('\n');
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("Port: 0")))
            << lines.first().toStdString();
        EXPECT_EQ(lines.last() == QStringLiteral("…"), c.cut);
    }
    // The whole list is still there for the editor.
    auto all = run(holder().displayDestinationFilter(1));
    ASSERT_TRUE(all.ok());
    // 20000 lines are joined by 19999 line breaks, so nothing is cut here.
    EXPECT_EQ(all.value->count('\n'), 19999);
}

// The cell's text is asked for once per list: a redraw, or the same list read again, asks nothing
// more; a list that differs anywhere, also past the lines the cell shows, is asked for again.
TEST_F(PlatformAccess, TheCellTextIsAskedForAgainOnlyWhenTheListChanges) {
    Json& rule = engine->state().platformRouteConstraints["1"];
    const Json model = rule["destinationFilters"][0];
    Json filters = Json::array();
    for (int i = 0; i < 20; ++i) {
        Json f = model;
        f["ports"] =
            Json{{"any", false}, {"values", {{{"kind", "value"}, {"value", std::to_string(i)}}}}};
        filters.push_back(std::move(f));
    }
    rule["destinationFilters"] = filters;
    const auto asks = [&] { return sent("do_serialise_dest_filter"); };
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    EXPECT_FALSE(holder().destinationFilterText(1));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return holder().destinationFilterText(1).has_value(); }));
    const std::size_t first = asks();

    EXPECT_TRUE(holder().destinationFilterText(1));
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    // The text is there straight after the fetch, with no pumping in between: an equal list keeps
    // the text already received.
    EXPECT_TRUE(holder().destinationFilterText(1));
    EXPECT_EQ(asks(), first);

    // Changes the last of 20 filters, which the cell does not show, so comparing only the visible
    // lines would miss it.
    rule["destinationFilters"][19]["ports"]["values"][0]["value"] = "last";
    ASSERT_TRUE(run(holder().fetchRouteConstraints()).ok());
    // The old text is dropped as soon as the changed list is read, so the cell does not show text
    // of a list that is gone.
    EXPECT_FALSE(holder().destinationFilterText(1));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return holder().destinationFilterText(1).has_value(); }));
    EXPECT_EQ(asks(), first + 1);
}
