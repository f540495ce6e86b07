// The operations of sign-in, accounts, tokens, versions and the web mode's users.

#include "app/rpc_client/rpc_client.h"
#include "config/web_console.h"
#include "runtime/logger.h"

namespace {
// Most operations here pack their arguments into a request record and hand it to the client's ask
// or send together with the matching reply record. ask gives back the one reply field named by the
// member pointer, and send gives back nothing once the reply has been read; failures surface when
// the returned task is awaited. No sign-in state is kept between calls, so ids and tokens travel
// through the caller. The link opener is the only shared state: one static slot for all clients,
// which has to be filled before userSignup can open a page.
LinkOpener& linkOpener() {
    static LinkOpener opener;
    return opener;
}
} // namespace

// Replaces the opener for every client in the process; passing an empty one takes userSignup back
// to its warning.
void RPCClient::setLinkOpener(LinkOpener opener) {
    linkOpener() = std::move(opener);
}

QCoro::Task<PlatformSigninResponse> RPCClient::userSignin(QString email, QString password) {
    return ask<PUserLoginResponse>(
        PUserLoginRequest{.email = std::move(email), .password = std::move(password)},
        &PUserLoginResponse::response);
}

// The mfaId comes from the caller, since userSignin leaves nothing behind in the client.
QCoro::Task<PlatformSigninResponse> RPCClient::userResponseMFA(QString mfaId, QString code) {
    return ask<PUserResponseMFAResponse>(
        PUserResponseMFARequest{.mfaId = std::move(mfaId), .mfaResponse = std::move(code)},
        &PUserResponseMFAResponse::response);
}

QCoro::Task<SSOSession> RPCClient::userSSOLogin(QString email) {
    return ask<PUserLoginWithSSOResponse>(PUserLoginWithSSORequest{.email = std::move(email)},
                                          &PUserLoginWithSSOResponse::session);
}

// One call sends one request and does not repeat it, so any waiting or asking again is up to the
// caller.
QCoro::Task<SSOGetTokenResponse> RPCClient::userSSOGetToken(QString sessionId) {
    return ask<PUserSSOGetTokenResponse>(PUserSSOGetTokenRequest{.sessionID = std::move(sessionId)},
                                         &PUserSSOGetTokenResponse::response);
}

QCoro::Task<> RPCClient::setToken(QString token) {
    return send<PSetTokenResponse>(PSetTokenRequest{.token = std::move(token)});
}

QCoro::Task<std::optional<QString>> RPCClient::getToken() {
    return ask<PGetTokenResponse>(PGetTokenRequest{}, &PGetTokenResponse::token);
}

QCoro::Task<> RPCClient::userSignout() {
    return send<PUserLogoutResponse>(PUserLogoutRequest{});
}

QCoro::Task<> RPCClient::userSignup() {
    // A copy, because the coroutine suspends below: setLinkOpener may replace the shared opener
    // meanwhile, and the running one must keep its captures until it has answered.
    const LinkOpener opener = linkOpener();
    if (!opener) {
        logger().warning(QStringLiteral("Nothing is installed to open the sign-up page with"));
        co_return;
    }
    // Done when the opener has answered, whatever it answered.
    QCoro::Task<bool> opening = opener(webConsolePage(WebConsolePage::signUp));
    co_await std::move(opening);
}

QCoro::Task<QuorvaneUser> RPCClient::getCurrentUser() {
    return ask<PUserInfoResponse>(PUserInfoRequest{}, &PUserInfoResponse::user);
}

QCoro::Task<QuorvaneDeviceInfo> RPCClient::getCurrentDevice() {
    return ask<PGetDeviceCurrentResponse>(PGetDeviceCurrentRequest{},
                                          &PGetDeviceCurrentResponse::deviceInfo);
}

QCoro::Task<std::vector<QuorvaneTenantAccess>> RPCClient::getUserPellatineServices() {
    return ask<PUserAccessesResponse>(PUserAccessesRequest{}, &PUserAccessesResponse::list);
}

// A coroutine of its own, unlike its neighbours, because it looks through the reply before handing
// it on.
QCoro::Task<ReleaseVersions> RPCClient::getAllReleaseVersion() {
    ReleaseVersions versions = co_await ask<PGetAllReleaseVersionResponse>(
        PGetAllReleaseVersionRequest{}, &PGetAllReleaseVersionResponse::versions);
    // Unknown numbers are only logged, one line per version, and stay in the result: two such tags
    // give two errors and the caller still receives both entries.
    for (const auto& [kind, list] : versions)
        for (const QuorvaneVersion& version : list)
            if (version.numberUnknown)
                logger().error(QStringLiteral("Unknown version number from platform API: ") +
                               version.tag);
    co_return versions;
}

QCoro::Task<std::vector<WebAuthCredentials>> RPCClient::getAllAuthUser() {
    return ask<PGetAllAuthUserResponse>(PGetAllAuthUserRequest{},
                                        &PGetAllAuthUserResponse::credentialsList);
}

QCoro::Task<> RPCClient::addAuthUser(WebAuthCredentials user) {
    return send<PAddAuthUserResponse>(PAddAuthUserRequest{.user = std::move(user)});
}

// Both hashes are sent as given, with no hashing here. All three arguments are QString, so a
// swapped pair would still compile; the named fields keep old and new apart.
QCoro::Task<> RPCClient::changeAuthUserPassword(QString username, QString oldPasswordHash,
                                                QString newPasswordHash) {
    return send<PChangeAuthUserPasswordResponse>(
        PChangeAuthUserPasswordRequest{.username = std::move(username),
                                       .oldPasswordHash = std::move(oldPasswordHash),
                                       .newPasswordHash = std::move(newPasswordHash)});
}

QCoro::Task<> RPCClient::deleteAuthUser(QString username) {
    return send<PDeleteAuthUserResponse>(PDeleteAuthUserRequest{.username = std::move(username)});
}
