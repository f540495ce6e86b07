// The simulated service's starting data: nodes in many countries, an organisation's services,
// demo accounts, releases, settings, data sources, web-mode users and logs.
#include "tools/service_sim/sim_state.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include "config/config.h"
#include "runtime/scheduler.h"

namespace qv::sim {
namespace {

// Builds the simulated service's starting state and answers the lookups on it. The SimState
// constructor fills the lists in one pass, using file-local builders that each return one JSON
// object or string. Almost everything is derived from fixed tables and counters, so two runs hold
// the same data; the action log's times are the exception, as they count back from the scheduler's
// clock. Order matters in the constructor: the per-service constraints are made from the services
// list, so that list must be filled first. The find and account lookups scan the state linearly
// and return pointers into it, or null when nothing matches.
struct City {
    const char* city;
    const char* country;
    const char* continent;
    // Decimal degrees, with south and west negative: Sao Paulo is -23.5505, -46.6333.
    double lat;
    double lng;
};

// Real coordinates of the node sites.
constexpr City kCities[] = {
    {"Frankfurt", "Germany", "Europe", 50.1109, 8.6821},
    {"Paris", "France", "Europe", 48.8566, 2.3522},
    {"Amsterdam", "Netherlands", "Europe", 52.3676, 4.9041},
    {"London", "United Kingdom", "Europe", 51.5074, -0.1278},
    {"Zurich", "Switzerland", "Europe", 47.3769, 8.5417},
    {"Stockholm", "Sweden", "Europe", 59.3293, 18.0686},
    {"Madrid", "Spain", "Europe", 40.4168, -3.7038},
    {"Milan", "Italy", "Europe", 45.4642, 9.19},
    {"Warsaw", "Poland", "Europe", 52.2297, 21.0122},
    {"Helsinki", "Finland", "Europe", 60.1699, 24.9384},
    {"Reykjavik", "Iceland", "Europe", 64.1466, -21.9426},
    {"Bucharest", "Romania", "Europe", 44.4268, 26.1025},
    {"Tokyo", "Japan", "Asia", 35.6762, 139.6503},
    {"Singapore", "Singapore", "Asia", 1.3521, 103.8198},
    {"Mumbai", "India", "Asia", 19.076, 72.8777},
    {"Seoul", "South Korea", "Asia", 37.5665, 126.978},
    {"Hong Kong", "Hong Kong", "Asia", 22.3193, 114.1694},
    {"Dubai", "United Arab Emirates", "Asia", 25.2048, 55.2708},
    {"Tel Aviv", "Israel", "Asia", 32.0853, 34.7818},
    {"Taipei", "Taiwan", "Asia", 25.033, 121.5654},
    {"Jakarta", "Indonesia", "Asia", -6.2088, 106.8456},
    {"Istanbul", "Turkey", "Asia", 41.0082, 28.9784},
    {"New York", "United States", "North America", 40.7128, -74.006},
    {"Los Angeles", "United States", "North America", 34.0522, -118.2437},
    {"Chicago", "United States", "North America", 41.8781, -87.6298},
    {"Toronto", "Canada", "North America", 43.6532, -79.3832},
    {"Vancouver", "Canada", "North America", 49.2827, -123.1207},
    {"Mexico City", "Mexico", "North America", 19.4326, -99.1332},
    {"Panama City", "Panama", "North America", 8.9824, -79.5199},
    {"Sao Paulo", "Brazil", "South America", -23.5505, -46.6333},
    {"Buenos Aires", "Argentina", "South America", -34.6037, -58.3816},
    {"Santiago", "Chile", "South America", -33.4489, -70.6693},
    {"Bogota", "Colombia", "South America", 4.711, -74.0721},
    {"Lima", "Peru", "South America", -12.0464, -77.0428},
    {"Johannesburg", "South Africa", "Africa", -26.2041, 28.0473},
    {"Lagos", "Nigeria", "Africa", 6.5244, 3.3792},
    {"Nairobi", "Kenya", "Africa", -1.2921, 36.8219},
    {"Cairo", "Egypt", "Africa", 30.0444, 31.2357},
    {"Casablanca", "Morocco", "Africa", 33.5731, -7.5898},
    {"Sydney", "Australia", "Oceania", -33.8688, 151.2093},
    {"Melbourne", "Australia", "Oceania", -37.8136, 144.9631},
    {"Auckland", "New Zealand", "Oceania", -36.8485, 174.7633},
};

// Pads both numbers with zeros in hexadecimal, so an id has 4 + 4 + 16 = 24 digits and stays
// unique per kind and index. Kind 2, index 10 gives 65f0, 0002, 000000000000000a joined together.
QString objectId(int kind, int index) {
    return QStringLiteral("65f0%1%2")
        .arg(kind, 4, 16, QLatin1Char('0'))
        .arg(index, 16, 16, QLatin1Char('0'));
}

// Node addresses come from the documentation ranges, so nothing real is ever named.
QString nodeAddress(int serial) {
    // Each range supplies 250 addresses, so the serial must stay within 0 to 749; 750 would read
    // past this array. The 42 cities use 77 serials, all from the first range.
    static const char* nets[] = {"192.0.2.", "198.51.100.", "203.0.113."};
    return QString::fromLatin1(nets[serial / 250]) + QString::number(serial % 250 + 1);
}

// The kind number enters both the id and the map offset, while the serial enters only the address.
// The index may therefore repeat between kinds, but a serial must be used once, or findNode could
// no longer tell two nodes apart.
Json makeNode(int kind, int index, int serial, const City& c, bool master, bool active) {
    // a small offset per kind keeps markers of one city apart on the map
    const double shift = 0.02 * kind;
    // The offset is added to both coordinates: kind 1 moves a marker by 0.02 degrees and kind 3 by
    // 0.06, so the three possible nodes of Frankfurt lie on a short diagonal.
    return Json{{"_id", toStd(objectId(kind, index))},
                {"address", toStd(nodeAddress(serial))},
                {"masterCompatible", master},
                {"status", {{"active", active}, {"lastSeen", "2026-03-14T08:00:00.000Z"}}},
                {"location",
                 {{"country", c.country},
                  {"continent", c.continent},
                  {"city", c.city},
                  {"lat", c.lat + shift},
                  {"lng", c.lng + shift}}},
                {"provider", "sim"}};
}

// Shared by the services and the user accounts, so they all carry the same tenant id. The device
// info names its tenant as plain text instead of using this object.
Json tenant() {
    return Json{{"_id", "65f0aa0000000000000000a1"}, {"name", "Northwind Research"}};
}

// Passing null for localURIs or clientLaunch leaves the key out altogether instead of sending it
// as null. A null inside clientLaunch, such as Payroll's nativeUri, is kept.
Json makeService(const char* id, const char* nickname, const char* localIP, bool active,
                 Json localURIs, Json clientLaunch) {
    Json s = Json::object();
    s["_id"] = id;
    s["nickname"] = nickname;
    s["publicIP"] = "203.0.113.200";
    s["localIP"] = localIP;
    s["status"] = {{"active", active}};
    s["tenant"] = tenant();
    if (!localURIs.is_null())
        s["localURIs"] = std::move(localURIs);
    if (!clientLaunch.is_null())
        s["clientLaunch"] = std::move(clientLaunch);
    s["createdAt"] = "2025-11-02T10:15:00.000Z";
    return s;
}

// The id, the download address and the note all derive from the tag, so the same tag in two lists
// yields the same release, differing at most in its status.
Json release(const QString& tag, const char* status = "released") {
    return Json{{"_id", toStd(QStringLiteral("rel-") + tag)},
                {"tag", toStd(tag)},
                {"url", toStd(QStringLiteral("https://downloads.quorvane.example/zebn/") + tag +
                              QStringLiteral("/quorvane-zebn-linux-x86_64.tar.xz"))},
                {"platform", "linux"},
                {"note", toStd(QStringLiteral("Release ") + tag)},
                {"status", status}};
}

// Raises one component and resets those after it: 1.4.2 becomes 1.5.0 with part 1 and 2.0.0 with
// part 0. Short versions are padded with zeros first, so 1.4 with part 2 gives 1.4.1.
QString bump(const QString& v, int part) {
    QStringList parts = v.split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    // A component that is not a plain number counts as 0, because toInt returns 0 when it cannot
    // parse the text.
    for (int i = 0; i < 3; ++i)
        parts[i] =
            QString::number(i == part ? parts[i].toInt() + 1 : (i > part ? 0 : parts[i].toInt()));
    // Anything after the third component is dropped.
    return parts.mid(0, 3).join(QLatin1Char('.'));
}

// Steps back by minor versions and sets the patch number to 0: 1.4.2 with one step gives 1.3.0,
// with two steps 1.2.0.
QString older(const QString& v, int stepsBack) {
    QStringList parts = v.split(QLatin1Char('.'));
    const int minor = parts.size() > 1 ? parts[1].toInt() : 0;
    const int major = parts.value(0).toInt();
    if (minor >= stepsBack)
        return QStringLiteral("%1.%2.0").arg(major).arg(minor - stepsBack);
    // Too few minors remain, so the count goes on in the previous major as if that had ended at
    // minor 9. 2.0.3 gives 1.9.0 for one step and 1.8.0 for two; 2.1.0 with two steps gives 1.9.0.
    return QStringLiteral("%1.%2.0").arg(std::max(0, major - 1)).arg(9 - stepsBack + minor + 1);
}

// The route as it was configured when the entry was logged. The nested route object with its hops
// is present only when withRoute is set; otherwise the key is missing, not null.
Json actionSnapshot(int id, const char* name, bool withRoute) {
    Json s{{"id", id},
           {"name", name},
           {"data_source", "local_traffic_capture"},
           {"data_source_filter", ""},
           {"refresh_period", "Off"},
           {"start_on_boot", false}};
    if (withRoute)
        s["route"] = Json{{"id", id},
                          {"pu1", "192.0.2.1"},
                          {"pu2", "192.0.2.3"},
                          {"ps1", "198.51.100.10"},
                          {"ps2", "192.0.2.5"},
                          {"pr", "203.0.113.7"},
                          {"status", "ROUTE_ACTIVE"},
                          {"service", nullptr},
                          {"mode", "privacy"}};
    return s;
}

Json buildActionLogs() {
    Json logs = Json::array();
    // Read from the scheduler, so the entries follow whatever clock it runs on. Converting to UTC
    // makes the ISO text end in Z.
    const QDateTime now = qv::scheduler().now().toUTC();
    // five days, eight entries a day, oldest first
    for (int day = 4; day >= 0; --day) {
        for (int k = 0; k < 8; ++k) {
            // Entries of one day are 45 minutes apart and all lie in the past: k = 0 is 6 h 1 min
            // before now less the days, k = 7 is 46 min before. A group spans under six hours, so
            // groups cannot overlap and the whole list stays in time order.
            const QDateTime at = now.addDays(-day).addSecs(-(8 - k) * 2700 - 60);
            // The number runs from 0 to 39 across the days without restarting, so the nine-step
            // event pattern carries on from one day to the next.
            logs.push_back(SimState::actionLogEntry((4 - day) * 8 + k, 4,
                                                    toStd(at.toString(Qt::ISODateWithMs)), false));
        }
    }
    return logs;
}

} // namespace

SimState::SimState() {
    buildId = QString::fromLatin1(Config::CI_COMMIT_SHA);

    // Every city has an exit node; every second a pu node; every third a master node.
    Json vantrel = Json::array(), master = Json::array(), pu = Json::array();
    // Counts nodes across all three lists, unlike index, which counts cities. Frankfurt takes
    // serials 0, 1 and 2, so Paris starts at 192.0.2.4. Inserting a city or changing a step below
    // shifts the addresses of the nodes that follow.
    int serial = 0;
    int index = 0;
    for (const City& c : kCities) {
        // Exit nodes at index 10, 21 and 32 are inactive: Reykjavik, Istanbul and Bogota.
        vantrel.push_back(makeNode(1, index, serial++, c, false, index % 11 != 10));
        if (index % 2 == 0)
            pu.push_back(makeNode(2, index, serial++, c, false, true));
        // Only multiples of 3 get here, so the inactive masters are at index 6, 15, 24 and 33:
        // Madrid, Seoul, Chicago and Lima.
        if (index % 3 == 0)
            master.push_back(makeNode(3, index, serial++, c, true, index % 9 != 6));
        ++index;
    }
    nodeLists[QStringLiteral("vantrel")] = std::move(vantrel);
    nodeLists[QStringLiteral("master")] = std::move(master);
    nodeLists[QStringLiteral("pu")] = std::move(pu);

    // The entries differ in shape on purpose of coverage by data: some URIs have no host, one has
    // no port, queries may be absent, empty or filled, and two use schemes other than http and
    // https. The first two entries are also picked by position further down, so reordering the
    // list changes which services have constraints.
    services = Json::array();
    services.push_back(makeService(
        "65f0bb0000000000000000b1", "Intranet wiki", "10.20.0.12", true,
        Json::array(
            {{{"scheme", "http"}, {"ip", "10.20.0.12"}, {"port", 8080}, {"path", "/wiki"}}}),
        nullptr));
    services.push_back(makeService("65f0bb0000000000000000b2", "Git server", "10.20.0.15", true,
                                   Json::array({{{"scheme", "https"},
                                                 {"host", "git.northwind.internal"},
                                                 {"ip", "10.20.0.15"},
                                                 {"port", 443},
                                                 {"path", ""},
                                                 {"queries", Json::object()}}}),
                                   nullptr));
    services.push_back(
        makeService("65f0bb0000000000000000b3", "Build dashboard", "10.20.0.21", true,
                    Json::array({{{"scheme", "https"},
                                  {"host", "ci.northwind.internal"},
                                  {"ip", "10.20.0.21"},
                                  {"path", "/dashboard"},
                                  {"queries", {{"view", "pipelines"}, {"team", "core"}}},
                                  {"fragment", "latest"}}}),
                    nullptr));
    services.push_back(
        makeService("65f0bb0000000000000000b4", "Remote desktop", "10.20.0.30", true,
                    Json::array({{{"scheme", "rdp"}, {"ip", "10.20.0.30"}, {"port", 3389}}}),
                    Json{{"method", "os"}, {"nativeUri", "rdp://10.20.0.30:3389"}}));
    services.push_back(
        makeService("65f0bb0000000000000000b5", "SSH bastion", "10.20.0.40", true,
                    Json::array({{{"scheme", "ssh"}, {"ip", "10.20.0.40"}, {"port", 22}}}),
                    Json{{"method", "os"}, {"nativeUri", "ssh://ops@10.20.0.40"}}));
    // The one inactive service, and the one without localURIs; its launch method is set while its
    // nativeUri is null.
    services.push_back(makeService("65f0bb0000000000000000b6", "Payroll", "10.20.0.60", false,
                                   nullptr, Json{{"method", "browser"}, {"nativeUri", nullptr}}));

    const std::string prefixU = Config::USER_TOKEN_PREFIX;
    const std::string prefixD = Config::DEVICE_TOKEN_PREFIX;
    // Builds the user object stored with an account. The email is given here and again as the
    // account's own field, and the two must be kept equal by hand.
    auto user = [](const char* id, const char* name, const char* email) {
        return Json{{"_id", id},           {"name", name},
                    {"email", email},      {"tenant", tenant()},
                    {"roles", {"member"}}, {"createdAt", "2025-09-01T12:00:00.000Z"}};
    };
    accounts.push_back({QStringLiteral("demo@quorvane.example"), QStringLiteral("demo-password"),
                        false, false, toQ(prefixU + "_demo_7Hn2kQ9vXc4LmP0s"),
                        user("65f0cc0000000000000000c1", "Dana Demo", "demo@quorvane.example")});
    // Same password as the first account, but with the first of the two flags set.
    accounts.push_back({QStringLiteral("mfa@quorvane.example"), QStringLiteral("demo-password"),
                        true, false, toQ(prefixU + "_mfa_Q3wE5rT7yU9iO1pA"),
                        user("65f0cc0000000000000000c2", "Milo Code", "mfa@quorvane.example")});
    // The second flag is set here and the password is an empty QString.
    accounts.push_back({QStringLiteral("sso@quorvane.example"), QString(), false, true,
                        toQ(prefixU + "_sso_Z8xC6vB4nM2lK0jH"),
                        user("65f0cc0000000000000000c3", "Sam Single", "sso@quorvane.example")});
    // Kept apart from the accounts, so accountByToken does not find this token and isUserToken is
    // false for it.
    device.token = toQ(prefixD + "_device_R5tY7uI9oP1aS3dF");
    device.deviceInfo = Json{{"_id", "65f0dd0000000000000000d1"},
                             {"name", "build-agent-07"},
                             {"tenant", "Northwind Research"}};

    // Any situation other than the two upgrade ones selects the last branch of releasesFor, where
    // the running version is the latest.
    releases = releasesFor(QString::fromLatin1(Config::APP_VERSION), QStringLiteral("current"));

    sdkConfig = Json{{"logLevel", "Info"},
                     {"sdkNodePort", nullptr},
                     {"reconnectCount", 5},
                     {"isEnableDatetimeLog", true}};

    dataSources = {
        QStringLiteral("network_interface_lo"),  QStringLiteral("network_interface_eth0"),
        QStringLiteral("local_traffic_capture"), QStringLiteral("network_interface_wlp2s0"),
        QStringLiteral("network_interface_br0"), QStringLiteral("network_interface_veth3f2a")};

    // Only hashes are stored, so a password typed by a user has to go through hashPassword before
    // it can be compared.
    webUsers = Json::array();
    webUsers.push_back(
        {{"username", "admin"},
         {"isAdmin", true},
         {"hashedPassword", toStd(hashPassword(QStringLiteral("admin-password-1")))}});
    webUsers.push_back(
        {{"username", "operator"},
         {"isAdmin", false},
         {"hashedPassword", toStd(hashPassword(QStringLiteral("operator-password-1")))}});

    actionLogs = buildActionLogs();

    // A hop with all three fields null names no country, address or continent, and so sets no
    // condition.
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    // Makes a five-hop constraint in which only the exit, pr, can be restricted; the four hops
    // before it stay automatic.
    auto chain = [&](Json exit) {
        return Json{{"pu1", automatic},
                    {"pu2", automatic},
                    {"ps1", automatic},
                    {"ps2", automatic},
                    {"pr", std::move(exit)}};
    };
    const Json byCountry{{"country", "Germany"}, {"ip", nullptr}, {"continent", nullptr}};
    const Json byContinent{{"country", nullptr}, {"ip", nullptr}, {"continent", "Asia"}};
    // In the result, protocols is a single object, whereas the values inside addresses and ports
    // are lists.
    auto filter = [](const char* protocol, Json addresses, Json ports) {
        return Json{{"protocols", {{"protocol", protocol}}},
                    {"addresses", std::move(addresses)},
                    {"ports", std::move(ports)}};
    };
    const Json anyValues{{"any", true}, {"values", Json::array()}};
    // The key is the text form of the Id inside the object; the two must match.
    platformRouteConstraints["1"] =
        Json{{"quorvaneRouteConstraint", chain(byCountry)},
             {"dataSource", "local_traffic_capture"},
             {"dataSourceFilter", ""},
             {"Route", nullptr},
             {"refreshPeriod", "1h"},
             {"startOnBoot", false},
             {"Id", 1},
             {"filterName", "Office traffic via Germany"},
             {"destinationFilters",
              {filter("tcp", anyValues,
                      {{"any", false}, {"values", {{{"kind", "exclude"}, {"value", "80"}}}}})}}};
    platformRouteConstraints["2"] = Json{
        {"quorvaneRouteConstraint", chain(byContinent)},
        {"dataSource", "network_interface_eth0"},
        {"dataSourceFilter", "src 10.20.0.0/16"},
        {"Route", nullptr},
        {"refreshPeriod", "Off"},
        {"startOnBoot", true},
        {"Id", 2},
        {"filterName", "Research hosts through Asia"},
        {"destinationFilters",
         {filter("udp",
                 {{"any", false},
                  {"values", {{{"kind", "range"}, {"from", "10.20.0.1"}, {"to", "10.20.0.99"}}}}},
                 {{"any", false}, {"values", {{{"kind", "value"}, {"value", "53"}}}}})}}};
    // Only the wiki and the Git server get a constraint. The wiki never refreshes and its tunnel
    // exits in Germany; the Git server refreshes every 30 minutes with an automatic exit.
    for (int i = 0; i < 2; ++i) {
        const Json& service = services[static_cast<std::size_t>(i)];
        // Keyed by the service's _id. The object holds its own copy of the service, so a later
        // change to the services list does not reach it.
        apServiceRouteConstraints[service["_id"].get<std::string>()] =
            Json{{"quorvaneRouteConstraint", chain(automatic)},
                 {"dataSource", ""},
                 {"dataSourceFilter", ""},
                 {"Route", nullptr},
                 {"refreshPeriod", i == 0 ? "Off" : "30m"},
                 {"startOnBoot", false},
                 {"quorvaneServices", service},
                 {"tunnelRouteConstraint", chain(i == 0 ? byCountry : automatic)}};
    }
    lumivossRouteConstraint = Json{{"quorvaneRouteConstraint", chain(byCountry)},
                                   {"dataSource", "network_interface_eth0"},
                                   {"isRoutertrafficEnabled", false},
                                   {"quorvaneRoute", nullptr},
                                   {"startOnBoot", false}};
}

// Derives all releases from the given version, so the outcome holds for whatever version the
// application has. The four keys are present in each situation, and future stays an empty list in
// both upgrade cases.
Json SimState::releasesFor(const QString& version, const QString& situation) {
    Json r{{"latest", Json::array()},
           {"current", Json::array()},
           {"future", Json::array()},
           {"eol", Json::array()}};
    const QString next = bump(version, 1);
    if (situation == QLatin1String("must-upgrade")) {
        // The given version appears only under eol here. For 1.4.2, latest and current hold 2.0.0,
        // and eol holds 1.4.2 and 1.3.0.
        const QString major = bump(version, 0);
        r["latest"].push_back(release(major));
        r["current"].push_back(release(major));
        r["eol"].push_back(release(version, "eol"));
        r["eol"].push_back(release(older(version, 1), "eol"));
    } else if (situation == QLatin1String("may-upgrade")) {
        // The given version is still current but no longer the latest. For 1.4.2, latest is 1.5.0,
        // current has 1.5.0 and 1.4.2, and eol has 1.3.0.
        r["latest"].push_back(release(next));
        r["current"].push_back(release(next));
        r["current"].push_back(release(version));
        r["eol"].push_back(release(older(version, 1), "eol"));
    } else {
        // For 1.4.2, it is both latest and current, 1.5.0 waits in future as a beta, and 1.3.0 and
        // 1.2.0 are eol.
        r["latest"].push_back(release(version));
        r["current"].push_back(release(version));
        r["future"].push_back(release(next, "beta"));
        r["eol"].push_back(release(older(version, 1), "eol"));
        r["eol"].push_back(release(older(version, 2), "eol"));
    }
    return r;
}

// Returns the SHA-256 of the UTF-8 text as 64 lowercase hex digits. Equal passwords give equal
// text, so a plain string comparison is enough to check one.
QString SimState::hashPassword(const QString& password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Everything but the time follows from n, so a given n yields the same entry again. n must not be
// negative and routes must be above zero, since it is a divisor. Example: n = 12 with 4 routes
// gives pattern 3, ROUTE_RECONNECTING, on route id 1, "Office access", by the demo user. A lean
// entry cuts the route down to id and name.
Json SimState::actionLogEntry(int n, int routes, const std::string& timestamp, bool lean) {
    struct Entry {
        const char* level;
        const char* action;
        const char* status;
        const char* mode;
    };
    static const Entry pattern[] = {
        {"INFO", "ROUTE_CREATED", "SUCCESS", "access"},
        {"INFO", "ROUTE_STARTED", "SUCCESS", "access"},
        {"INFO", "ROUTE_CONNECTED", "SUCCESS", "access"},
        {"WARNING", "ROUTE_RECONNECTING", "PARTIAL", "access"},
        {"INFO", "ROUTE_REFRESHING", "SUCCESS", "services"},
        {"INFO", "ROUTE_EDITED", "SUCCESS", "services"},
        {"ERROR", "ROUTE_FAILED", "FAILED", "services"},
        {"INFO", "ROUTE_STOPPED", "SUCCESS", "access"},
        {"INFO", "ROUTE_DELETED", "SUCCESS", "services"},
    };
    static const char* names[] = {"Office access", "Research VPN", "Git over tunnel",
                                  "Backup link"};
    const Entry& e = pattern[n % 9];
    const int route = n % routes;
    // Four names serve any number of routes. Above four routes the id is appended to tell them
    // apart: route index 5 becomes "Research VPN 6".
    std::string name = names[route % 4];
    if (routes > 4)
        name += ' ' + std::to_string(route + 1);
    // Index 6 is the first letter after "ROUTE_", so 'C' matches ROUTE_CREATED and
    // ROUTE_CONNECTED, and just these carry the hops. A new action starting with C would get them
    // too.
    Json snapshot = lean ? Json{{"id", route + 1}, {"name", name}}
                         : actionSnapshot(route + 1, name.c_str(), e.action[6] == 'C');
    Json entry{{"timestamp", timestamp},
               {"level", e.level},
               {"action", e.action},
               {"route", std::move(snapshot)},
               {"user", n % 3 == 0 ? "demo@quorvane.example" : "system"},
               {"status", e.status}};
    // As a string_view, the comparisons below look at the text; on the bare const char* they would
    // compare addresses.
    const std::string_view action = e.action;
    if (action == "ROUTE_EDITED") {
        entry["changes"] = {{"refresh_period", {{"old", "Off"}, {"new", "1h"}}},
                            {"start_on_boot", {{"old", false}, {"new", true}}}};
        entry["impacted_features"] = {"routing", "refresh"};
    }
    if (action == "ROUTE_FAILED")
        entry["error"] = "Exit node did not answer within 10 s";
    if (action == "ROUTE_RECONNECTING")
        entry["details"] = {{"attempt", 2}, {"max_attempts", 5}, {"reason", "link lost"}};
    entry["connection_mode"] = e.mode;
    return entry;
}

// The pointer leads into routes itself, so edits through it change the state. Look the route up
// again after adding or removing one, as that may move the elements. Each route needs an integer
// id, or the conversion throws.
Json* SimState::findRoute(std::int64_t id) {
    for (Json& r : routes)
        if (r["id"].get<std::int64_t>() == id)
            return &r;
    return nullptr;
}

// Searches the lists of all kinds, which works because the shared serial gives each starting node
// its own address. The match is exact, and each node must have an address key, since reading a
// missing one from a const object is undefined.
const Json* SimState::findNode(const QString& address) const {
    const std::string a = toStd(address);
    for (const auto& [kind, list] : nodeLists)
        for (const Json& n : list)
            if (n["address"] == a)
                return &n;
    return nullptr;
}

// Ignores case and any spaces around the given email, but not spaces in a stored one.
const SimAccount* SimState::accountByEmail(const QString& email) const {
    for (const SimAccount& a : accounts)
        if (a.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// Unlike the email lookup, this needs an exact match, including case.
const SimAccount* SimState::accountByToken(const QString& t) const {
    for (const SimAccount& a : accounts)
        if (a.token == t)
            return &a;
    return nullptr;
}

// False when no token is set, and also for a token that belongs to no account.
bool SimState::isUserToken() const {
    return token && accountByToken(*token);
}
bool SimState::isDeviceToken() const {
    return token && *token == device.token;
}

// Makes a log of exactly serviceLogSize code units and keeps it, so repeated calls cost nothing
// until that size changes. The text depends on the size alone.
QString SimState::serviceLog() const {
    if (serviceLogBuiltFor_ == serviceLogSize)
        return serviceLog_;
    static const char* lines[] = {
        "[info] route manager: chain built in 412 ms",
        "[debug] dns: resolver 9.9.9.9 answered in 18 ms",
        "[info] node pool: 43 exit nodes, 21 pu nodes, 14 master nodes",
        "[warning] link: keep-alive missed on hop pu2, retrying",
        "[debug] ipc: request get_all_routes served",
        "[info] platform: token refreshed",
        "[error] hop ps1: handshake timed out after 5000 ms",
        "[debug] traffic: 1.2 MiB down, 240 KiB up in the last minute",
    };
    QString out;
    // The loop can overshoot by at most one line, and the lines are shorter than 128 units, so the
    // text grows without being reallocated.
    out.reserve(serviceLogSize + 128);
    // A fixed start and a step of 1.733 s keep the log the same in each run; the third line is
    // stamped 06:00:03.466.
    QDateTime at = QDateTime(QDate(2026, 3, 10), QTime(6, 0), Qt::UTC);
    int n = 0;
    while (out.size() < serviceLogSize) {
        out += QLatin1Char('[') + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
               QStringLiteral("] ") + QString::fromLatin1(lines[n % 8]) + QLatin1Char('\n');
        at = at.addMSecs(1733);
        ++n;
    }
    // Cuts to the exact size, so the last line may end in the middle.
    out.truncate(serviceLogSize);
    serviceLog_ = out;
    // Remembers the size this text was made for; the check at the top compares against it.
    serviceLogBuiltFor_ = serviceLogSize;
    return serviceLog_;
}

} // namespace qv::sim
