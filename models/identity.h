#pragma once
// The signed-in identity: the user or the device, and the web-mode users.

#include <QString>

#include "shared/json.h"

// The signed-in identity.
struct QuorvaneEntity {
    QString id;   // "_id"
    QString name; // "name"
    bool operator==(const QuorvaneEntity&) const = default;
};

// A signed-in person; its JSON is given back as received.
struct QuorvaneUser : QuorvaneEntity {
    QString email;
    Json rawData = Json::object();

    static QuorvaneUser fromJson(const Json& json);
    Json toJson() const { return rawData; }
    QString toString() const;
    bool operator==(const QuorvaneUser&) const = default;
};

// A signed-in device.
struct QuorvaneDeviceInfo : QuorvaneEntity {
    QString tenant;

    static QuorvaneDeviceInfo fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const QuorvaneDeviceInfo&) const = default;
};

// A local user of the web mode. The digest travels to and from the service only: it is never part
// of the text form.
struct WebAuthCredentials {
    QString username;
    QString hashedPassword; // SHA-256, 64 lower-case hexadecimal digits
    bool isAdmin = false;

    static WebAuthCredentials fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const WebAuthCredentials&) const = default;
};
