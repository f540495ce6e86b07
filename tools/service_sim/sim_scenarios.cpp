/*
 * Puts a simulator into a named situation by editing its SimState or by installing delays, holds
 * and connection hooks on its engine. applyScenario maps the name to one branch, and the helpers
 * above it do the larger edits. Scenarios with a running route share one path: sign in, set the
 * application mode, let the engine pick nodes for a route skeleton, then add the route as active.
 * Where a stored rule describes that route, the rule must be in place first, because the finished
 * route is copied back into it. The long lists are filled through references to the underlying
 * containers, with room reserved beforehand.
 */
#include "tools/service_sim/sim_scenarios.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <QCryptographicHash>

#include "config/config.h"
#include "runtime/scheduler.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_handlers.h"

namespace qv::sim {
namespace {

// Takes the first account, so the fixture must hold at least one. The token and its validity are
// separate fields: a scenario can later make the token invalid while the user still has one.
void signIn(SimEngine& e) {
    SimState& s = e.state();
    s.token = s.accounts.front().token;
    s.tokenValid = true;
}

// The stored access chain: exit in Germany, the rest automatic; and its route running.
std::int64_t activeAccessRoute(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    // One value serves four of the five hops: a null in all three fields leaves the hop
    // unconstrained, where the exit names its country.
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    Json chain{{"pu1", automatic},
               {"pu2", automatic},
               {"ps1", automatic},
               {"ps2", automatic},
               {"pr", {{"country", "Germany"}, {"ip", nullptr}, {"continent", nullptr}}},
               {"start_on_boot", false}};
    s.accessRouteConstraint = chain;
    s.applicationMode = QStringLiteral("pellatineAccess");
    // A privacy route that is already active is used as it is, so that no second one is added. Its
    // id is returned either way, because the reconnecting scenario has to find the route again
    // later.
    for (const Json& r : s.routes)
        if (r["status"] == "ROUTE_ACTIVE" && r["mode"] == "privacy")
            return r["id"].get<std::int64_t>();
    Json route = routeSkeleton("privacy");
    e.pickNodes(chain, route);
    return e.addActiveRoute(std::move(route));
}

// The gateway left running: its stored rule (exit in Germany, the loopback source) and its
// route connected.
void activeGateway(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    // Works on a copy, which replaces the stored rule only when it is complete. Without a stored
    // rule the copy starts as an empty object, and the lookup of the chain below then yields null
    // instead of throwing.
    Json rule = s.lumivossRouteConstraint.value_or(Json::object());
    Json route = routeSkeleton("privacy");
    e.pickNodes(rule.value("quorvaneRouteConstraint", Json()), route);
    const std::int64_t id = e.addActiveRoute(std::move(route));
    rule["dataSource"] = "network_interface_lo";
    rule["isRoutertrafficEnabled"] = false;
    // The route was moved into the engine, so the rule takes its copy from the state, by the id
    // just given out. It is a snapshot: later changes to the route do not reach the rule by
    // themselves.
    rule["quorvaneRoute"] = *s.findRoute(id);
    s.lumivossRouteConstraint = std::move(rule);
    s.lumivossRunning = true;
    s.lumivossSources = {QStringLiteral("network_interface_lo")};
    s.applicationMode = QStringLiteral("lumivoss");
}

// The data source, user and status are the same for each entry made here; a caller that needs
// other values overwrites them in the returned object, as actionLogs does for the failed backup.
Json actionLogEntry(const char* timestamp, const char* level, const char* action, int id,
                    const char* name, const char* mode) {
    return Json{{"timestamp", timestamp},
                {"level", level},
                {"action", action},
                {"route", {{"id", id}, {"name", name}, {"data_source", "network_interface_eth0"}}},
                {"user", "demo@quorvane.example"},
                {"status", "SUCCESS"},
                {"connection_mode", mode}};
}

// In the order the service keeps them; newest first they read Backup, Office, Wiki, Git.
Json actionLogs() {
    // The array is not in time order, so a reader has to sort it. Git's time also carries an
    // offset: 09:00+02:00 on the 13th is 07:00 UTC that day, which makes it the oldest of the
    // four.
    Json wiki =
        actionLogEntry("2026-03-14T07:00:00Z", "INFO", "ROUTE_EDITED", 4, "Wiki", "services");
    wiki["changes"] = {{"refresh_period", {{"old", "Off"}, {"new", "1h"}}}};
    Json backup =
        actionLogEntry("2026-03-14T09:00:00Z", "ERROR", "ROUTE_FAILED", 2, "Backup", "services");
    backup["user"] = "system";
    backup["error"] = "Exit node did not answer";
    return Json::array(
        {actionLogEntry("2026-03-14T08:00:00Z", "INFO", "ROUTE_CREATED", 1, "Office", "access"),
         backup,
         actionLogEntry("2026-03-13T09:00:00+02:00", "WARNING", "ROUTE_RECONNECTING", 3, "Git",
                        "access"),
         wiki});
}

// 300 nodes in all: the lists are cycled through, each copy a little beside its original, with
// addresses from the benchmarking range so that nothing real is named.
void manyNodes(SimState& s) {
    constexpr int kTotal = 300;
    // The lengths before any copy is added. They bound the inner loop, so that each round copies
    // originals and not the copies of an earlier round, whose positions would already be shifted.
    std::map<QString, std::size_t> originals;
    int total = 0;
    for (const auto& [kind, list] : s.nodeLists) {
        originals[kind] = list.size();
        total += int(list.size());
    }
    int serial = 0;
    // The test for total > 0 ends the loop when there are no nodes at all; with nothing to copy,
    // total would stay at 0 and the rounds would go on for ever.
    for (int round = 1; total < kTotal && total > 0; ++round) {
        for (auto& [kind, list] : s.nodeLists) {
            for (std::size_t i = 0; i < originals[kind] && total < kTotal; ++i) {
                Json copy = list[i];
                // Eight fixed characters and sixteen hexadecimal digits make an id of 24
                // characters: serial 26 gives 65f0ffff000000000000001a. The serial runs on across
                // kinds and rounds, so no two copies share an id.
                copy["_id"] =
                    toStd(QStringLiteral("65f0ffff%1").arg(serial, 16, 16, QLatin1Char('0')));
                // The last part stays between 1 and 250. Serial 260, for example, gives 260 / 250
                // = 1 and 260 % 250 + 1 = 11, hence 198.18.1.11.
                copy["address"] =
                    toStd(QStringLiteral("198.18.%1.%2").arg(serial / 250).arg(serial % 250 + 1));
                // The shift grows with the round, so copies of one node do not lie on top of each
                // other: 0.3 degrees in the first round, 0.6 in the second.
                copy["location"]["lat"] = copy["location"]["lat"].get<double>() + 0.3 * round;
                copy["location"]["lng"] = copy["location"]["lng"].get<double>() + 0.3 * round;
                list.push_back(std::move(copy));
                ++total;
                ++serial;
            }
        }
    }
}

// Starts the route a stored rule describes, already active, and records it in the rule.
void runStoredRule(SimEngine& e, Json& rule, Json route, const char* chain) {
    // The parameter chain is the key under which this kind of rule keeps its constraint, which
    // differs between platform and service rules. The nodes must be picked before the route is
    // moved into the engine.
    e.pickNodes(rule[chain], route);
    const std::int64_t id = e.addActiveRoute(std::move(route));
    rule["Route"] = *e.state().findRoute(id);
}

// The platform page's mode with a third rule, the first rule's route running (so the boot opens
// the page).
void activePlatformRoute(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    s.applicationMode = QStringLiteral("anonymisationPlatform");
    Json& rules = s.platformRouteConstraints;
    // The third rule is copied before the first one is started below, so it does not receive the
    // running route. It is a separate value because adding a key to rules may move the members
    // that a reference would point to.
    if (rules.contains("1") && !rules.contains("3")) {
        Json third = rules["1"];
        third["Id"] = 3;
        third["filterName"] = "Backups via Germany";
        third["refreshPeriod"] = "Off";
        rules["3"] = std::move(third);
    }
    if (rules.contains("1"))
        runStoredRule(e, rules["1"], routeSkeleton("privacy"), "quorvaneRouteConstraint");
}

// The services page's mode, the second stored service's route running.
void activeServiceRoute(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    s.applicationMode = QStringLiteral("anonymisationServices");
    Json& rules = s.apServiceRouteConstraints;
    // Checked before the lookup, since indexing with an absent key would add an empty rule. When
    // there is no second service or it has no rule, the scenario stays signed in with the mode
    // set, but without a route.
    if (s.services.size() < 2 || !rules.contains(s.services[1]["_id"].get<std::string>()))
        return;
    Json& rule = rules[s.services[1]["_id"].get<std::string>()];
    Json route = routeSkeleton("tunnel");
    route["service"] = rule["quorvaneServices"];
    runStoredRule(e, rule, std::move(route), "tunnelRouteConstraint");
}

// A service with a native client of its own and a web page to fall back on.
void nativeClientService(SimState& s) {
    // The first service is the template, and whatever is not overwritten below keeps its value.
    // With no services the new one has just the keys set here.
    Json service = s.services.empty() ? Json::object() : s.services.front();
    service["_id"] = "65f0bb0000000000000000b7";
    service["nickname"] = "Team chat";
    service["localIP"] = "10.20.0.70";
    service["status"] = {{"active", true}};
    service["localURIs"] = Json::array(
        {{{"scheme", "http"}, {"ip", "10.20.0.70"}, {"port", 8065}, {"path", "/chat"}}});
    service["clientLaunch"] = {{"method", "os"}, {"nativeUri", "teamchat://10.20.0.70"}};
    s.services.push_back(std::move(service));
}

// Lists as long as a corrupting service sends them.
constexpr int kLongList = 100000;

// The address follows from i, so the filters of a long list differ: i = 300 gives 300 / 256 = 1
// and 300 % 256 = 44, hence 10.0.1.44.
Json longListFilter(int i) {
    return Json{
        {"protocols", {{"protocol", "tcp"}}},
        {"addresses",
         {{"any", false},
          {"values",
           {{{"kind", "value"},
             {"value", "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)}}}}}},
        {"ports", {{"any", true}, {"values", Json::array()}}}};
}

// The platform page's mode with one stored rule, whose destination filters are `filters`, and
// its route running (so the boot opens the page).
void onePlatformRule(SimEngine& e, Json filters) {
    signIn(e);
    SimState& s = e.state();
    s.applicationMode = QStringLiteral("anonymisationPlatform");
    Json& rules = s.platformRouteConstraints;
    // The first rule is copied out before the rules are cleared, as clearing destroys it. Its
    // other settings survive; just the destination filters are replaced, and the remaining rules
    // go.
    Json rule = rules.contains("1") ? rules["1"] : Json::object();
    rule["destinationFilters"] = std::move(filters);
    rules = Json::object();
    rules["1"] = std::move(rule);
    // Run on the rule inside the state, not on the local one that was moved from, so that the
    // stored rule is what receives the route.
    runStoredRule(e, rules["1"], routeSkeleton("privacy"), "quorvaneRouteConstraint");
}

// Here the length is in the stored rule itself, so the whole list travels wherever that rule is
// sent. In longSerialisation the rule stays short and a reply is long.
void longFilterList(SimEngine& e) {
    Json filters = Json::array();
    for (int i = 0; i < kLongList; ++i)
        filters.push_back(longListFilter(i));
    onePlatformRule(e, std::move(filters));
}

void longSerialisation(SimEngine& e) {
    onePlatformRule(e, Json::array({longListFilter(1)}));
    // The list is built once and shared with the handler: copying the handler copies a pointer and
    // not 100,000 texts, and the list lives as long as some copy of the handler does.
    auto list = std::make_shared<Json>(Json::array());
    for (int i = 0; i < kLongList; ++i)
        list->push_back("tcp;10.0.0." + std::to_string(i) + ";any");
    // The replacement ignores the filters it is asked about and answers the same list to each
    // request.
    e.overrideHandler(QStringLiteral("do_serialise_dest_filter"),
                      [list](SimEngine&, const Json&) { return SimReply::okView("list", *list); });
}

// The first service's route runs, so that the boot opens the services page.
void manyServices(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    s.applicationMode = QStringLiteral("pellatineServices");
    // Must come before the route takes its service, because it replaces the whole list. With the
    // count above zero, front() is then valid even if the fixture had no services.
    fillServices(s, kLongList);
    Json route = routeSkeleton("tunnel");
    route["service"] = s.services.front();
    // No stored rule stands behind this route, so a null takes the place of the constraint.
    e.pickNodes(Json(), route);
    e.addActiveRoute(std::move(route));
}

// A deterministic spread, so that every run lists the same entries.
std::uint32_t mix(std::uint64_t x) {
    // The product wraps modulo 2^64, which is defined for unsigned integers. The second shift
    // brings the upper bits down into the 32 that are returned, so that neighbouring inputs give
    // values far apart.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// The platform services page's mode on 100,000 services, every fourth with stored settings (the
// rules of all 100,000 would make a line three times the link's longest), the second service's
// route running.
void manyPlatformServices(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    Json model = s.apServiceRouteConstraints.empty() ? Json::object()
                                                     : s.apServiceRouteConstraints.begin().value();
    fillServices(s, kLongList);
    static const char* periods[] = {"Off", "30m", "1h", "Auto"};
    Json rules = Json::object();
    // Appended without the lookup of each key, which would make the filling quadratic: the
    // services' ids are distinct.
    auto& members = rules.get_ref<Json::object_t&>();
    members.reserve(kLongList / 4);
    // Starting at 1 matters: activeServiceRoute, called at the end, needs a rule for services[1].
    // The indexes 1, 5, 9 up to 99,997 make 25,000 rules, which is exactly the room reserved.
    for (std::size_t i = 1; i < s.services.size(); i += 4) {
        Json rule = model;
        // The period moves on with each rule, while the boot flag depends on the service's index.
        // Service 5 gets "30m" (5 / 4 = 1) and false; service 9 gets "1h" (9 / 4 = 2) and true.
        rule["refreshPeriod"] = periods[(i / 4) % 4];
        rule["startOnBoot"] = i % 3 == 0;
        rule["quorvaneServices"] = s.services[i];
        members.emplace_back(s.services[i]["_id"].get<std::string>(), std::move(rule));
    }
    s.apServiceRouteConstraints = std::move(rules);
    // Comes last because it looks up the second service and its rule in the lists just stored. It
    // also sets the application mode.
    activeServiceRoute(e);
}

// A kind's list grown to 100,000 nodes: the fixture's first, then copies of them around their
// cities, each with its own id and address. Values are set in place: a copy's texts keep their
// room.
void growNodeList(Json& list, int kind) {
    // Runs on a worker thread, so it may touch nothing but its own list and its arguments. A list
    // that is already long enough is left as it is.
    auto& nodes = list.get_ref<Json::array_t&>();
    const std::size_t originals = nodes.size();
    if (originals == 0)
        return;
    nodes.reserve(kLongList);
    char id[32], address[24];
    for (std::size_t n = originals; n < std::size_t(kLongList); ++n) {
        Json node = nodes[n % originals];
        // The id has 4 + 4 + 16 = 24 characters, which fits the buffer with its closing zero. Kind
        // 1 and n = 300 give 65f00011000000000000012c; the kind in the middle keeps the ids of
        // different lists apart.
        std::snprintf(id, sizeof id, "65f0%04x%016zx", 0x10 + kind, n);
        // Each kind has four values of the second part to itself. For kind 1 and n = 70000 it is
        // 64 + 4 + 1 = 69, then 273 % 256 = 17 and 70000 % 256 = 112: 10.69.17.112.
        std::snprintf(address, sizeof address, "10.%zu.%zu.%zu", 64 + 4 * kind + n / 65536,
                      (n / 256) % 256, n % 256);
        node["_id"].get_ref<std::string&>() = id;
        node["address"].get_ref<std::string&>() = address;
        // Within 1.5 degrees of the city, at four decimals, so that the list stays short text.
        const std::uint32_t h = mix(n * 3 + std::uint64_t(kind));
        const auto moved = [](Json& degrees, std::uint32_t bits, double limit) {
            // Taking a reference to a double requires that the number is stored as one: a
            // coordinate held as an integer makes get_ref throw.
            double& value = degrees.get_ref<double&>();
            // The remainder lies between 0 and 30000, so the shift lies between -1.5 and 1.5
            // degrees in steps of 0.0001. A remainder of 22500 moves the node by 0.75.
            const double shifted = value + (double(bits % 30001) - 15000) / 10000;
            value = std::round(std::clamp(shifted, -limit, limit) * 10000) / 10000;
        };
        Json& at = node["location"];
        moved(at["lat"], h, 85);
        // The longitude uses the upper 17 bits of h, so one hash serves both coordinates without
        // giving them the same shift. A value past 180 stops there and does not wrap round.
        moved(at["lng"], h >> 15, 180);
        nodes.push_back(std::move(node));
    }
}

// Each kind on a thread of its own: the 300,000 copies take a second on one.
void longNodeLists(SimState& s) {
    std::vector<std::thread> workers;
    int kind = 0;
    // The threads share no list, and the map itself does not change while they run, so no lock is
    // needed. std::ref is required because std::thread would otherwise pass a copy of the list.
    for (auto& [name, list] : s.nodeLists)
        workers.emplace_back(growNodeList, std::ref(list), ++kind);
    // All workers must be joined before the vector goes: destroying a thread that is still
    // joinable ends the program. The lists are also complete only after this.
    for (std::thread& worker : workers)
        worker.join();
}

// "2026-03-14T08:00:00.000Z" for a time in milliseconds since 1970: QDateTime's text costs more
// than the rest of an entry.
std::string isoUtc(std::int64_t msecs) {
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds(msecs)};
    // Rounds down, not towards zero, so the rest of the day is not negative even before 1970: -1
    // ms becomes 23:59:59.999 on 1969-12-31.
    const auto day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss time(at - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()),
                  int(time.subseconds().count()));
    return text;
}

// 100,000 action log entries, a minute apart, the last one a minute ago. Each is a copy of one
// of the pattern's first entries (a pattern repeats with its route) with its own time.
void longActionLog(SimState& s) {
    constexpr int kRoutes = 450; // a multiple of the pattern's nine actions
    std::vector<Json> forms;
    // The 450 forms are built once and then copied. Only the timestamp changes in a copy, so entry
    // 450 equals entry 0 apart from its time.
    for (int n = 0; n < kRoutes; ++n)
        forms.push_back(SimState::actionLogEntry(n, kRoutes, std::string(24, '0'), true));
    Json logs = Json::array();
    auto& entries = logs.get_ref<Json::array_t&>();
    entries.reserve(kLongList);
    const std::int64_t last = qv::scheduler().now().toMSecsSinceEpoch() - 60 * 1000;
    for (int n = 0; n < kLongList; ++n) {
        Json entry = forms[std::size_t(n % kRoutes)];
        // Oldest first: n = 0 lies 99,999 minutes before the last entry, about 69 days, and n =
        // 99,999 is the last one itself.
        entry["timestamp"].get_ref<std::string&>() =
            isoUtc(last - std::int64_t(kLongList - 1 - n) * 60 * 1000);
        entries.push_back(std::move(entry));
    }
    s.actionLogs = std::move(logs);
}

// 100,000 web-mode users after the fixture's: user000002, user000003, ..., each with the digest
// of "password-" and its name; every fiftieth an administrator.
void manyWebUsers(SimState& s) {
    auto& users = s.webUsers.get_ref<Json::array_t&>();
    users.reserve(kLongList);
    const Json form{{"username", ""}, {"isAdmin", false}, {"hashedPassword", ""}};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char name[16];
    // Counting starts at the present size, so the list ends at 100,000 users with the fixture's
    // included, and each number in a name is the user's position.
    for (std::size_t n = users.size(); n < std::size_t(kLongList); ++n) {
        std::snprintf(name, sizeof name, "user%06zu", n);
        // The one hash object serves all users and must be emptied each time, or a digest would
        // cover the earlier names too.
        hash.reset();
        hash.addData("password-");
        // The view of a character array ends at its first zero byte, so the unused rest of the
        // buffer stays out of the digest. For n = 50 the hashed text is password-user000050, and
        // that user is an administrator.
        hash.addData(QByteArrayView(name));
        Json user = form;
        user["username"].get_ref<std::string&>() = name;
        user["isAdmin"] = n % 50 == 0;
        user["hashedPassword"].get_ref<std::string&>() = hash.result().toHex().toStdString();
        users.push_back(std::move(user));
    }
}

// 100,000 data sources after the fixture's, interfaces of every kind the interface tells apart.
void manyDataSources(SimState& s) {
    static const char* kinds[] = {"eth", "wlan", "br", "veth", "tun", "enp", "docker", "xyz"};
    s.dataSources.reserve(kLongList);
    // The number is the position in hexadecimal, and the kind follows from it too: n = 1000 gives
    // eth (1000 % 8 = 0) and 3e8, hence network_interface_eth3e8.
    for (qsizetype n = s.dataSources.size(); n < kLongList; ++n)
        s.dataSources.push_back(QStringLiteral("network_interface_%1%2")
                                    .arg(QLatin1String(kinds[n % 8]))
                                    .arg(n, 0, 16));
}

} // namespace

// The model is copied before the old list is dropped. A count of zero or less leaves an empty
// list; the max keeps a negative count from turning into a huge reservation. Ids are 24 characters
// long, with i in hexadecimal: 255 ends in ff.
void fillServices(SimState& state, int count) {
    const Json model = state.services.empty() ? Json::object() : state.services.front();
    state.services = Json::array();
    state.services.get_ref<Json::array_t&>().reserve(std::size_t(std::max(count, 0)));
    char id[32];
    for (int i = 0; i < count; ++i) {
        Json service = model;
        std::snprintf(id, sizeof id, "65f0bb%018x", i);
        service["_id"] = id;
        service["nickname"] = "Service " + std::to_string(i);
        state.services.push_back(std::move(service));
    }
}

// Built on the first call and kept until the program ends, so the reference stays valid.
// applyScenario compares against its own literals: a new scenario needs an entry here and a branch
// there.
const std::vector<std::pair<QString, QString>>& scenarios() {
    static const std::vector<std::pair<QString, QString>> list = {
        {"must-upgrade", "this version is end of life: the upgrade notice cannot be skipped"},
        {"may-upgrade", "a newer version exists: the upgrade notice can be skipped"},
        {"build-mismatch", "the service answers another build identifier"},
        {"no-token", "nobody is signed in (the default)"},
        {"signed-in", "the demo user is signed in"},
        {"route-active", "signed in, with an access route already connected"},
        {"lumivoss-active", "signed in, in the Lumivoss mode, the gateway and its route running"},
        {"token-expires", "signed in; the token is reported invalid 20 s after each connection"},
        {"reconnecting", "a connected access route loses its link 5 s after each connection and "
                         "reconnects after three attempts"},
        {"flaky-link", "the link drops 15 s after each connection; connections are refused for "
                       "3 s afterwards"},
        {"many-nodes", "signed in, with 300 nodes in all"},
        {"slow", "every reply takes 800 ms"},
        {"big-log", "the service log is 4 MB"},
        {"pre-boot-error", "the service reports an error it met before it could boot"},
        {"platform-active", "signed in on the platform page (three rules, the first one's route "
                            "running)"},
        {"services-active", "signed in on the platform services page (the second service's "
                            "route running)"},
        {"native-client", "one more service, opened by its own client or else its web page"},
        {"held-starts", "answers to route starts and route reads are kept back until the "
                        "command release"},
        {"action-logs", "signed in, with four entries in the action log (one failure, one "
                        "warning)"},
        {"long-filter-list", "signed in on the platform page, one rule with 100,000 destination "
                             "filters"},
        {"long-serialisation", "signed in on the platform page; a serialisation of destination "
                               "filters answers 100,000 lines"},
        {"many-services", "signed in on the Pellatine Services page, with 100,000 services, the "
                          "first one's route running"},
        {"many-platform-services", "signed in on the platform services page, with 100,000 "
                                   "services, every fourth with stored settings, the second "
                                   "one's route running"},
        {"long-node-lists", "signed in, with 100,000 nodes of each kind (pu, master, exit)"},
        {"long-action-log", "signed in, with 100,000 entries in the action log"},
        {"long-traffic-log", "signed in, with 100,000 routes in the traffic log of the last 24 "
                             "hours"},
        {"many-web-users", "100,000 web-mode users, the first one an administrator"},
        {"many-data-sources", "signed in, in the Lumivoss mode, the gateway and its route "
                              "running, with 100,000 data sources"},
    };
    return list;
}

bool applyScenario(SimEngine& e, const QString& name, double timeScale) {
    SimState& s = e.state();
    // Rounds to whole milliseconds but gives at least 1: with a scale of 0.01, 20 s becomes 200
    // ms, and with 0.0001, 3 s would round to 0 and becomes 1 ms. The hooks below copy it, because
    // they run after this function has returned.
    const auto scaled = [timeScale](qv::Millis delay) {
        return qv::Millis(std::max<qv::Millis::rep>(1, std::llround(delay.count() * timeScale)));
    };
    const QString version = QString::fromLatin1(Config::APP_VERSION);
    if (name == QLatin1String("must-upgrade") || name == QLatin1String("may-upgrade")) {
        s.releases = SimState::releasesFor(version, name);
    } else if (name == QLatin1String("build-mismatch")) {
        const QString ours = QString::fromLatin1(Config::CI_COMMIT_SHA);
        // The identifier only has to differ from the interface's own, so the second value is used
        // when the first happens to be that one.
        e.setBuildId(ours == QLatin1String("ffffff") ? QStringLiteral("000000")
                                                     : QStringLiteral("ffffff"));
    } else if (name == QLatin1String("no-token")) {
        s.token.reset();
    } else if (name == QLatin1String("signed-in")) {
        signIn(e);
    } else if (name == QLatin1String("route-active")) {
        activeAccessRoute(e);
    } else if (name == QLatin1String("lumivoss-active")) {
        activeGateway(e);
    } else if (name == QLatin1String("token-expires")) {
        signIn(e);
        e.onConnected([scaled](SimEngine& engine) {
            engine.after(scaled(20s), [&engine] {
                // If the user has signed out by the time the delay is over, there is no token left
                // to expire and nothing is pushed.
                if (!engine.state().token)
                    return;
                engine.state().tokenValid = false;
                engine.pushTokenStatus(false);
            });
        });
    } else if (name == QLatin1String("reconnecting")) {
        const std::int64_t id = activeAccessRoute(e);
        e.onConnected([id, scaled](SimEngine& engine) {
            engine.after(scaled(5s), [&engine, id, scaled] {
                // The route is looked up afresh when the delay ends: it may be gone, or no longer
                // active, and then no reconnection starts.
                const Json* r = engine.state().findRoute(id);
                if (r && (*r)["status"] == "ROUTE_ACTIVE")
                    engine.startReconnection(id, 3, scaled(4s));
            });
        });
    } else if (name == QLatin1String("flaky-link")) {
        e.onConnected([scaled](SimEngine& engine) {
            // The timer is bound to the session it was started for. If the interface reconnects
            // after 10 s, the old timer would otherwise cut the new link 5 s into its life.
            const auto session = engine.currentSession();
            engine.after(scaled(15s), [&engine, session, scaled] {
                if (engine.currentSession() != session)
                    return;
                engine.closeLink();
                engine.refuseConnections(scaled(3s));
            });
        });
    } else if (name == QLatin1String("many-nodes")) {
        signIn(e);
        manyNodes(s);
    } else if (name == QLatin1String("slow")) {
        e.setReplyDelay(scaled(800ms));
    } else if (name == QLatin1String("big-log")) {
        s.serviceLogSize = 4 * 1024 * 1024;
    } else if (name == QLatin1String("action-logs")) {
        signIn(e);
        s.actionLogs = actionLogs();
    } else if (name == QLatin1String("pre-boot-error")) {
        s.preBootError = QStringLiteral("The network driver could not be loaded");
    } else if (name == QLatin1String("platform-active")) {
        activePlatformRoute(e);
    } else if (name == QLatin1String("services-active")) {
        activeServiceRoute(e);
    } else if (name == QLatin1String("native-client")) {
        nativeClientService(s);
    } else if (name == QLatin1String("long-filter-list")) {
        longFilterList(e);
    } else if (name == QLatin1String("long-serialisation")) {
        longSerialisation(e);
    } else if (name == QLatin1String("many-services")) {
        manyServices(e);
    } else if (name == QLatin1String("many-platform-services")) {
        manyPlatformServices(e);
    } else if (name == QLatin1String("long-node-lists")) {
        signIn(e);
        longNodeLists(s);
    } else if (name == QLatin1String("long-action-log")) {
        signIn(e);
        longActionLog(s);
    } else if (name == QLatin1String("long-traffic-log")) {
        signIn(e);
        // Just a count is stored here; unlike the action log, no list is filled by this scenario.
        s.dailyTrafficRoutes = kLongList;
    } else if (name == QLatin1String("many-web-users")) {
        manyWebUsers(s);
    } else if (name == QLatin1String("many-data-sources")) {
        activeGateway(e);
        manyDataSources(s);
    } else if (name == QLatin1String("held-starts")) {
        for (const char* held : {"do_route_start", "do_set_user_route_from_config", "get_route"})
            e.hold(QString::fromLatin1(held));
    } else {
        // Reached only when no branch matched, so an unknown name leaves the engine and its state
        // as they were.
        return false;
    }
    return true;
}

QStringList demoSignInDetails(const SimEngine& e) {
    const SimState& s = e.state();
    QStringList out;
    for (const SimAccount& a : s.accounts) {
        // Single sign-on is tested first, so an account that has both flags is listed under it,
        // without its password or a code.
        if (a.sso)
            out << QStringLiteral("single sign-on:   %1 (the token comes after %2 polls)")
                       .arg(a.email)
                       .arg(s.ssoPollsBeforeToken);
        else if (a.needsCode)
            out << QStringLiteral("one-time code:    %1 / %2, then the code %3")
                       .arg(a.email, a.password, s.mfaCode);
        else
            out << QStringLiteral("e-mail, password: %1 / %2").arg(a.email, a.password);
    }
    out << QStringLiteral("user token:       ") + s.accounts.front().token;
    out << QStringLiteral("device token:     ") + s.device.token;
    return out;
}

} // namespace qv::sim
