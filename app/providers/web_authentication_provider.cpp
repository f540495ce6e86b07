#include "app/providers/web_authentication_provider.h"

#include <memory>
#include <stdexcept>

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include "app/rpc_client/rpc_client.h"
#include "runtime/logger.h"
#include "shared/json.h"

namespace {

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
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The request failed before or while being sent; no answer to read.
class NoAnswer : public std::runtime_error {
public:
    NoAnswer() : std::runtime_error("no answer") {}
};

struct Answer {
    int status = 0;
    QByteArray body;
};

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

QNetworkRequest requestFor(const char* path) {
    if (!base())
        throw NoAnswer();
    QNetworkRequest request(base()->resolved(QUrl(QString::fromLatin1(path))));
    // The password goes only to the address that was accepted: a redirect is a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<Answer> finish(QNetworkReply* raw) {
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
        throw NoAnswer();
    co_return Answer{status.toInt(), reply->readAll()};
}

} // namespace

WebAuthenticationProvider::WebAuthenticationProvider() = default;
WebAuthenticationProvider::~WebAuthenticationProvider() = default;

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

QNetworkAccessManager& WebAuthenticationProvider::network() {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    return *network_;
}

QCoro::Task<LoginResult> WebAuthenticationProvider::login(QString username, QString password) {
    isLoading_ = true;
    emit changed();
    LoginResult result;
    try {
        QNetworkRequest request = requestFor("/api/login");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const Json body{{"username", toStd(username)}, {"password", toStd(password)}};
        QNetworkReply* reply = network().post(request, QByteArray::fromStdString(json::dump(body)));
        const Answer answer = co_await finish(reply);
        if (answer.status == 200) {
            isAuthenticated_ = true;
            username_ = username;
            result.success = true;
        } else {
            const Json reply = json::parse(QString::fromUtf8(answer.body));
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
        QNetworkRequest request = requestFor("/api/me");
        request.setRawHeader("Accept", "application/json");
        const Answer answer = co_await finish(network().get(request));
        if (answer.status != 200)
            throw NoAnswer();
        const Json body = json::parse(QString::fromUtf8(answer.body));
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

QCoro::Task<> WebAuthenticationProvider::logout() {
    try {
        QNetworkRequest request = requestFor("/api/logout");
        request.setRawHeader("Accept", "application/json");
        QNetworkReply* reply = network().post(request, QByteArray());
        co_await finish(reply);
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
