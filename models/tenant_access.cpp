/*
 * Reads the services a user can reach and works out one URL text for each.
 * QuorvaneTenantAccess::fromJson reads the fields and calls uriOf, which uses the first entry of
 * "localURIs" or, when that key is absent, the "localIP" text. For an entry, plainText tries to
 * write the URL directly; if it returns none, readParts and throughQUrl build it with QUrl. Both
 * ways must give the same text and raise the same errors, so a change to one has to be matched in
 * the other.
 */
#include "models/tenant_access.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string_view>

#include <QUrl>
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
// Encodes everything but letters, digits, '-', '.', '_' and '~'. An '&' inside a value becomes %26
// and so cannot split the query. The result is pure ASCII, hence fromLatin1.
QString encoded(const QString& part) {
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

// A first local URI's parts, each checked as it is read.
struct UriParts {
    std::optional<QString> scheme;
    QString host;
    std::optional<std::int64_t> port;
    std::optional<QString> path;
    // Points into the entry that was read, so the parts must not outlive that JSON.
    const Json* queries = nullptr;
    std::optional<QString> fragment;
};

UriParts readParts(const Json& first) {
    const Json& e = json::asObject(first, "localURIs[0]");
    UriParts p;
    // Required even when "host" is given and wins over it, so an entry without "ip" fails in
    // either case.
    QString ip = json::reqText(e, "ip");
    p.scheme = json::optText(e, "scheme");
    auto host = json::optText(e, "host");
    p.host = host ? std::move(*host) : std::move(ip);
    p.port = json::optInt(e, "port");
    p.path = json::optText(e, "path");
    p.queries = json::optObject(e, "queries");
    p.fragment = json::optText(e, "fragment");
    // Checked after the other fields, so a wrong type in one of them is reported first. 0 and
    // 65535 pass, 65536 and -1 raise.
    if (p.port && (*p.port < 0 || *p.port > 65535))
        throw JsonTypeError("port", "a port number from 0 to 65535",
                            "integer " + std::to_string(*p.port));
    return p;
}

QString throughQUrl(const UriParts& p) {
    QUrl url;
    if (p.scheme)
        url.setScheme(*p.scheme);
    url.setHost(p.host);
    if (p.port)
        url.setPort(static_cast<int>(*p.port));
    // An empty path is not set at all. With a host, "docs" becomes "/docs".
    if (p.path && !p.path->isEmpty())
        // With a host, a path must start at the root.
        url.setPath(!p.host.isEmpty() && !p.path->startsWith(u'/') ? u'/' + *p.path : *p.path);
    if (p.queries && !p.queries->empty()) {
        QUrlQuery query;
        for (auto it = p.queries->begin(); it != p.queries->end(); ++it) {
            const QString key = encoded(toQ(it.key()));
            // An array gives one item for each element under the same key: "id" with [1, 2]
            // becomes id=1&id=2, and an empty array adds nothing.
            if (it->is_array()) {
                for (const Json& v : *it)
                    query.addQueryItem(key, encoded(json::textForm(v)));
            } else {
                query.addQueryItem(key, encoded(json::textForm(*it)));
            }
        }
        url.setQuery(query);
    }
    if (p.fragment && !p.fragment->isEmpty())
        url.setFragment(*p.fragment);
    return url.toString();
}

// Characters that QUrl neither encodes, decodes nor changes in a path or a fragment.
bool isPlainChar(char16_t u) {
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '.' || u == '_' || u == '~';
}

// Also called with plain char. A byte of a non-ASCII UTF-8 sequence lies outside the range whether
// char is signed or not, so it fails the test, as it does in isDigit and isPlainChar.
bool isLowerAlpha(char16_t u) {
    return u >= 'a' && u <= 'z';
}

bool isDigit(char16_t u) {
    return u >= '0' && u <= '9';
}

using Bytes = std::string_view;

// Capitals are refused because QUrl turns a scheme to lower case; such a scheme takes the way
// through QUrl.
bool isPlainScheme(Bytes s) {
    if (s.empty() || !isLowerAlpha(s[0]))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return isLowerAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

// The parts between dots, empty ones included.
template <class F> bool allLabels(Bytes s, F&& label) {
    for (;;) {
        // Without a further dot, find gives npos and substr takes the rest as the last label. So
        // "a..b" is seen as "a", "" and "b", and an empty text as one empty label.
        const std::size_t dot = s.find('.');
        if (!label(s.substr(0, dot)))
            return false;
        if (dot == Bytes::npos)
            return true;
        s.remove_prefix(dot + 1);
    }
}

// Four decimal numbers up to 255 without leading zeros, as QUrl writes an IPv4 address.
bool isCanonicalIp4(Bytes s) {
    int parts = 0;
    return allLabels(s,
                     [&](Bytes part) {
                         // A fifth part is refused at once, as are "" and "07". At most three
                         // digits means the value cannot pass 999, so the sum below cannot
                         // overflow; 256 then fails the last test.
                         if (++parts > 4 || part.empty() || part.size() > 3 ||
                             (part.size() > 1 && part[0] == '0'))
                             return false;
                         int value = 0;
                         for (char c : part) {
                             if (!isDigit(c))
                                 return false;
                             value = value * 10 + (c - '0');
                         }
                         return value <= 255;
                     }) &&
           parts == 4;
}

// Lower-case letters, digits and inner hyphens, the last label starting with a letter (so that
// nothing is read as a number) and no label in the form QUrl decodes for display.
bool isPlainHostName(Bytes s) {
    if (s.empty() || s.size() > 253)
        return false;
    // Holds the final label once allLabels has run to the end. The && lets front() be reached only
    // when every label passed, and so none is empty.
    Bytes last;
    return allLabels(s,
                     [&](Bytes label) {
                         last = label;
                         return !label.empty() && label.size() <= 63 && label.front() != '-' &&
                                label.back() != '-' && !label.starts_with("xn--") &&
                                std::all_of(label.begin(), label.end(), [](char c) {
                                    return isLowerAlpha(c) || isDigit(c) || c == '-';
                                });
                     }) &&
           isLowerAlpha(last.front());
}

// Slashes are allowed for a path but not for a fragment. A '%' is not plain, so text that already
// holds escapes is left to QUrl. An empty text passes.
bool isPlainText(Bytes s, bool slashes) {
    return std::all_of(s.begin(), s.end(),
                       [slashes](char c) { return isPlainChar(c) || (slashes && c == '/'); });
}

// A text field's UTF-8, none when absent or null; any other type raises the reading's error.
const std::string* textField(const Json& e, const char* key) {
    const auto it = e.find(key);
    if (it == e.end() || it->is_null())
        return nullptr;
    // Called for the error it raises; its result is not used.
    if (!it->is_string())
        json::optText(e, key);
    return &it->get_ref<const std::string&>();
}

// The text QUrl would make of the entry, written directly when every part is in a form that QUrl
// leaves as it is; none otherwise. Checks the fields as readParts does, in the same order.
std::optional<QString> plainText(const Json& first) {
    const Json& e = json::asObject(first, "localURIs[0]");
    const auto ipIt = e.find("ip");
    if (ipIt == e.end() || !ipIt->is_string())
        json::reqText(e, "ip");
    const std::string* scheme = textField(e, "scheme");
    const std::string* host = textField(e, "host");
    const auto port = json::optInt(e, "port");
    const std::string* path = textField(e, "path");
    const Json* queries = json::optObject(e, "queries");
    const std::string* fragment = textField(e, "fragment");
    if (port && (*port < 0 || *port > 65535))
        return std::nullopt; // readParts raises the error
    // The same choice as in readParts: host first, else ip. The view points into the entry's own
    // string, so nothing is copied.
    const Bytes h = host ? Bytes(*host) : Bytes(ipIt->get_ref<const std::string&>());
    if ((scheme && !isPlainScheme(*scheme)) || (queries && !queries->empty()) ||
        (!isCanonicalIp4(h) && !isPlainHostName(h)) || (path && !isPlainText(*path, true)) ||
        (fragment && !isPlainText(*fragment, false)))
        return std::nullopt;
    // The range check above limits the port to five digits, which fit. to_chars writes no
    // terminator, so the length comes from the returned pointer.
    char portText[8] = {};
    const Bytes portBytes =
        port ? Bytes(portText, std::to_chars(portText, portText + 7, *port).ptr - portText)
             : Bytes();
    // readParts' way adds this slash only with a host; here the host is known to be non-empty,
    // because both host checks refuse an empty text.
    const bool rootSlash = path && !path->empty() && path->front() != '/';
    QString text;
    // The checked parts are ASCII, so bytes equal characters. Host "wiki", port 8443 and path
    // "docs" need 2 + 4 + 5 + 4 + 1 = 16 for "//wiki:8443/docs".
    text.reserve(qsizetype((scheme ? scheme->size() + 1 : 0) + 2 + h.size() +
                           (port ? portBytes.size() + 1 : 0) + (path ? path->size() : 0) +
                           rootSlash + (fragment ? fragment->size() + 1 : 0)));
    // Reading the bytes as Latin-1 is correct only because the checks above let nothing but ASCII
    // through.
    const auto add = [&text](Bytes b) { text += QLatin1StringView(b.data(), qsizetype(b.size())); };
    if (scheme) {
        add(*scheme);
        text += u':';
    }
    text += u"//";
    add(h);
    if (port) {
        text += u':';
        add(portBytes);
    }
    if (rootSlash)
        text += u'/';
    if (path)
        add(*path);
    if (fragment && !fragment->empty()) {
        text += u'#';
        add(*fragment);
    }
    return text;
}

QuorvaneURI uriOf(const Json& service, QString localIP) {
    QuorvaneURI u;
    u.strUrl = std::move(localIP);
    if (json::isAbsent(service, "localURIs")) {
        // A plain word or address is a relative URL that QUrl keeps as it is.
        const bool plain =
            !u.strUrl.isEmpty() && std::all_of(u.strUrl.begin(), u.strUrl.end(),
                                               [](QChar c) { return isPlainChar(c.unicode()); });
        // An empty localIP is not plain and goes to QUrl, where an empty URL is not valid, so it
        // ends in the error below.
        auto text = plain ? std::optional(u.strUrl)
                          : tenant_access_detail::localIpTextThroughQUrl(u.strUrl);
        if (!text)
            throw JsonTypeError("localIP", "a URI", "text that is not a URI");
        u.uri = std::move(*text);
        return u;
    }
    const Json& list = json::reqArray(service, "localURIs");
    // An empty list does not fall back to localIP; only an absent "localURIs" does.
    if (list.empty())
        throw std::out_of_range("\"localURIs\" is an empty list");
    auto text = plainText(list[0]);
    // The slow way reads the entry again from the start, which also raises the port error that
    // plainText leaves to it.
    u.uri = text ? std::move(*text) : throughQUrl(readParts(list[0]));
    return u;
}
} // namespace

QString tenant_access_detail::uriTextThroughQUrl(const Json& firstLocalUri) {
    return throughQUrl(readParts(firstLocalUri));
}

std::optional<QString> tenant_access_detail::localIpTextThroughQUrl(const QString& localIP) {
    const QUrl url(localIP, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url.toString();
}

QuorvaneURI QuorvaneURI::fromServiceJson(const Json& service) {
    return uriOf(service, json::reqText(service, "localIP"));
}

const Json& KeptJson::get() const {
    // One shared empty object that lasts for the whole program, so the reference returned for an
    // empty KeptJson stays valid.
    static const Json empty = Json::object();
    return value_ ? *value_ : empty;
}

QuorvaneTenantAccess QuorvaneTenantAccess::fromJson(Json json) {
    json::asObject(json, "service");
    QuorvaneTenantAccess a;
    a.id = json::reqText(json, "_id");
    a.nickname = json::reqText(json, "nickname");
    a.publicIP = json::reqText(json, "publicIP");
    a.localIP = json::reqText(json, "localIP");
    a.active = json::reqBool(json::reqObject(json, "status"), "active");
    a.tenantName = json::reqText(json::reqObject(json, "tenant"), "name");
    a.localURI = uriOf(json, a.localIP);
    const auto launch = json.find("clientLaunch");
    // A launch of any other type is ignored and leaves clientLaunch empty, while the required
    // fields above must be there.
    if (launch != json.end() && launch->is_object())
        a.clientLaunch = ClientLaunch::fromJson(*launch);
    // Must stay last: the reads above, and the launch iterator, need json before it is moved from.
    a.rawData = KeptJson(std::move(json));
    return a;
}

// Made from the decoded fields, while toJson returns the JSON as received. The launch appears as
// text nested in the text.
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
