#include "app/utils/traffic_log_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include <QHash>
#include <QLocale>

#include "i18n/translations.h"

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

std::vector<GroupedRouteEntry> groupRoutesByUuid(const TrafficLog* log) {
    std::vector<GroupedRouteEntry> groups;
    if (!log)
        return groups;
    QHash<QString, std::size_t> byUuid;
    byUuid.reserve(qsizetype(log->routeEntries.size()));
    // Per group: service name -> position in its visitedServices, made once a group has more
    // services than a look along them costs (most have a few; a hash each would cost more).
    constexpr std::size_t kIndexFrom = 16;
    std::vector<QHash<QString, std::size_t>> serviceIndex;
    for (const RouteEntry& e : log->routeEntries) {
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
                for (std::size_t i = 0; i < services.size(); ++i)
                    index.insert(services[i].first, i);
            std::optional<std::size_t> at;
            if (!index.isEmpty()) {
                if (const auto found = index.constFind(v.service); found != index.constEnd())
                    at = *found;
            } else {
                for (std::size_t i = 0; i < services.size() && !at; ++i)
                    if (services[i].first == v.service)
                        at = i;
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
    // Positions sorted, then the groups moved once: sorting the groups themselves moves each
    // of them many times.
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return groups[a].endTime > groups[b].endTime;
    });
    std::vector<GroupedRouteEntry> sorted;
    sorted.reserve(groups.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(groups[i]));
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
