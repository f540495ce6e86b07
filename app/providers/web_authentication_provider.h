#pragma once
// The web mode's sign-in state and its local users. Sign-in, the current user and sign-out go
// to the web back end over HTTP; the user list comes from the service.

#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "models/identity.h"

class WebHttp;
struct WebHttpAnswer;
struct WebHttpRequest;

struct LoginResult {
    bool success = false;
    std::optional<QString> message;
};

class WebAuthenticationProvider : public QObject {
    Q_OBJECT
public:
    WebAuthenticationProvider();
    ~WebAuthenticationProvider() override;

    // The address the three paths resolve against. Unset by default: every request then fails
    // before it is sent. Only https, or http to a loopback address, is taken (the password goes
    // there); anything else is refused and leaves it unset. Returns whether it was taken.
    static bool setBaseUrl(std::optional<QUrl> base);
    static std::optional<QUrl> baseUrl();

    bool isAuthenticated() const { return isAuthenticated_; }
    const std::optional<QString>& username() const { return username_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<WebAuthCredentials>& currentUser() const { return currentUser_; }
    const std::vector<WebAuthCredentials>& users() const { return users_; }

    QCoro::Task<LoginResult> login(QString username, QString password);
    QCoro::Task<> getCurrentAuthUser();
    QCoro::Task<> logout();
    QCoro::Task<> getAuthUserList();
    // Changes to the local users; the list is not read again by itself.
    QCoro::Task<> addAuthUser(WebAuthCredentials user);
    QCoro::Task<> changeAuthUserPassword(QString username, QString oldPasswordHash,
                                         QString newPasswordHash);
    QCoro::Task<> deleteAuthUser(QString username);

signals:
    void changed();

private:
    // The answer to the request; throws when there is none (no address, no module, no
    // connection, a redirect).
    QCoro::Task<WebHttpAnswer> send(WebHttpRequest request);

    bool isAuthenticated_ = false;
    std::optional<QString> username_;
    bool isLoading_ = false;
    std::optional<WebAuthCredentials> currentUser_;
    std::vector<WebAuthCredentials> users_;
    std::unique_ptr<WebHttp> http_;
};
