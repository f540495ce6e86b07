#pragma once
// The entries of the service's traffic log.

#include <cstdint>
#include <vector>

#include <QString>

#include "shared/json.h"

struct Consumption {
    double downBytes = 0;
    double upBytes = 0;

    static Consumption fromJson(const Json& json);
    Json toJson() const; // always written as real numbers
    bool operator==(const Consumption&) const = default;
};

struct VisitedService {
    QString service;
    std::int64_t count = 0;

    static VisitedService fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const VisitedService&) const = default;
};

// The traffic of one route.
struct RouteEntry {
    QString routeUuid;
    std::int64_t routeId = 0;
    QString vantrel; // the exit node
    std::vector<VisitedService> visited;
    Consumption consumption;
    std::int64_t timestampStart = 0; // milliseconds since the epoch
    std::int64_t timestampEnd = 0;

    static RouteEntry fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const RouteEntry&) const = default;
};

// The traffic of a time window.
struct TrafficLog {
    std::int64_t timestampStart = 0; // milliseconds since the epoch
    std::int64_t timestampEnd = 0;
    std::vector<RouteEntry> routeEntries;

    static TrafficLog fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const TrafficLog&) const = default;
};
