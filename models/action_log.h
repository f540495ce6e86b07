#pragma once
// The entries of the service's action log.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "models/route.h"
#include "models/rules.h"
#include "shared/enum_names.h"
#include "shared/json.h"

// The name tables of LogLevel, LogStatus and LogAction hold their wire forms.
enum class LogLevel { info, warning, error };
enum class LogStatus { success, failed, partial };
enum class LogAction {
    routeCreated,
    routeDeleted,
    routeEdited,
    routeStarted,
    routeConnected,
    routeStopped,
    routeFailed,
    routeReconnecting,
    routeRefreshing,
};
enum class ConnectionMode { access, services };

template <> struct EnumNames<LogLevel> {
    static constexpr std::array<std::string_view, 3> names{"INFO", "WARNING", "ERROR"};
};
template <> struct EnumNames<LogStatus> {
    static constexpr std::array<std::string_view, 3> names{"SUCCESS", "FAILED", "PARTIAL"};
};
template <> struct EnumNames<LogAction> {
    static constexpr std::array<std::string_view, 9> names{
        "ROUTE_CREATED", "ROUTE_DELETED",      "ROUTE_EDITED",
        "ROUTE_STARTED", "ROUTE_CONNECTED",    "ROUTE_STOPPED",
        "ROUTE_FAILED",  "ROUTE_RECONNECTING", "ROUTE_REFRESHING"};
};
template <> struct EnumNames<ConnectionMode> {
    static constexpr std::array<std::string_view, 2> names{"access", "services"};
};

// An optional value kept on the heap: most entries have none, and a long log holds 100,000 of
// them, so an empty one costs a pointer instead of the value's whole size.
template <class T> class BoxedOptional {
public:
    BoxedOptional() = default;
    BoxedOptional(T value) : value_(std::make_unique<T>(std::move(value))) {}
    BoxedOptional(const BoxedOptional& other)
        : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    BoxedOptional(BoxedOptional&&) noexcept = default;
    BoxedOptional& operator=(const BoxedOptional& other) {
        if (this != &other)
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        return *this;
    }
    BoxedOptional& operator=(BoxedOptional&&) noexcept = default;

    bool has_value() const { return value_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return value_.get(); }
    T* operator->() { return value_.get(); }
    void reset() { value_.reset(); }

    bool operator==(const BoxedOptional& other) const {
        return has_value() == other.has_value() && (!has_value() || *value_ == *other.value_);
    }

private:
    std::unique_ptr<T> value_;
};

// The route or rule recorded in an action log entry.
struct RouteSnapshot {
    QString id; // the text form of "id", whatever its type
    QString name;
    QString dataSource;
    QString dataSourceFilter;
    std::vector<QuorvanePlatformDestinationConstraints> destinationFilters;
    BoxedOptional<QuorvaneRouteConstraint> routeConstraint;
    BoxedOptional<QuorvaneRoute> route;
    QString refreshPeriod = QStringLiteral("Off");
    bool startOnBoot = false;

    static RouteSnapshot fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const RouteSnapshot&) const = default;
};

// One changed field of an edit ("new" is a keyword, hence new_).
struct ChangeDetail {
    Json old;
    Json new_;

    static ChangeDetail fromJson(const Json& json);
    Json toJson() const;
    QString toString() const; // "old → new"
    bool operator==(const ChangeDetail&) const = default;
};

// Field name -> change, in the order the service wrote them.
using ChangeDetails = std::vector<std::pair<QString, ChangeDetail>>;

// One entry of the action log.
struct ActionLog {
    QString timestamp;
    LogLevel level = LogLevel::info;
    LogAction action = LogAction::routeCreated;
    RouteSnapshot route;
    QString user;
    LogStatus status = LogStatus::success;
    std::optional<Json> details;
    std::optional<ChangeDetails> changes;
    std::optional<QStringList> impactedFeatures;
    std::optional<QString> error;
    ConnectionMode connectionMode = ConnectionMode::access;

    static ActionLog fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const ActionLog&) const = default;
};
