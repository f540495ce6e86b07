#pragma once
// The services of the organisation that a user can reach, and how to open them.

#include <memory>
#include <optional>

#include <QString>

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
    // The parsed address, kept as its URL text, made once as the record is read: a list can hold
    // 100,000 services, and only their text is ever shown or opened.
    QString uri;
    QString strUrl; // the "localIP" text

    // Built from the service's JSON ("localURIs", else "localIP").
    static QuorvaneURI fromServiceJson(const Json& service);
    QString toString() const { return uri; }
    bool operator==(const QuorvaneURI&) const = default;
};

namespace tenant_access_detail {
// The text that QUrl makes of a first local URI, and of a "localIP" alone (none when QUrl finds
// it invalid). The reading takes a shorter way for plain parts, which must give the same text.
QString uriTextThroughQUrl(const Json& firstLocalUri);
std::optional<QString> localIpTextThroughQUrl(const QString& localIP);
} // namespace tenant_access_detail

// A JSON value kept as it came and never changed, shared by every copy: a list holds 100,000
// services and each rule copies its service. Empty, it reads as an empty object.
class KeptJson {
public:
    KeptJson() = default;
    explicit KeptJson(Json json) : value_(std::make_shared<const Json>(std::move(json))) {}
    const Json& get() const;
    bool operator==(const KeptJson& other) const {
        return value_ == other.value_ || get() == other.get();
    }

private:
    std::shared_ptr<const Json> value_;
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
    KeptJson rawData;

    // The JSON is kept as it came: a moved-in one is not copied.
    static QuorvaneTenantAccess fromJson(Json json);
    Json toJson() const { return rawData.get(); }
    QString toString() const;
    bool operator==(const QuorvaneTenantAccess&) const = default;
};
