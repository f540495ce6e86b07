#pragma once
// The services of the organisation that a user can reach, and how to open them.

#include <optional>

#include <QString>
#include <QUrl>

#include "shared/json.h"

// How to open a service in a native client ("os": through the system handler of the scheme).
struct ClientLaunch {
    std::optional<QString> method;
    std::optional<QString> nativeUri;

    static ClientLaunch fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
    bool operator==(const ClientLaunch&) const = default;
};

// A service's local address.
struct QuorvaneURI {
    QUrl uri;
    QString strUrl; // the "localIP" text

    // Built from the service's JSON ("localURIs", else "localIP").
    static QuorvaneURI fromServiceJson(const Json& service);
    QString toString() const { return uri.toString(); }
    bool operator==(const QuorvaneURI&) const = default;
};

// A service of the user's organisation that the user may reach. Its JSON is sent back to the
// service as it came.
struct QuorvaneTenantAccess {
    QString id;
    QString nickname;
    QString publicIP;
    QuorvaneURI localURI;
    bool active = false;
    QString tenantName;
    QString localIP;
    std::optional<ClientLaunch> clientLaunch;
    Json rawData = Json::object();

    static QuorvaneTenantAccess fromJson(const Json& json);
    Json toJson() const { return rawData; }
    QString toString() const;
    bool operator==(const QuorvaneTenantAccess&) const = default;
};
