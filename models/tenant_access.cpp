#include "models/tenant_access.h"

#include <stdexcept>

#include <QUrlQuery>

ClientLaunch ClientLaunch::fromJson(const Json& json) {
    json::asObject(json, "clientLaunch");
    ClientLaunch c;
    c.method = json::optText(json, "method");
    c.nativeUri = json::optText(json, "nativeUri");
    return c;
}

Json ClientLaunch::toJson() const {
    Json j = Json::object();
    j["method"] = json::fromQ(method);
    j["nativeUri"] = json::fromQ(nativeUri);
    return j;
}

QString ClientLaunch::toString() const {
    return json::kvText(toJson());
}

namespace {
QString encoded(const QString& part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

QUrl fromFirstLocalUri(const Json& first) {
    const Json& e = json::asObject(first, "localURIs[0]");
    const QString ip = json::reqText(e, "ip");
    const auto scheme = json::optText(e, "scheme");
    const QString host = json::optText(e, "host").value_or(ip);
    const auto port = json::optInt(e, "port");
    const auto path = json::optText(e, "path");
    const Json* queries = json::optObject(e, "queries");
    const auto fragment = json::optText(e, "fragment");

    QUrl url;
    if (scheme)
        url.setScheme(*scheme);
    url.setHost(host);
    if (port) {
        if (*port < 0 || *port > 65535)
            throw JsonTypeError("port", "a port number from 0 to 65535",
                                "integer " + std::to_string(*port));
        url.setPort(static_cast<int>(*port));
    }
    if (path && !path->isEmpty())
        // With a host, a path must start at the root.
        url.setPath(!host.isEmpty() && !path->startsWith(u'/') ? u'/' + *path : *path);
    if (queries && !queries->empty()) {
        QUrlQuery query;
        for (auto it = queries->begin(); it != queries->end(); ++it) {
            const QString key = encoded(toQ(it.key()));
            if (it->is_array()) {
                for (const Json& v : *it)
                    query.addQueryItem(key, encoded(json::textForm(v)));
            } else {
                query.addQueryItem(key, encoded(json::textForm(*it)));
            }
        }
        url.setQuery(query);
    }
    if (fragment && !fragment->isEmpty())
        url.setFragment(*fragment);
    return url;
}
} // namespace

QuorvaneURI QuorvaneURI::fromServiceJson(const Json& service) {
    QuorvaneURI u;
    u.strUrl = json::reqText(service, "localIP");
    if (json::isAbsent(service, "localURIs")) {
        u.uri = QUrl(u.strUrl, QUrl::StrictMode);
        if (!u.uri.isValid())
            throw JsonTypeError("localIP", "a URI", "text that is not a URI");
        return u;
    }
    const Json& list = json::reqArray(service, "localURIs");
    if (list.empty())
        throw std::out_of_range("\"localURIs\" is an empty list");
    u.uri = fromFirstLocalUri(list[0]);
    return u;
}

QuorvaneTenantAccess QuorvaneTenantAccess::fromJson(const Json& json) {
    json::asObject(json, "service");
    QuorvaneTenantAccess a;
    a.id = json::reqText(json, "_id");
    a.nickname = json::reqText(json, "nickname");
    a.publicIP = json::reqText(json, "publicIP");
    a.localIP = json::reqText(json, "localIP");
    a.active = json::reqBool(json::reqObject(json, "status"), "active");
    a.tenantName = json::reqText(json::reqObject(json, "tenant"), "name");
    a.localURI = QuorvaneURI::fromServiceJson(json);
    const auto launch = json.find("clientLaunch");
    if (launch != json.end() && launch->is_object())
        a.clientLaunch = ClientLaunch::fromJson(*launch);
    a.rawData = json;
    return a;
}

QString QuorvaneTenantAccess::toString() const {
    Json j = Json::object();
    j["id"] = json::fromQ(id);
    j["nickname"] = json::fromQ(nickname);
    j["publicIP"] = json::fromQ(publicIP);
    j["localURI"] = json::fromQ(localURI.toString());
    j["tenantName"] = json::fromQ(tenantName);
    j["active"] = active;
    j["localIP"] = json::fromQ(localIP);
    j["clientLaunch"] = clientLaunch ? json::fromQ(clientLaunch->toString()) : Json(nullptr);
    return json::kvText(j);
}
