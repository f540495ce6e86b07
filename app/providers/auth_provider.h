#pragma once
// What the interface knows of the sign-in: who is signed in (a user or a device), the token the
// service reported at boot, and whether this version must or may be upgraded.

#include <optional>
#include <variant>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "models/identity.h"
#include "models/version.h"
#include "procedures/signin_accounts.h"
#include "shared/enum_names.h"

enum class AuthStatus { notReady, mustUpgrade, ignoreUpgrade, loggedOut, loggedIn };

template <> struct EnumNames<AuthStatus> {
    static constexpr std::array<std::string_view, 5> names{
        "notReady", "mustUpgrade", "ignoreUpgrade", "loggedOut", "loggedIn"};
};

// "AuthStatus." followed by the name.
QString toString(AuthStatus status);

// The signed-in identity.
using AuthEntity = std::variant<QuorvaneUser, QuorvaneDeviceInfo>;

class AuthProvider : public QObject {
    Q_OBJECT
public:
    AuthStatus status() const { return status_; }
    const std::optional<AuthEntity>& user() const { return user_; }
    // The signed-in user's or device's name; none when no one is signed in.
    std::optional<QString> userName() const;
    const std::optional<QString>& token() const { return token_; }
    bool hasToken() const { return token_ && !token_->isEmpty(); }
    const std::optional<QuorvaneVersion>& currentVersion() const { return currentVersion_; }
    const std::optional<QuorvaneVersion>& latestVersion() const { return latestVersion_; }

    // None: signed out; an entity: signed in. Notifies.
    QCoro::Task<> init(std::optional<AuthEntity> entity);
    // Keeps the token and loads the identity it names; false (token none) when it names none or
    // the request fails. Neither changes the status nor notifies.
    QCoro::Task<bool> verifyToken(std::optional<QString> token);
    // Reads the token again and loads its identity; sets loggedIn or loggedOut. Never fails and
    // does not notify.
    QCoro::Task<bool> reloadUser();
    // Compares this version with the service's release lists; notifies. Fails when a list is
    // missing or "latest" is empty.
    QCoro::Task<> checkVersion();
    // Signs out in the service, deletes the access constraint, switches the access auto-retry
    // off; stops at the first failing step.
    QCoro::Task<> logout();
    void setStatus(AuthStatus status);

    // The sign-in card's steps at the service; none changes the status or notifies (the card
    // finishes with reloadUser). Each fails as the service's answer does.
    QCoro::Task<PlatformSigninResponse> signIn(QString email, QString password);
    QCoro::Task<> answerCode(QString mfaId, QString code);
    QCoro::Task<SSOSession> startSingleSignOn(QString email);
    QCoro::Task<SSOGetTokenResponse> pollSingleSignOn(QString sessionId);
    QCoro::Task<> signInWithToken(QString token);
    // Opens the platform's sign-up page through the service.
    QCoro::Task<> openSignUp();
    // notReady, no identity, no versions; the token stays. Notifies nobody (reboot).
    void reset();

signals:
    void changed();

private:
    // The identity a token names; none for a token of neither kind.
    static QCoro::Task<std::optional<AuthEntity>> loadEntity(QString token);

    AuthStatus status_ = AuthStatus::notReady;
    std::optional<AuthEntity> user_;
    std::optional<QString> token_ = QString();
    std::optional<QuorvaneVersion> currentVersion_;
    std::optional<QuorvaneVersion> latestVersion_;
};
