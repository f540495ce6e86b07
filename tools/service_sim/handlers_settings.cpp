// Service settings, DNS, IPv6, refresh period, logs and the gateway mode.
#include "tools/service_sim/sim_handlers.h"

#include <charconv>
#include <cstdio>

#include <QDateTime>

#include "runtime/logger.h"
#include "tools/service_sim/sim_json_text.h"

namespace qv::sim {
namespace {

// Fills the handler table with one function for each settings procedure. A handler checks the
// request's data, reads or changes the SimState it reaches through the engine, and returns a
// SimReply; malformed data leaves it as a BadRequest exception. Traffic logs come by two paths.
// With a daily route count set, the reply is assembled as text from entry prefixes cached in the
// state, and only the times are written for each request. Otherwise the entries are built hour by
// hour as JSON. Both draw their figures from one hash, so asking again repeats them.
constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::int64_t kTrafficHistoryMs = 7 * 24 * kHourMs;
constexpr std::size_t kMaxTrafficEntries = 2000;

// The comparison is exact, so "Info" passes while "info" and the number 3 are refused.
bool validLogLevel(const Json& v) {
    static const char* levels[] = {"Data", "Trace", "Debug", "Info", "Warning", "Error", "None"};
    if (!v.is_string())
        return false;
    for (const char* l : levels)
        if (v == l)
            return true;
    return false;
}

// Only checks: it returns normally for null or for an integer from lo to hi, both included, and
// throws for anything else. The key must be present, because indexing a const object does not add
// a missing one; callers run req::exactKeys first.
void intOrNull(const Json& d, const char* key, std::int64_t lo, std::int64_t hi) {
    const Json& v = d[key];
    if (v.is_null())
        return;
    if (!v.is_number_integer())
        throw BadRequest("\"" + std::string(key) + "\" must be an integer or null");
    // An unsigned value too large for int64 turns negative here, so it still fails against the
    // lower bounds in use, 1 and 0.
    const auto n = v.get<std::int64_t>();
    if (n < lo || n > hi)
        throw BadRequest("\"" + std::string(key) + "\" is out of range");
}

// A deterministic spread of traffic, so that the same window always shows the same figures.
std::uint32_t mix(std::uint64_t x) {
    // The shifts bring high bits down to the low end, where the callers' small modulos look. Zero
    // stays zero: mix(0) is 0.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// Both builders of entries pick a site with a literal "% 5", so a change in the length of this
// list must be made there too.
const char* const kSites[] = {"git.northwind.internal", "ci.northwind.internal",
                              "wiki.northwind.internal", "mail.northwind.internal",
                              "updates.quorvane.example"};

// The entries of the daily routes, made once: what each entry says but its times depends only
// on its number and the exits.
struct DailyTrafficForms {
    // forms[v] has v + 1 visited services, so the index is also the choice between one and two.
    Json forms[2];
    DailyTrafficForms() {
        // Each entry is a copy of one of two forms (one or two services visited) with its values
        // set in place: made from an initializer list, each would cost three times as much.
        for (int v = 0; v < 2; ++v) {
            Json visited = Json::array();
            for (int i = 0; i <= v; ++i)
                visited.push_back(Json{{"service", ""}, {"count", 0}});
            // The two times must stay the last members, in this order and with the value 0:
            // makeDailyTraffic cuts their text off the end of each serialized entry by its length.
            forms[v] = Json{{"route_uuid", ""},
                            {"route_id", 0},
                            {"vantrel", ""},
                            {"visited", std::move(visited)},
                            {"consumption", {{"down_bytes", 0.0}, {"up_bytes", 0.0}}},
                            {"timestamp_start", 0},
                            {"timestamp_end", 0}};
        }
    }
};

} // namespace

// What dailyRoutes needs again for each request. count and exits record what the text was made
// from and let dailyTrafficFits tell whether it still holds; prefixes and ends are the text
// itself, all entries in one string.
struct SimState::DailyTraffic {
    int count = 0;
    std::vector<Json> exits; // the exits' addresses, in the list's order
    // Each entry's text up to its start time; entry k's ends at ends[k].
    QString prefixes;
    // Holds count values in ascending order. Entry k begins where entry k - 1 ends, and entry 0
    // begins at 0.
    std::vector<qsizetype> ends;
};

namespace {

const Json& exitList(const SimState& s) {
    return s.nodeLists.at(QStringLiteral("vantrel"));
}

// Compares the route count and the exits' addresses in order, the inputs makeDailyTraffic works
// from. A change to another field of an exit therefore keeps the cached text, while reordering the
// exits discards it. A missing address counts as null on both sides.
bool dailyTrafficFits(const SimState::DailyTraffic& d, const SimState& s) {
    const Json& exits = exitList(s);
    if (d.count != s.dailyTrafficRoutes || d.exits.size() != exits.size())
        return false;
    for (std::size_t i = 0; i < d.exits.size(); ++i)
        if (!sameJson(d.exits[i], exits[i].value("address", Json())))
            return false;
    return true;
}

// Serializes each entry with zero times, cuts the text back to just after "timestamp_start": and
// notes where it ends. dailyRoutes later continues from that point with real times.
std::shared_ptr<const SimState::DailyTraffic> makeDailyTraffic(const SimState& s) {
    static const DailyTrafficForms shapes;
    // Must match, character for character, what follows "timestamp_start": in a serialized entry,
    // since only its length is used for the cut.
    static const QString times = QStringLiteral("0,\"timestamp_end\":0}");
    auto made = std::make_shared<SimState::DailyTraffic>();
    const Json& exits = exitList(s);
    made->count = s.dailyTrafficRoutes;
    for (const Json& node : exits)
        made->exits.push_back(node.value("address", Json()));
    // A negative count would become a huge size in the cast, so it is raised to 0 first; the loop
    // below then does nothing.
    made->ends.reserve(std::size_t(std::max(made->count, 0)));
    // The text takes 36 characters and a terminator. k fills the first group, which keeps the
    // identifiers distinct whatever the hash gives.
    char uuid[40];
    for (int k = 0; k < made->count; ++k) {
        // For k = 0 the hash is 0, which gives form 0, one visit to the first site with a count of
        // 1, and no bytes either way.
        const std::uint32_t h = mix(std::uint64_t(k));
        std::snprintf(uuid, sizeof uuid, "%08x-0000-4000-8000-%012x", unsigned(k), h);
        Json entry = shapes.forms[h % 2];
        entry["route_uuid"].get_ref<std::string&>() = uuid;
        entry["route_id"] = k + 1;
        // Entries go round the exits in turn: with three exits, entries 0, 3 and 6 share the
        // first. The list must not be empty when there are routes.
        entry["vantrel"] = made->exits[std::size_t(k) % made->exits.size()];
        int v = 0;
        for (Json& visited : entry["visited"]) {
            // Each visit looks at the hash shifted by four more bits, so the second one uses (h >>
            // 4) % 5. Two visits can name the same site.
            visited["service"].get_ref<std::string&>() = kSites[(h >> (4 * v++)) % 5];
            visited["count"] = 1 + (h >> 8) % 40;
        }
        Json& consumption = entry["consumption"];
        // The product is at most 1024 * 49999 = 51198976, well inside 32 bits, before it becomes a
        // double.
        consumption["down_bytes"] = static_cast<double>(1024 * (h % 50000));
        consumption["up_bytes"] = static_cast<double>(256 * (h % 20000));
        appendJsonText(made->prefixes, entry);
        made->prefixes.chop(times.size());
        made->ends.push_back(made->prefixes.size());
    }
    // The string stays in the state between requests, so the spare room left by growing is given
    // back.
    made->prefixes.squeeze();
    return made;
}

// Rebuilds the cache when it is absent or no longer fits. It takes a const state because the
// cached text is derived from it. The reference holds until the next rebuild, so use it within one
// request.
const SimState::DailyTraffic& dailyTraffic(const SimState& s) {
    if (!s.dailyTraffic || !dailyTrafficFits(*s.dailyTraffic, s))
        s.dailyTraffic = makeDailyTraffic(s);
    return *s.dailyTraffic;
}

// std::to_chars writes no terminator, hence the explicit length. The longest value, the lowest
// int64, takes 20 characters.
void appendNumber(QString& text, std::int64_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(QLatin1StringView(digits, end - digits));
}

// One entry for each route, the routes' starts spread evenly over the 23 hours that end half an
// hour before now: a window of the last 24 hours asked a little earlier or later holds them all.
std::shared_ptr<const QString> dailyRoutes(const SimState& s, std::int64_t start,
                                           std::int64_t end) {
    const SimState::DailyTraffic& d = dailyTraffic(s);
    const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
    // 47 half hours are 23.5 hours. With the 23-hour span, the starts lie from 23.5 hours ago up
    // to, but not including, half an hour ago.
    const std::int64_t first = now - 47 * kHourMs / 2;
    const std::int64_t span = 23 * kHourMs;
    const std::int64_t last = std::min(end, now);
    auto text = std::make_shared<QString>();
    QString& t = *text;
    t.reserve(d.prefixes.size() + qsizetype(d.count) * 40 + 96);
    t += u"{\"timestamp_start\":";
    // The window is echoed as it was asked, even where it reaches past now; only the entries are
    // limited by last.
    appendNumber(t, start);
    t += u",\"timestamp_end\":";
    appendNumber(t, end);
    t += u",\"route_entries\":[";
    bool none = true;
    for (int k = 0; k < d.count; ++k) {
        // Multiplying before dividing keeps the spacing even. With four routes the starts lie 0,
        // 5.75, 11.5 and 17.25 hours after first.
        const std::int64_t from = first + span * k / d.count;
        // A route belongs to the window by its start alone: one that began before the window is
        // left out even if it was still running.
        if (from < start || from >= last)
            continue;
        if (!none)
            t += u',';
        none = false;
        const qsizetype begin = k == 0 ? 0 : d.ends[std::size_t(k) - 1];
        t += QStringView(d.prefixes).sliced(begin, d.ends[std::size_t(k)] - begin);
        appendNumber(t, from);
        t += u",\"timestamp_end\":";
        // A route lasts 20 minutes unless the window ends sooner. Since from is below last, its
        // duration stays above zero.
        appendNumber(t, std::min(from + kHourMs / 3, last));
        t += u'}';
    }
    t += u"]}";
    return text;
}

// The default log of a few routes, hour by hour over the last week.
Json trafficLogs(const SimState& s, std::int64_t start, std::int64_t end) {
    const std::int64_t now = qv::scheduler().now().toMSecsSinceEpoch();
    // The window is cut to the last week and to the present, so a request for a whole year costs
    // no more than one for seven days.
    const std::int64_t from = std::max(start, now - kTrafficHistoryMs);
    const std::int64_t to = std::min(end, now);
    Json entries = Json::array();
    const Json& exits = s.nodeLists.at(QStringLiteral("vantrel"));
    // Rounding down to a full hour makes the hash depend on the hour and not on the window. A
    // window from 10:20 starts with the 10:00 hour and shows the figures any other window shows
    // for it.
    for (std::int64_t hour = (from / kHourMs) * kHourMs; hour < to; hour += kHourMs) {
        for (int route = 1; route <= 2; ++route) {
            // The route number is added to a multiple of 7, so the two routes get different seeds
            // within the same hour.
            const std::uint32_t h = mix(static_cast<std::uint64_t>(hour) * 7 + route);
            if (h % 5 == 0)
                continue; // the route was idle that hour
            const std::int64_t bStart = std::max(hour, from), bEnd = std::min(hour + kHourMs, to);
            // Drops entries without duration. With start and end both at 10:20, the 10:00 hour
            // still enters the loop, but begins and ends at 10:20.
            if (bEnd <= bStart)
                continue;
            Json visited = Json::array();
            for (int k = 0; k < 1 + static_cast<int>(h % 3); ++k)
                visited.push_back(
                    Json{{"service", kSites[(h >> (4 * k)) % 5]}, {"count", 1 + (h >> 8) % 40}});
            // A route keeps its identifier from hour to hour, which ties its entries together;
            // route 1 gives 7c1e0001-0000-4000-8000-000000001111. The exit is picked from the hash
            // and can differ each hour, so the list of exits must not be empty.
            entries.push_back(
                Json{{"route_uuid", toStd(QStringLiteral("7c1e%1-0000-4000-8000-%2")
                                              .arg(route, 4, 16, QLatin1Char('0'))
                                              .arg(route * 1111, 12, 10, QLatin1Char('0')))},
                     {"route_id", route},
                     {"vantrel", exits[(h >> 3) % exits.size()]["address"]},
                     {"visited", visited},
                     {"consumption",
                      {{"down_bytes", static_cast<double>(1024 * (h % 50000))},
                       {"up_bytes", static_cast<double>(256 * (h % 20000))}}},
                     {"timestamp_start", bStart},
                     {"timestamp_end", bEnd}});
            if (entries.size() >= kMaxTrafficEntries)
                break;
        }
        // The break above leaves only the loop over routes; this one ends the loop over hours.
        if (entries.size() >= kMaxTrafficEntries)
            break;
    }
    return Json{{"timestamp_start", start}, {"timestamp_end", end}, {"route_entries", entries}};
}

// A malformed request throws, while an unknown or missing source is answered normally with
// startResponse false. The state changes only after every source has been checked, so a refused
// start leaves an earlier one as it was.
SimReply lumivossStart(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"dataSourceCount", "datasources"}, "data");
    const std::int64_t count = req::integer(d, "dataSourceCount");
    const QStringList sources = req::texts(d, "datasources");
    if (count != sources.size())
        throw BadRequest("\"dataSourceCount\" differs from the number of \"datasources\"");
    SimState& s = e.state();
    for (const QString& src : sources) {
        if (!s.dataSources.contains(src)) {
            logger().warning(QStringLiteral("sim: gateway start with unknown source ") + src);
            return SimReply::ok(Json{{"startResponse", false}});
        }
    }
    // Starting with no sources is refused here; do_lumivoss_mode_start is the procedure that
    // starts without naming any.
    if (sources.isEmpty())
        return SimReply::ok(Json{{"startResponse", false}});
    s.lumivossRunning = true;
    s.lumivossSources = sources;
    return SimReply::ok(Json{{"startResponse", true}});
}

} // namespace

// Adds entries to the caller's map; a name already in it gets the handler given here. The handlers
// capture nothing and work on the engine passed with each call, so one table can serve several
// engines.
void registerSettingsHandlers(std::map<QString, SimEngine::Handler>& t) {
    t["get_sdk_config"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(e.state().sdkConfig);
    };
    t["do_set_sdk_config"] = [](SimEngine& e, const Json& d) {
        // The check of the keys comes first because the lines below index d directly.
        req::exactKeys(d, {"logLevel", "sdkNodePort", "reconnectCount", "isEnableDatetimeLog"},
                       "data");
        if (!validLogLevel(d["logLevel"]))
            throw BadRequest("\"logLevel\" must name a log level");
        intOrNull(d, "sdkNodePort", 1, 65535);
        intOrNull(d, "reconnectCount", 0, 1000);
        req::boolean(d, "isEnableDatetimeLog");
        // The request is stored whole and returned unchanged by get_sdk_config, so it must have
        // passed all the checks above.
        e.state().sdkConfig = d;
        return SimReply::ok();
    };
    t["do_restart_service"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        SimReply r;
        // a restarting service answers, then drops the link and is away for a moment
        r.after.push_back([&e] {
            e.after(200ms, [&e] {
                e.closeLink();
                e.refuseConnections(1000ms);
            });
        });
        return r;
    };
    t["shutdown"] = [](SimEngine& e, const Json&) {
        SimReply r;
        // Unlike do_restart_service, this sets no time during which new connections are refused.
        r.after.push_back([&e] { e.after(100ms, [&e] { e.closeLink(); }); });
        return r;
    };
    t["get_max_auto_reconnection"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"maxAutoReconnect", e.state().maxAutoReconnect}});
    };
    t["set_max_auto_reconnection"] = [](SimEngine& e, const Json& d) {
        // A missing or non-integer value leaves the setting alone, and the reply is still a
        // success.
        if (d.contains("maxAutoReconnect") && d["maxAutoReconnect"].is_number_integer())
            e.state().maxAutoReconnect = d["maxAutoReconnect"].get<std::int64_t>();
        return SimReply::ok();
    };
    t["do_enable_log"] = [](SimEngine&, const Json&) { return SimReply::ok(); };
    t["get_dns_server"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"dnsServer", toStd(e.state().dnsServer)}});
    };
    t["set_dns_server"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"dnsServer"}, "data");
        // Trimming comes before the test, so a value of spaces alone is refused as empty.
        const QString server = req::text(d, "dnsServer").trimmed();
        if (server.isEmpty())
            throw BadRequest("\"dnsServer\" must not be empty");
        e.state().dnsServer = server;
        return SimReply::ok();
    };
    t["get_private_dns_enabled"] = [](SimEngine& e, const Json&) {
        const QStringList p = e.state().dnsServer.split(QLatin1Char('.'));
        const bool priv =
            p.size() == 4 &&
            (p[0] == QLatin1String("10") ||
             (p[0] == QLatin1String("192") && p[1] == QLatin1String("168")) ||
             (p[0] == QLatin1String("172") && p[1].toInt() >= 16 && p[1].toInt() <= 31));
        return SimReply::ok(Json{{"isPrivateDNSEnabled", priv}});
    };
    t["set_ipv6_manual_mode"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"ipv6ManualModeEnabled"}, "data");
        e.state().ipv6ManualMode = req::boolean(d, "ipv6ManualModeEnabled");
        return SimReply::ok();
    };
    t["set_ipv6"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"ipv6Enabled"}, "data");
        e.state().ipv6Enabled = req::boolean(d, "ipv6Enabled");
        return SimReply::ok();
    };
    t["get_node_refresh_period"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"refreshPeriod", toStd(e.state().refreshPeriod)}});
    };
    t["set_node_refresh_period"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"refreshPeriod"}, "data");
        e.state().refreshPeriod = req::text(d, "refreshPeriod");
        return SimReply::ok();
    };
    t["get_log"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"content", toStd(e.state().serviceLog())},
                                 {"platform", toStd(e.state().platformName)}});
    };
    t["get_action_log"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::okView("actionLogs", e.state().actionLogs);
    };
    t["get_action_log_file_path"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"actionLogFilePath", toStd(e.state().actionLogFilePath)}});
    };
    // Folders are only remembered: the simulator never writes to them.
    t["set_action_log_file_path"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"actionLogFilePath"}, "data");
        const QString path = req::text(d, "actionLogFilePath");
        // A relative or empty path is a well-formed request that the service declines, so it gets
        // an SDK error instead of BadRequest, and the old folder stays.
        if (!path.startsWith(QLatin1Char('/')))
            return SimReply::sdk(sdk_code::permission_error,
                                 QStringLiteral("The folder must be an absolute path"));
        e.state().actionLogFilePath = path;
        return SimReply::ok();
    };
    t["get_traffic_logs_folder"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(Json{{"trafficLogFolder", toStd(e.state().trafficLogFolder)}});
    };
    t["set_traffic_logs_folder"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"trafficLogFolder"}, "data");
        const QString path = req::text(d, "trafficLogFolder");
        if (!path.startsWith(QLatin1Char('/')))
            return SimReply::sdk(sdk_code::permission_error,
                                 QStringLiteral("The folder must be an absolute path"));
        e.state().trafficLogFolder = path;
        return SimReply::ok();
    };
    t["get_traffic_logs"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"timestampStart", "timestampEnd"}, "data");
        const std::int64_t start = req::integer(d, "timestampStart");
        const std::int64_t end = req::integer(d, "timestampEnd");
        // Equal times are accepted and give an empty list of entries.
        if (end < start)
            throw BadRequest("\"timestampEnd\" lies before \"timestampStart\"");
        const SimState& s = e.state();
        // The daily routes take precedence over the hourly log. With logging off, both are passed
        // over and the reply is the asked window without entries.
        if (s.trafficLogsEnabled && s.dailyTrafficRoutes > 0)
            return SimReply::okText("trafficLogs", dailyRoutes(s, start, end));
        const Json logs = s.trafficLogsEnabled ? trafficLogs(s, start, end)
                                               : Json{{"timestamp_start", start},
                                                      {"timestamp_end", end},
                                                      {"route_entries", Json::array()}};
        auto text = std::make_shared<QString>();
        appendJsonText(*text, logs);
        return SimReply::okText("trafficLogs", std::move(text));
    };
    t["enable_traffic_logs"] = [](SimEngine& e, const Json&) {
        e.state().trafficLogsEnabled = true;
        return SimReply::ok();
    };
    t["disable_traffic_logs"] = [](SimEngine& e, const Json&) {
        e.state().trafficLogsEnabled = false;
        return SimReply::ok();
    };
    t["get_data_source"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::okView("list", e.state().dataSourcesJson());
    };
    t["do_lumivoss_mode_start_with_dataSources"] = lumivossStart;
    // Leaves lumivossSources untouched, whereas a start with sources replaces them and a stop
    // empties them.
    t["do_lumivoss_mode_start"] = [](SimEngine& e, const Json&) {
        e.state().lumivossRunning = true;
        return SimReply::ok(Json{{"startResponse", true}});
    };
    t["do_lumivoss_mode_stop"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        e.state().lumivossRunning = false;
        e.state().lumivossSources.clear();
        return SimReply::ok(Json{{"lumivossStopResponse", true}});
    };
}

// Keeps the JSON form of the source list and rebuilds it only when the list differs from the copy
// it was made from. Code that changes dataSources therefore has nothing to invalidate. The next
// rebuild replaces what the returned reference shows.
const Json& SimState::dataSourcesJson() const {
    if (dataSourceListOf != dataSources) {
        Json list = Json::array();
        list.get_ref<Json::array_t&>().reserve(std::size_t(dataSources.size()));
        for (const QString& src : dataSources)
            list.push_back(toStd(src));
        dataSourceList = std::move(list);
        dataSourceListOf = dataSources;
    }
    return dataSourceList;
}

// Builds the cached text ahead of the first get_traffic_logs, which would otherwise do it while
// answering. The call is qualified because the member dailyTraffic hides the free function of that
// name.
void SimState::prepareDailyTraffic() const {
    if (dailyTrafficRoutes > 0)
        qv::sim::dailyTraffic(*this);
}

} // namespace qv::sim
