#pragma once
// The service's settings records and the small shared enumerations.

#include <cstdint>
#include <optional>

#include <QString>

#include "shared/enum_names.h"
#include "shared/json.h"

// The service's log level, by its capitalised name.
enum class SDKLogLevel { Data, Trace, Debug, Info, Warning, Error, None };

template <> struct EnumNames<SDKLogLevel> {
    static constexpr std::array<std::string_view, 7> names{"Data",    "Trace", "Debug", "Info",
                                                           "Warning", "Error", "None"};
};

// The service's configuration, as read by get_sdk_config and sent by do_set_sdk_config.
struct SDKConfig {
    SDKLogLevel logLevel = SDKLogLevel::Info;
    std::optional<std::int64_t> sdkNodePort; // none: automatic
    std::optional<std::int64_t> reconnectCount;
    bool isEnableDatetimeLog = false;

    static SDKConfig fromJson(const Json& json);
    Json toJson() const;
    SDKConfig clone() const { return *this; }
    bool operator==(const SDKConfig&) const = default;
};

// The connection settings applied before a route starts.
struct QuorvaneSDKConnSettings {
    bool autoReconnect = false;
    bool killSwitch = false;

    static QuorvaneSDKConnSettings fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const QuorvaneSDKConnSettings&) const = default;
};

// The reconnection state of one route.
struct AutoReconnectStatus {
    std::int64_t maxAttemptes = 0;
    std::int64_t currentAttempt = 0;
    QString routeStopTime;         // the text form of "time_of_last_attempt"; "null" when absent
    std::int64_t currentDelay = 0; // milliseconds

    static AutoReconnectStatus fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const AutoReconnectStatus&) const = default;
};

// The answer to a route start.
struct RouteStartResponse {
    std::int64_t routeId = -1;

    static RouteStartResponse fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const RouteStartResponse&) const = default;
};

// The feature whose route the service runs.
enum class ApplicationMode {
    pellatineAccess,
    pellatineServices,
    anonymisationPlatform,
    anonymisationServices,
    lumivoss,
};

template <> struct EnumNames<ApplicationMode> {
    static constexpr std::array<std::string_view, 5> names{"pellatineAccess", "pellatineServices",
                                                           "anonymisationPlatform",
                                                           "anonymisationServices", "lumivoss"};
};

// What a request that stores a rule does with it ("delete" is a keyword, hence delete_).
enum class SetPlatformConstraintCommand { add, delete_, deleteAll };

template <> struct EnumNames<SetPlatformConstraintCommand> {
    static constexpr std::array<std::string_view, 3> names{"add", "delete", "deleteAll"};
};
