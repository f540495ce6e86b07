/*
 * Holds the sign-in state and derives it from the service's answers through RPCClient. Both
 * verifyToken() and reloadUser() turn a token into an identity with loadEntity(), but the second
 * also sets the status. A lost link is rethrown by both, while other failures become false.
 * checkVersion() works on the same status_, so the order in which it runs with the sign-in calls
 * decides which value remains.
 */
#include "app/providers/auth_provider.h"

#include <algorithm>

#include "app/rpc_client/rpc_client.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "shared/utils.h"

QString toString(AuthStatus status) {
    return QStringLiteral("AuthStatus.") + enumQName(status);
}

std::optional<QString> AuthProvider::userName() const {
    if (!user_)
        return std::nullopt;
    // The generic lambda is compiled for both alternatives, so a type added to AuthEntity needs a
    // name member too.
    return std::visit([](const auto& entity) { return entity.name; }, *user_);
}

QCoro::Task<> AuthProvider::init(std::optional<AuthEntity> entity) {
    user_ = std::move(entity);
    status_ = user_ ? AuthStatus::loggedIn : AuthStatus::loggedOut;
    emit changed();
    co_return;
}

// The token's kind just picks which request is made; neither request carries the token. An unknown
// kind gives none without asking the service.
QCoro::Task<std::optional<AuthEntity>> AuthProvider::loadEntity(QString token) {
    switch (checkTokenType(token)) {
    case TokenType::userToken: {
        QuorvaneUser user = co_await RPCClient::instance().getCurrentUser();
        co_return std::optional<AuthEntity>(std::move(user));
    }
    case TokenType::deviceToken: {
        QuorvaneDeviceInfo device = co_await RPCClient::instance().getCurrentDevice();
        co_return std::optional<AuthEntity>(std::move(device));
    }
    case TokenType::unknown:
        break;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> AuthProvider::verifyToken(std::optional<QString> token) {
    // Stored before the identity is known and taken back when the token is empty or names nobody.
    // After a lost link it stays set, and user_ is untouched.
    token_ = token;
    if (!token || token->isEmpty()) {
        token_.reset();
        co_return false;
    }
    std::optional<AuthEntity> entity;
    try {
        entity = co_await loadEntity(*token);
    } catch (const LinkLostError&) {
        throw; // the boot that asked is abandoned with the link
    } catch (...) {
        entity.reset();
    }
    if (!entity) {
        token_.reset();
        co_return false;
    }
    user_ = std::move(entity);
    co_return true;
}

QCoro::Task<bool> AuthProvider::reloadUser() {
    try {
        // Kept local: token_ still holds what verifyToken() left there.
        const std::optional<QString> token = co_await RPCClient::instance().getToken();
        if (!token || token->isEmpty()) {
            logger().info(QStringLiteral("Token not found"));
            status_ = AuthStatus::loggedOut;
            co_return false;
        }
        std::optional<AuthEntity> entity = co_await loadEntity(*token);
        if (!entity) {
            logger().error(QStringLiteral("Token is invalid"));
            status_ = AuthStatus::loggedOut;
            co_return false;
        }
        user_ = std::move(entity);
        status_ = AuthStatus::loggedIn;
        co_return true;
    } catch (const LinkLostError&) {
        // Passes on with status_ unchanged, so a lost link is not mistaken for being signed out.
        throw;
    } catch (...) {
        status_ = AuthStatus::loggedOut;
        logger().error(QStringLiteral("Cannot load user, error: ") +
                       qv::describe(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> AuthProvider::checkVersion() {
    currentVersion_ = co_await QuorvaneVersion::currentAppVersion();
    const ReleaseVersions releases = co_await RPCClient::instance().getAllReleaseVersion();
    // Returns a reference into releases to spare a copy; the lists taken from it are valid as long
    // as releases lives in this coroutine.
    auto list = [&releases](const char* name) -> const std::vector<QuorvaneVersion>& {
        for (const auto& [kind, versions] : releases)
            if (kind == QLatin1String(name))
                return versions;
        throw GeneralError(QStringLiteral("The release lists have no \"%1\" list").arg(name));
    };
    const auto& latest = list("latest");
    if (latest.empty())
        throw GeneralError(QStringLiteral("The release list \"latest\" is empty"));
    latestVersion_ = latest.front();
    logger().info(QStringLiteral("currentVersion = ") + currentVersion_->tag);
    logger().info(QStringLiteral("latestVersion = ") + latestVersion_->tag);

    const std::int64_t c = currentVersion_->number;
    const std::int64_t l = latestVersion_->number;
    auto names = [c](const std::vector<QuorvaneVersion>& versions) {
        return std::any_of(versions.begin(), versions.end(),
                           [c](const QuorvaneVersion& v) { return v.number == c; });
    };
    // The three lists are fetched before the comparison, so a missing one throws before status_
    // changes, even if the branch taken would not have needed it.
    const auto& future = list("future");
    const auto& eol = list("eol");
    const auto& current = list("current");
    // The order matters, as the first match wins. With l = 7: c = 8 changes nothing; c = 5 in
    // "eol" gives mustUpgrade, even if "current" has it too; c = 5 in "current" alone gives
    // ignoreUpgrade; c = 5 in no list gives mustUpgrade.
    if (l < c || names(future)) {
        // newer than the newest release, or not released yet: left alone
    } else if (names(eol)) {
        status_ = AuthStatus::mustUpgrade;
    } else if (names(current)) {
        // When c equals l the version is the newest, and status_ keeps its earlier value.
        if (c < l)
            status_ = AuthStatus::ignoreUpgrade;
    } else {
        status_ = AuthStatus::mustUpgrade;
    }
    emit changed();
}

QCoro::Task<> AuthProvider::logout() {
    RPCClient& client = RPCClient::instance();
    // Awaited first: if the sign-out fails, the exception leaves here with the identity and
    // status_ untouched.
    co_await client.userSignout();
    // Spawned, so the steps below do not wait for the deletion to be answered.
    qv::spawn(client.setAccessRoute(SetPlatformConstraintCommand::delete_,
                                    std::optional<QuorvaneRouteConstraint>()),
              QStringLiteral("deleting the access route constraint"));
    user_.reset();
    co_await client.setPelAccessAutoRetryParams(AutoRetryParams{false, false},
                                                AutoRetrySettingType::setBoth);
    // Status and signal come last, so listeners hear of the sign-out after the auto-retry request
    // has been answered.
    status_ = AuthStatus::loggedOut;
    emit changed();
}

QCoro::Task<PlatformSigninResponse> AuthProvider::signIn(QString email, QString password) {
    // Hands back the client's own task, so its result or exception reaches the caller directly;
    // email and password are moved on, not copied.
    return RPCClient::instance().userSignin(std::move(email), std::move(password));
}

QCoro::Task<> AuthProvider::answerCode(QString mfaId, QString code) {
    co_await RPCClient::instance().userResponseMFA(std::move(mfaId), std::move(code));
}

QCoro::Task<SSOSession> AuthProvider::startSingleSignOn(QString email) {
    return RPCClient::instance().userSSOLogin(std::move(email));
}

QCoro::Task<SSOGetTokenResponse> AuthProvider::pollSingleSignOn(QString sessionId) {
    return RPCClient::instance().userSSOGetToken(std::move(sessionId));
}

QCoro::Task<> AuthProvider::signInWithToken(QString token) {
    return RPCClient::instance().setToken(std::move(token));
}

QCoro::Task<> AuthProvider::openSignUp() {
    return RPCClient::instance().userSignup();
}

void AuthProvider::setStatus(AuthStatus status) {
    // Emits even when the status is the same as before, so listeners must cope with repeats.
    status_ = status;
    emit changed();
}

void AuthProvider::reset() {
    status_ = AuthStatus::notReady;
    user_.reset();
    currentVersion_.reset();
    latestVersion_.reset();
}
