#pragma once
// The traffic log as its screen shows it: the time windows, one aggregate per route, totals, the
// byte, duration and time formats and the export document. Pure functions over their inputs.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "models/traffic_log.h"

// The windows the period menu offers, in the menu's order.
enum class TimePeriod {
    last1Hour,
    last6Hours,
    last12Hours,
    last24Hours,
    last7Days,
    last30Days,
    custom
};

// The traffic of one route over the window.
struct GroupedRouteEntry {
    QString routeUuid;
    std::int64_t routeId = 0;
    QString vantrel;
    std::int64_t startTime = 0; // ms since the epoch: the smallest start of the route's entries
    std::int64_t endTime = 0;   // the largest end
    double totalDownload = 0;
    double totalUpload = 0;
    // Summed visits per service, in the order of first appearance.
    std::vector<std::pair<QString, std::int64_t>> visitedServices;
};

namespace traffic_log {

inline constexpr TimePeriod kPeriods[] = {
    TimePeriod::last1Hour, TimePeriod::last6Hours, TimePeriod::last12Hours, TimePeriod::last24Hours,
    TimePeriod::last7Days, TimePeriod::last30Days, TimePeriod::custom};

// The label of a period in the current language.
QString periodLabel(TimePeriod period);
// The window's length in seconds (custom counts as 24 hours).
std::int64_t periodSeconds(TimePeriod period);

// (start, end) in ms since the epoch. Fixed periods end now and reach back exact seconds; custom
// is the applied range, or the last 24 hours while either date is missing.
std::pair<std::int64_t, std::int64_t> getTimeRange(const QDateTime& now, TimePeriod period,
                                                   const std::optional<QDateTime>& customStart,
                                                   const std::optional<QDateTime>& customEnd);

// One aggregate per route UUID, latest end first (equal ends in order of first appearance).
std::vector<GroupedRouteEntry> groupRoutesByUuid(const TrafficLog* log);

// Sums over the log's entries (not its groups); 0 without a log.
double totalDownload(const TrafficLog* log);
double totalUpload(const TrafficLog* log);

// Decimal units: "0 B", "512.0 B", "1.13 KB", "2.50 GB"; two decimals rounded half away from zero
// on the exact value of the quotient.
QString formatBytes(double bytes);
// "59s", "59m", "2h 5m"; a negative duration as negative seconds.
QString formatDuration(std::int64_t milliseconds);
// Local time, "yyyy-MM-dd HH:mm:ss".
QString formatTimestamp(std::int64_t msSinceEpoch);

// The custom-range chip: "MMM dd - MMM dd, yyyy" with English month names.
QString customRangeText(const QDateTime& start, const QDateTime& end);

// The "Services Visited" cell: "3 services", the first three names, "+ 2 more" (empty when
// three or fewer).
struct VisitedSummary {
    QString count;
    QString names;
    QString more;
};
VisitedSummary visitedSummary(const GroupedRouteEntry& entry);

// The log as indented (two spaces) JSON, UTF-8, in the record's key order.
QByteArray exportDocument(const TrafficLog& log);
// "traffic_logs_yyyy-MM-dd.json" for the local date given.
QString exportFileName(const QDate& today);

} // namespace traffic_log
