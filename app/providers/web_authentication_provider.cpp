/*
 * Keeps the web mode's sign-in state by sending small HTTP requests to one configured base address
 * and turning the answers into fields that listeners read after the changed signal. Each request
 * is built against the shared base address, then goes through send, which throws when no usable
 * answer comes back; login, the current-user check and logout catch that themselves. The user list
 * and its edits go through the RPC client instead. The current user is looked up in that list, so
 * the list has to be loaded first for a match.
 */
#include "app/providers/web_authentication_provider.h"

#include <stdexcept>

#include "app/providers/support/web_http.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/ip_address.h"
#include "runtime/completer.h"
#include "runtime/logger.h"
#include "shared/json.h"

namespace {

// One address for the whole process, shared by all instances; the reference lets setBaseUrl assign
// to it directly.
std::optional<QUrl>& base() {
    static std::optional<QUrl> url;
    return url;
}

bool acceptableBase(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("localhost") || isLoopbackAddress(host);
}

// The request failed before or while being sent; no answer to read.
class NoAnswer : public std::runtime_error {
public:
    NoAnswer() : std::runtime_error("no answer") {}
};

WebHttpRequest requestFor(WebHttpRequest::Method method, const char* path) {
    if (!base())
        throw NoAnswer();
    WebHttpRequest request;
    request.method = method;
    request.url = base()->resolved(QUrl(QString::fromLatin1(path)));
    return request;
}

} // namespace

// Defined here because the unique_ptr needs the full WebHttp type to delete it, and the header
// only declares that type.
WebAuthenticationProvider::WebAuthenticationProvider() = default;
WebAuthenticationProvider::~WebAuthenticationProvider() = default;

// A refused address also clears the one set before, so requests stop rather than go on to the old
// address. Passing nullopt clears it as well but returns true.
bool WebAuthenticationProvider::setBaseUrl(std::optional<QUrl> url) {
    if (url && !acceptableBase(*url)) {
        logger().warning(QStringLiteral("Web mode address refused (https or a loopback address "
                                        "only): ") +
                         url->toDisplayString(QUrl::RemoveUserInfo));
        base().reset();
        return false;
    }
    base() = std::move(url);
    return true;
}

std::optional<QUrl> WebAuthenticationProvider::baseUrl() {
    return base();
}

QCoro::Task<WebHttpAnswer> WebAuthenticationProvider::send(WebHttpRequest request) {
    // Loaded on the first request and then kept; after a failed load the next request tries again.
    if (!http_)
        http_ = WebHttp::load();
    if (!http_)
        throw NoAnswer();
    qv::Completer<std::optional<WebHttpAnswer>> done;
    // The callback holds its own copy of the completer, and completing that copy resumes the wait
    // below.
    http_->send(request, [done](std::optional<WebHttpAnswer> answer) mutable {
        done.complete(std::move(answer));
    });
    std::optional<WebHttpAnswer> answer = co_await done.wait();
    // The password goes only to the address that was accepted: a redirect is a failure.
    if (!answer || (answer->status >= 300 && answer->status < 400))
        throw NoAnswer();
    // Statuses such as 401 or 500 count as answers here; the callers decide what they mean.
    co_return std::move(*answer);
}

QCoro::Task<LoginResult> WebAuthenticationProvider::login(QString username, QString password) {
    isLoading_ = true;
    emit changed();
    LoginResult result;
    try {
        WebHttpRequest request = requestFor(WebHttpRequest::Method::post, "/api/login");
        request.contentType = "application/json";
        const Json body{{"username", toStd(username)}, {"password", toStd(password)}};
        request.body = QByteArray::fromStdString(json::dump(body));
        const WebHttpAnswer answer = co_await send(std::move(request));
        if (answer.status == 200) {
            isAuthenticated_ = true;
            username_ = username;
            result.success = true;
        } else {
            const Json reply = json::parse(QString::fromUtf8(answer.body));
            // A reply that is not an object is treated like one without a message, so both get the
            // default text.
            const auto message = reply.is_object() ? reply.find("message") : reply.end();
            result.message = message != reply.end() && message->is_string()
                                 ? toQ(message->get<std::string>())
                                 : QStringLiteral("Invalid username or password");
        }
    } catch (...) {
        result = LoginResult{false, QStringLiteral("Connection error. Please try again.")};
    }
    isLoading_ = false;
    emit changed();
    co_return result;
}

QCoro::Task<> WebAuthenticationProvider::getCurrentAuthUser() {
    isLoading_ = true;
    emit changed();
    try {
        WebHttpRequest request = requestFor(WebHttpRequest::Method::get, "/api/me");
        request.accept = "application/json";
        const WebHttpAnswer answer = co_await send(std::move(request));
        // Joins the path of a failed request, so any status but 200 ends as signed out.
        if (answer.status != 200)
            throw NoAnswer();
        const Json body = json::parse(QString::fromUtf8(answer.body));
        // Read before any field is assigned, so a bad reply goes to the handler without a
        // half-updated state.
        const QString name = json::reqText(json::asObject(body, "/api/me"), "username");
        isAuthenticated_ = true;
        username_ = name;
        currentUser_.reset();
        for (const WebAuthCredentials& user : users_) {
            if (user.username == name) {
                currentUser_ = user;
                break;
            }
        }
        logger().error(QStringLiteral("is authenticated ") +
                       (isAuthenticated_ ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (...) {
        isAuthenticated_ = false;
        username_.reset();
    }
    isLoading_ = false;
    emit changed();
}

// The local sign-out happens even when the request fails, since the user asked to leave either
// way.
QCoro::Task<> WebAuthenticationProvider::logout() {
    try {
        WebHttpRequest request = requestFor(WebHttpRequest::Method::post, "/api/logout");
        request.accept = "application/json";
        co_await send(std::move(request));
    } catch (...) {
    }
    isAuthenticated_ = false;
    username_.reset();
    emit changed();
}

QCoro::Task<> WebAuthenticationProvider::getAuthUserList() {
    users_ = co_await RPCClient::instance().getAllAuthUser();
    emit changed();
}

// Hands back the client's task without awaiting it, so a failure surfaces where the caller awaits.
QCoro::Task<> WebAuthenticationProvider::addAuthUser(WebAuthCredentials user) {
    return RPCClient::instance().addAuthUser(std::move(user));
}

QCoro::Task<> WebAuthenticationProvider::changeAuthUserPassword(QString username,
                                                                QString oldPasswordHash,
                                                                QString newPasswordHash) {
    return RPCClient::instance().changeAuthUserPassword(
        std::move(username), std::move(oldPasswordHash), std::move(newPasswordHash));
}

QCoro::Task<> WebAuthenticationProvider::deleteAuthUser(QString username) {
    return RPCClient::instance().deleteAuthUser(std::move(username));
}
