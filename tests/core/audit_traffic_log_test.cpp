// The traffic log's windows, grouping, totals, formats and export, as tables.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "app/utils/log_folder.h"
#include "app/utils/traffic_log_text.h"
#include "tests/core/pinned_zone.h"

namespace {

using Window = std::pair<std::int64_t, std::int64_t>;

// Feeds hand-built traffic records to the grouping, totals, text and export functions and compares
// the results with literal tables or with a simpler calculation of the same answer. Grouping is
// tested on small logs and on one long enough to be shared between cores, where the result must
// not depend on how the work was split. The window tests turn periods into start and end
// milliseconds and need a PinnedZone, because they cross a clock change.
RouteEntry routeEntry(const char* uuid, std::int64_t id, std::int64_t start, std::int64_t end,
                      double down, double up, std::vector<VisitedService> visited = {}) {
    RouteEntry e;
    e.routeUuid = QString::fromUtf8(uuid);
    e.routeId = id;
    // Derived from the id, so a group shows which of its entries the address was taken from.
    e.vantrel = QStringLiteral("203.0.113.%1").arg(id);
    e.timestampStart = start;
    e.timestampEnd = end;
    e.consumption = {down, up};
    e.visited = std::move(visited);
    return e;
}

// A route's services add up by name in the order first visited, whether it has visited a few
// or many of them.
TEST(AuditTrafficLog, VisitedServicesOfARouteAddUpByName) {
    // 7 shares no factor with these sizes, so each name turns up exactly three times. With 15
    // names the visits run svc0, svc7, svc14, svc6, which is not number order, and svc0 collects 1
    // + 16 + 31 = 48.
    for (const int kinds : {1, 15, 16, 17, 60}) {
        TrafficLog log;
        std::vector<std::pair<QString, std::int64_t>> expected;
        for (int n = 0; n < 3 * kinds; ++n) {
            const QString name = QStringLiteral("svc%1").arg((n * 7) % kinds);
            log.routeEntries.push_back(routeEntry("R", 1, n, n + 1, 0, 0, {{name, n + 1}}));
            // A plain search through the list keeps first-visit order without any lookup table, so
            // the expectation stays right for few and for many names.
            const auto seen = std::find_if(expected.begin(), expected.end(),
                                           [&](const auto& e) { return e.first == name; });
            if (seen == expected.end())
                expected.emplace_back(name, n + 1);
            else
                seen->second += n + 1;
        }
        const auto groups = traffic_log::groupRoutesByUuid(&log);
        ASSERT_EQ(groups.size(), 1u) << kinds;
        EXPECT_EQ(groups[0].visitedServices, expected) << kinds;
    }
}

// A long log (grouped on several cores) gives each route what a log of that route's entries
// alone gives, latest end first and equal ends in order of first appearance.
TEST(AuditTrafficLog, LongLogGroupsAsEachRouteAlone) {
    // 7919 and 9000 share no factor, so the first 9000 entries touch each route once. The 30000
    // entries then give a route three or four each, spaced 9000 apart and so likely to fall to
    // different cores.
    constexpr int kEntries = 30000, kRoutes = 9000;
    TrafficLog log;
    std::map<QString, TrafficLog> alone;
    std::map<QString, int> firstSeen;
    for (int n = 0; n < kEntries; ++n) {
        const int route = int((std::int64_t(n) * 7919) % kRoutes);
        const QString uuid = QStringLiteral("route-%1").arg(route);
        std::vector<VisitedService> visited;
        for (int k = 0; k < n % 4; ++k)
            visited.push_back({QStringLiteral("svc%1").arg((n + k * 5) % 20), k + 1});
        // Only 50 different end times exist for 9000 routes, so most of the final order rests on
        // the rule for equal ends.
        RouteEntry e = routeEntry("", route, n % 977, (n % 50) * 1000, n * 0.1, n / 3.0, visited);
        e.routeUuid = uuid;
        log.routeEntries.push_back(e);
        alone[uuid].routeEntries.push_back(e);
        // try_emplace leaves an existing value alone, so this stays the index of the route's first
        // entry.
        firstSeen.try_emplace(uuid, n);
    }
    const auto groups = traffic_log::groupRoutesByUuid(&log);
    ASSERT_EQ(groups.size(), std::size_t(kRoutes));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupedRouteEntry& g = groups[i];
        const auto own = traffic_log::groupRoutesByUuid(&alone.at(g.routeUuid));
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(g.routeId, own[0].routeId) << g.routeUuid.toStdString();
        EXPECT_EQ(g.vantrel, own[0].vantrel) << g.routeUuid.toStdString();
        EXPECT_EQ(g.startTime, own[0].startTime) << g.routeUuid.toStdString();
        EXPECT_EQ(g.endTime, own[0].endTime) << g.routeUuid.toStdString();
        // Compared exactly, with no tolerance. Values such as n * 0.1 are rounded, and adding them
        // in another order could change the last bits, so the long log must add a route's entries
        // in the order the short one does.
        EXPECT_EQ(g.totalDownload, own[0].totalDownload) << g.routeUuid.toStdString();
        EXPECT_EQ(g.totalUpload, own[0].totalUpload) << g.routeUuid.toStdString();
        EXPECT_EQ(g.visitedServices, own[0].visitedServices) << g.routeUuid.toStdString();
        if (i > 0) {
            const GroupedRouteEntry& before = groups[i - 1];
            // Ends may only fall or stay equal from one group to the next; for equal ends, the
            // route seen first in the log comes first.
            ASSERT_GE(before.endTime, g.endTime) << i;
            if (before.endTime == g.endTime) {
                EXPECT_LT(firstSeen.at(before.routeUuid), firstSeen.at(g.routeUuid)) << i;
            }
        }
    }
}

TEST(AuditTrafficLog, GroupsByRouteLatestEndFirst) {
    TrafficLog log;
    // A's two entries are split by B and the later one starts earlier. The group must take the
    // lower start, 200, and the higher end, 5000, while the id stays 1 and not 99.
    log.routeEntries = {
        routeEntry("A", 1, 500, 1000, 10, 1, {{"S", 2}}), routeEntry("B", 2, 8000, 9000, 20, 2),
        routeEntry("A", 99, 200, 5000, 30, 3, {{"S", 3}, {"T", 1}}),
        routeEntry("a", 3, 0, 100, 1, 1), // UUIDs compare exactly
    };
    const auto groups = traffic_log::groupRoutesByUuid(&log);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].routeUuid, "B");
    EXPECT_TRUE(groups[0].visitedServices.empty());
    const GroupedRouteEntry& a = groups[1];
    EXPECT_EQ(a.routeUuid, "A");
    EXPECT_EQ(a.routeId, 1); // from the first entry
    EXPECT_EQ(a.vantrel, "203.0.113.1");
    EXPECT_EQ(a.startTime, 200);
    EXPECT_EQ(a.endTime, 5000);
    EXPECT_EQ(a.totalDownload, 40);
    EXPECT_EQ(a.totalUpload, 4);
    EXPECT_EQ(a.visitedServices,
              (std::vector<std::pair<QString, std::int64_t>>{{"S", 5}, {"T", 1}}));
    EXPECT_EQ(groups[2].routeUuid, "a");

    EXPECT_TRUE(traffic_log::groupRoutesByUuid(nullptr).empty());
    TrafficLog empty;
    EXPECT_TRUE(traffic_log::groupRoutesByUuid(&empty).empty());

    // totals run over the entries, not the groups
    EXPECT_EQ(traffic_log::totalDownload(&log), 61);
    // 1 + 2 + 3 + 1 over the four entries. A missing log counts as zero.
    EXPECT_EQ(traffic_log::totalUpload(&log), 7);
    EXPECT_EQ(traffic_log::totalDownload(nullptr), 0);
    EXPECT_EQ(traffic_log::formatBytes(traffic_log::totalUpload(nullptr)), "0 B");
}

TEST(AuditTrafficLog, VisitedServicesSummary) {
    GroupedRouteEntry g;
    // g is captured by reference, so each call sees the services set just before it. The bars keep
    // the three parts apart and show which are empty.
    auto summary = [&] {
        const auto s = traffic_log::visitedSummary(g);
        return (s.count + "|" + s.names + "|" + s.more).toStdString();
    };
    EXPECT_EQ(summary(), "||");
    g.visitedServices = {{"git", 1}};
    EXPECT_EQ(summary(), "1 service|git|");
    g.visitedServices = {{"a", 1}, {"b", 1}, {"c", 1}};
    EXPECT_EQ(summary(), "3 services|a, b, c|");
    g.visitedServices = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}};
    // Three names are listed and the other 5 - 3 = 2 are only counted.
    EXPECT_EQ(summary(), "5 services|a, b, c|+ 2 more");
}

TEST(AuditTrafficLog, ByteFormat) {
    // Units step by 1000, not 1024. The unit is chosen before rounding, so 999999 stays in KB and
    // reads "1000.00 KB". GB is the largest unit, and negative amounts stay in bytes however large
    // they are.
    const std::pair<double, const char*> cases[] = {
        {0, "0 B"},
        {-0.0, "0 B"},
        {512, "512.0 B"},
        {999, "999.0 B"},
        {0.5, "0.5 B"},
        {999.5, "999.5 B"},
        {0.00001, "0.00001 B"},
        {1000, "1.00 KB"},
        {1125, "1.13 KB"}, // an exact half goes away from zero (printf gives 1.12)
        {1005, "1.00 KB"}, // 1.005 is a little below the half as a double
        {1536, "1.54 KB"},
        {1994.999, "1.99 KB"},
        {1995, "2.00 KB"},
        {999999, "1000.00 KB"},
        {1e6, "1.00 MB"},
        {2.5e9, "2.50 GB"},
        {1.5e15, "1500000.00 GB"},
        {-5, "-5.0 B"},
        {-5000, "-5000.0 B"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(traffic_log::formatBytes(bytes), text) << bytes;
}

TEST(AuditTrafficLog, DurationFormat) {
    // Smaller units are cut off, not rounded: 59,900 ms is 59s and 90,000 ms is 1m. Hours do not
    // turn into days. A negative span stays in seconds, and -500 ms is cut to zero without a sign.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0s"},
        {59'900, "59s"},
        {60'000, "1m"},
        {90'000, "1m"},
        {3'599'000, "59m"},
        {3'600'000, "1h 0m"},
        {(2 * 3600 + 5 * 60) * 1000, "2h 5m"},
        {49 * 3600 * 1000, "49h 0m"},
        {-120'000, "-120s"},
        {-500, "0s"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(traffic_log::formatDuration(ms), text) << ms;
}

TEST(AuditTrafficLog, WindowsInExactSecondsAcrossSummerTime) {
    qvtest::PinnedZone zone; // summer time starts on 29 March 2026 at 02:00
    const QDateTime now(QDate(2026, 3, 29), QTime(12, 0), Qt::LocalTime);
    const std::int64_t nowMs = now.toMSecsSinceEpoch();
    const std::pair<TimePeriod, std::int64_t> cases[] = {
        {TimePeriod::last1Hour, 3'600},    {TimePeriod::last6Hours, 21'600},
        {TimePeriod::last12Hours, 43'200}, {TimePeriod::last24Hours, 86'400},
        {TimePeriod::last7Days, 604'800},  {TimePeriod::last30Days, 2'592'000},
        {TimePeriod::custom, 86'400},
    };
    // With neither date given, the custom period falls back to 24 hours like the fixed one.
    for (const auto& [period, seconds] : cases) {
        const auto [start, end] = traffic_log::getTimeRange(now, period, {}, {});
        EXPECT_EQ(end, nowMs);
        EXPECT_EQ(end - start, seconds * 1000) << traffic_log::periodLabel(period).toStdString();
    }
    // 24 hours back from noon after the change is 11:00 the day before, not noon
    const auto [start, end] = traffic_log::getTimeRange(now, TimePeriod::last24Hours, {}, {});
    // Noon in summer time is 10:00 UTC. The same UTC hour a day earlier was still winter time,
    // hence 11:00.
    EXPECT_EQ(traffic_log::formatTimestamp(start), "2026-03-28 11:00:00");
    EXPECT_EQ(traffic_log::formatTimestamp(end), "2026-03-29 12:00:00");

    const QDateTime from(QDate(2026, 3, 1), QTime(8, 30), Qt::LocalTime);
    const QDateTime to(QDate(2026, 3, 2), QTime(9, 0), Qt::LocalTime);
    // With both dates set they are used as they are, and now plays no part in the window.
    EXPECT_EQ(traffic_log::getTimeRange(now, TimePeriod::custom, from, to),
              Window(from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch()));
    // one date missing: the last 24 hours ending now
    EXPECT_EQ(traffic_log::getTimeRange(now, TimePeriod::custom, from, {}),
              Window(nowMs - 86'400'000, nowMs));
    EXPECT_EQ(traffic_log::getTimeRange(now, TimePeriod::custom, {}, to),
              Window(nowMs - 86'400'000, nowMs));
    // an applied range does not change the fixed periods
    EXPECT_EQ(traffic_log::getTimeRange(now, TimePeriod::last1Hour, from, to).second, nowMs);
}

TEST(AuditTrafficLog, LabelsAndChip) {
    qvtest::PinnedZone zone;
    std::vector<QString> labels;
    for (TimePeriod p : traffic_log::kPeriods)
        labels.push_back(traffic_log::periodLabel(p));
    EXPECT_EQ(labels,
              (std::vector<QString>{"Last 1 Hour", "Last 6 Hours", "Last 12 Hours", "Last 24 Hours",
                                    "Last 7 Days", "Last 30 Days", "Custom Range"}));
    // Only the end shows its year, even when the range began in the year before.
    EXPECT_EQ(traffic_log::customRangeText(QDateTime(QDate(2025, 12, 30), QTime(8, 0)),
                                           QDateTime(QDate(2026, 1, 2), QTime(9, 0))),
              "Dec 30 - Jan 02, 2026");
    // Times here are shown in the local zone, so the epoch reads one hour past midnight.
    EXPECT_EQ(traffic_log::formatTimestamp(0), "1970-01-01 01:00:00");
}

TEST(AuditTrafficLog, ExportKeepsTheRecordsKeyOrder) {
    TrafficLog log;
    log.timestampStart = 1000;
    log.timestampEnd = 2000;
    log.routeEntries = {routeEntry("A", 1, 1000, 2000, 1024, 0, {{"git", 2}})};
    // The whole text is compared, so a changed key order fails too. Byte counts are floating-point
    // and keep their ".0", while visit counts are whole numbers.
    EXPECT_EQ(traffic_log::exportDocument(log).toStdString(), R"({
  "timestamp_start": 1000,
  "timestamp_end": 2000,
  "route_entries": [
    {
      "route_uuid": "A",
      "route_id": 1,
      "vantrel": "203.0.113.1",
      "consumption": {
        "down_bytes": 1024.0,
        "up_bytes": 0.0
      },
      "timestamp_start": 1000,
      "timestamp_end": 2000,
      "visited": [
        {
          "service": "git",
          "count": 2
        }
      ]
    }
  ]
})");
    EXPECT_EQ(traffic_log::exportFileName(QDate(2026, 11, 9)), "traffic_logs_2026-11-09.json");
}

TEST(AuditLogFolder, RefusedBeforeSending) {
    EXPECT_EQ(logFolderProblem("/var/log/q2"), std::nullopt);
    EXPECT_EQ(logFolderProblem("/var/log/..q/x.."), std::nullopt); // only whole segments
    EXPECT_EQ(logFolderProblem("/"), std::nullopt);
    // The slash and the letters together reach the limit exactly, which is still accepted.
    EXPECT_EQ(logFolderProblem("/" + QString(kMaxLogFolderBytes - 1, 'a')), std::nullopt);
    // A folder must start with a slash, so "~" is refused and not expanded. A ".." segment is
    // refused in the middle and at the end, as are control characters, including 0x85 above the
    // ASCII range.
    const QString refused[] = {
        "relative/path",
        "~/logs",
        "/var/log/../../etc",
        "/var/log/..",
        "/var/log\n/x",
        QStringLiteral("/var/log/") + QChar(0x7f),
        QStringLiteral("/var/log/") + QChar(0x85),
        QStringLiteral("/var/log/") + QChar(0),
        "/" + QString(kMaxLogFolderBytes, 'a'),
        // the limit counts UTF-8 bytes: 2,048 two-byte letters and the slash are one too many
        "/" + QString(kMaxLogFolderBytes / 2, QChar(0xe4)),
    };
    // The message shows only the first 40 characters, as two of the paths are thousands long.
    for (const QString& folder : refused)
        EXPECT_TRUE(logFolderProblem(folder).has_value()) << folder.left(40).toStdString();
}

} // namespace
