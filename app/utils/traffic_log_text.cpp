#include "app/utils/traffic_log_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include <QHash>
#include <QLocale>

#include "i18n/translations.h"
#include "shared/json.h"
#include "shared/run_ranges.h"

namespace traffic_log {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

// The shortest decimal text that reads back as the same double, never in exponent form.
std::string shortest(double v) {
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// v (at least 1 in size) with two decimals, an exact half rounded away from zero. A double of
// that size has at most 52 fractional binary digits, so 60 decimals write it exactly.
std::string twoDecimals(double v) {
    char buf[512];
    const bool negative = v < 0;
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 60);
    std::string exact(buf, r.ptr);
    const std::size_t dot = exact.find('.');
    std::string kept = exact.substr(0, dot) + exact.substr(dot + 1, 2);
    if (exact[dot + 3] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    kept.insert(kept.size() - 2, 1, '.');
    return negative ? "-" + kept : kept;
}

} // namespace

QString periodLabel(TimePeriod period) {
    const auto& a = t().audit_log;
    switch (period) {
    case TimePeriod::last1Hour:
        return a.last_1_hour();
    case TimePeriod::last6Hours:
        return a.last_hour_hours(6);
    case TimePeriod::last12Hours:
        return a.last_hour_hours(12);
    case TimePeriod::last24Hours:
        return a.last_hour_hours(24);
    case TimePeriod::last7Days:
        return a.last_day_days(7);
    case TimePeriod::last30Days:
        return a.last_day_days(30);
    case TimePeriod::custom:
        return a.custom_range();
    }
    return QString();
}

std::int64_t periodSeconds(TimePeriod period) {
    switch (period) {
    case TimePeriod::last1Hour:
        return kHour;
    case TimePeriod::last6Hours:
        return 6 * kHour;
    case TimePeriod::last12Hours:
        return 12 * kHour;
    case TimePeriod::last24Hours:
    case TimePeriod::custom:
        return kDay;
    case TimePeriod::last7Days:
        return 7 * kDay;
    case TimePeriod::last30Days:
        return 30 * kDay;
    }
    return kDay;
}

std::pair<std::int64_t, std::int64_t> getTimeRange(const QDateTime& now, TimePeriod period,
                                                   const std::optional<QDateTime>& customStart,
                                                   const std::optional<QDateTime>& customEnd) {
    if (period == TimePeriod::custom && customStart && customEnd)
        return {customStart->toMSecsSinceEpoch(), customEnd->toMSecsSinceEpoch()};
    // Exact seconds, not calendar days: a week is 604,800 s across a change of summer time.
    const std::int64_t end = now.toMSecsSinceEpoch();
    return {end - periodSeconds(period) * 1000, end};
}

namespace {

// The groups of some of a log's entries, in order of first appearance, each with the position of
// its first entry.
struct Grouping {
    std::vector<GroupedRouteEntry> groups;
    std::vector<std::size_t> first;
};

// Groups the entries that take(i) picks, in the log's order.
template <class Take>
void groupInto(const std::vector<RouteEntry>& entries, std::size_t expected, Take take,
               Grouping& out) {
    QHash<QString, std::size_t> byUuid;
    byUuid.reserve(qsizetype(expected));
    out.groups.reserve(expected);
    out.first.reserve(expected);
    // Per group: service name -> position in its visitedServices, made once a group has more
    // services than a look along them costs (most have a few; a hash each would cost more).
    constexpr std::size_t kIndexFrom = 16;
    std::vector<QHash<QString, std::size_t>> serviceIndex;
    auto& groups = out.groups;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!take(i))
            continue;
        const RouteEntry& e = entries[i];
        auto found = byUuid.constFind(e.routeUuid);
        std::size_t g;
        if (found == byUuid.constEnd()) {
            g = groups.size();
            byUuid.insert(e.routeUuid, g);
            GroupedRouteEntry fresh;
            fresh.routeUuid = e.routeUuid;
            fresh.routeId = e.routeId;
            fresh.vantrel = e.vantrel;
            fresh.startTime = e.timestampStart;
            fresh.endTime = e.timestampEnd;
            groups.push_back(std::move(fresh));
            out.first.push_back(i);
            serviceIndex.emplace_back();
        } else {
            g = *found;
        }
        GroupedRouteEntry& group = groups[g];
        group.startTime = std::min(group.startTime, e.timestampStart);
        group.endTime = std::max(group.endTime, e.timestampEnd);
        group.totalDownload += e.consumption.downBytes;
        group.totalUpload += e.consumption.upBytes;
        auto& index = serviceIndex[g];
        auto& services = group.visitedServices;
        for (const VisitedService& v : e.visited) {
            if (index.isEmpty() && services.size() >= kIndexFrom)
                for (std::size_t k = 0; k < services.size(); ++k)
                    index.insert(services[k].first, k);
            std::optional<std::size_t> at;
            if (!index.isEmpty()) {
                if (const auto known = index.constFind(v.service); known != index.constEnd())
                    at = *known;
            } else {
                for (std::size_t k = 0; k < services.size() && !at; ++k)
                    if (services[k].first == v.service)
                        at = k;
            }
            if (at) {
                services[*at].second += v.count;
            } else {
                if (!index.isEmpty())
                    index.insert(v.service, services.size());
                services.emplace_back(v.service, v.count);
            }
        }
    }
}

// From this many entries a log is grouped in parts on several cores, by a hash of the UUID: every
// entry of a route falls in the same part, and is added there in the log's order.
constexpr std::size_t kPartsFrom = 20000;

} // namespace

std::vector<GroupedRouteEntry> groupRoutesByUuid(const TrafficLog* log) {
    if (!log)
        return {};
    const std::vector<RouteEntry>& entries = log->routeEntries;
    const std::size_t parts = entries.size() < kPartsFrom ? 1 : qv::rangesFor(entries.size());
    std::vector<Grouping> grouped(parts);
    if (parts == 1) {
        groupInto(
            entries, entries.size(), [](std::size_t) { return true; }, grouped[0]);
    } else {
        std::vector<unsigned char> partOf(entries.size());
        qv::runRanges(parts, entries.size(), [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                partOf[i] = static_cast<unsigned char>(qHash(entries[i].routeUuid, 0) % parts);
        });
        qv::runRanges(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
            // About a part's share of the routes, and room for an uneven spread.
            groupInto(
                entries, entries.size() / parts + entries.size() / (8 * parts),
                [&](std::size_t i) { return partOf[i] == part; }, grouped[part]);
        });
    }
    // Positions sorted, then the groups moved once: sorting the groups themselves moves each
    // of them many times. Equal ends keep the order of first appearance.
    struct Place {
        std::int64_t end;
        std::size_t first;
        std::size_t part;
        std::size_t group;
    };
    std::vector<Place> order;
    std::size_t count = 0;
    for (const Grouping& g : grouped)
        count += g.groups.size();
    order.reserve(count);
    for (std::size_t p = 0; p < parts; ++p)
        for (std::size_t g = 0; g < grouped[p].groups.size(); ++g)
            order.push_back({grouped[p].groups[g].endTime, grouped[p].first[g], p, g});
    std::sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        return a.end != b.end ? a.end > b.end : a.first < b.first;
    });
    std::vector<GroupedRouteEntry> sorted;
    sorted.reserve(order.size());
    for (const Place& x : order)
        sorted.push_back(std::move(grouped[x.part].groups[x.group]));
    return sorted;
}

namespace {
double sum(const TrafficLog* log, double Consumption::*part) {
    double total = 0;
    if (log)
        for (const RouteEntry& e : log->routeEntries)
            total += e.consumption.*part;
    return total;
}
} // namespace

double totalDownload(const TrafficLog* log) {
    return sum(log, &Consumption::downBytes);
}

double totalUpload(const TrafficLog* log) {
    return sum(log, &Consumption::upBytes);
}

QString formatBytes(double bytes) {
    if (bytes == 0)
        return QStringLiteral("0 B");
    if (!std::isfinite(bytes) || bytes < 1000) {
        std::string text = shortest(bytes);
        if (std::isfinite(bytes) && text.find('.') == std::string::npos)
            text += ".0";
        return QString::fromStdString(text) + QStringLiteral(" B");
    }
    if (bytes < 1e6)
        return QString::fromStdString(twoDecimals(bytes / 1e3)) + QStringLiteral(" KB");
    if (bytes < 1e9)
        return QString::fromStdString(twoDecimals(bytes / 1e6)) + QStringLiteral(" MB");
    return QString::fromStdString(twoDecimals(bytes / 1e9)) + QStringLiteral(" GB");
}

QString formatDuration(std::int64_t milliseconds) {
    // Whole units cut toward zero, so anything negative stays below a minute.
    const std::int64_t minutes = milliseconds / 60000;
    if (minutes < 1)
        return QString::number(milliseconds / 1000) + QLatin1Char('s');
    const std::int64_t hours = minutes / 60;
    if (hours < 1)
        return QString::number(minutes) + QLatin1Char('m');
    return QString::number(hours) + QStringLiteral("h ") + QString::number(minutes % 60) +
           QLatin1Char('m');
}

QString formatTimestamp(std::int64_t msSinceEpoch) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
    if (!at.isValid())
        return QString::number(msSinceEpoch);
    return QLocale::c().toString(at, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString customRangeText(const QDateTime& start, const QDateTime& end) {
    const QLocale c = QLocale::c();
    return c.toString(start, QStringLiteral("MMM dd")) + QStringLiteral(" - ") +
           c.toString(end, QStringLiteral("MMM dd, yyyy"));
}

VisitedSummary visitedSummary(const GroupedRouteEntry& entry) {
    VisitedSummary out;
    const std::size_t n = entry.visitedServices.size();
    if (n == 0)
        return out;
    out.count = QString::number(n) + QStringLiteral(" service") +
                (n >= 2 ? QStringLiteral("s") : QString());
    QStringList names;
    for (std::size_t i = 0; i < n && i < 3; ++i)
        names << entry.visitedServices[i].first;
    out.names = names.join(QStringLiteral(", "));
    if (n > 3)
        out.more = QStringLiteral("+ ") + QString::number(n - 3) + QStringLiteral(" more");
    return out;
}

QByteArray exportDocument(const TrafficLog& log) {
    return QByteArray::fromStdString(json::dumpIndented(log.toJson(), 2));
}

QString exportFileName(const QDate& today) {
    return QStringLiteral("traffic_logs_") +
           QLocale::c().toString(today, QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json");
}

} // namespace traffic_log
