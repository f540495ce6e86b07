#pragma once
// Released versions of the interface, and the version of this build.

#include <cstdint>

#include <QCoro/QCoroTask>
#include <QString>

#include "shared/json.h"

// A released version of the interface.
struct QuorvaneVersion {
    std::int64_t number = 0; // major * 1,000,000 + minor * 1,000 + patch; 0 when the tag is not
    QString id;              // "_id"
    QString tag;
    QString url;
    QString platform;
    QString note;
    QString status;
    // The tag is not major.minor.patch in decimal (number is then 0). The reader of a reply
    // logs it; a record never logs.
    bool numberUnknown = false;

    static QuorvaneVersion fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const QuorvaneVersion&) const = default;

    // The version of the running interface (from the build).
    static QCoro::Task<QuorvaneVersion> currentAppVersion();
};
