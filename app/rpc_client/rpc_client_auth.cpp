// The operations of sign-in, accounts, tokens, versions and the web mode's users.

#include "app/rpc_client/rpc_client.h"
#include "runtime/logger.h"

namespace {
RPCClient::LinkOpener& linkOpener() {
    static RPCClient::LinkOpener opener;
    return opener;
}

QUrl& webConsoleUrl() {
    static QUrl url;
    return url;
}
} // namespace

void RPCClient::setLinkOpener(LinkOpener opener) {
    linkOpener() = std::move(opener);
}

void RPCClient::setWebConsoleUrl(QUrl base) {
    webConsoleUrl() = std::move(base);
}

QCoro::Task<PlatformSigninResponse> RPCClient::userSignin(QString email, QString password) {
    const auto r = co_await callProcedure<PUserLoginResponse>(
        *this, PUserLoginRequest{.email = std::move(email), .password = std::move(password)});
    co_return r.response;
}

QCoro::Task<PlatformSigninResponse> RPCClient::userResponseMFA(QString mfaId, QString code) {
    const auto r = co_await callProcedure<PUserResponseMFAResponse>(
        *this, PUserResponseMFARequest{.mfaId = std::move(mfaId), .mfaResponse = std::move(code)});
    co_return r.response;
}

QCoro::Task<SSOSession> RPCClient::userSSOLogin(QString email) {
    const auto r = co_await callProcedure<PUserLoginWithSSOResponse>(
        *this, PUserLoginWithSSORequest{.email = std::move(email)});
    co_return r.session;
}

QCoro::Task<SSOGetTokenResponse> RPCClient::userSSOGetToken(QString sessionId) {
    const auto r = co_await callProcedure<PUserSSOGetTokenResponse>(
        *this, PUserSSOGetTokenRequest{.sessionID = std::move(sessionId)});
    co_return r.response;
}

QCoro::Task<> RPCClient::setToken(QString token) {
    co_await callProcedure<PSetTokenResponse>(*this, PSetTokenRequest{.token = std::move(token)});
}

QCoro::Task<std::optional<QString>> RPCClient::getToken() {
    const auto r = co_await callProcedure<PGetTokenResponse>(*this, PGetTokenRequest{});
    co_return r.token;
}

QCoro::Task<> RPCClient::userSignout() {
    co_await callProcedure<PUserLogoutResponse>(*this, PUserLogoutRequest{});
}

QCoro::Task<> RPCClient::userSignup() {
    const LinkOpener opener = linkOpener();
    const QUrl base = webConsoleUrl();
    if (!opener || !base.isValid() || base.isEmpty()) {
        logger().warning(QStringLiteral("No web console to open the sign-up page on"));
        co_return;
    }
    QString address = base.toString();
    while (address.endsWith(u'/'))
        address.chop(1);
    co_await opener(QUrl(address + QStringLiteral("/auth/signup")));
}

QCoro::Task<QuorvaneUser> RPCClient::getCurrentUser() {
    auto r = co_await callProcedure<PUserInfoResponse>(*this, PUserInfoRequest{});
    co_return std::move(r.user);
}

QCoro::Task<QuorvaneDeviceInfo> RPCClient::getCurrentDevice() {
    const auto r =
        co_await callProcedure<PGetDeviceCurrentResponse>(*this, PGetDeviceCurrentRequest{});
    co_return r.deviceInfo;
}

QCoro::Task<std::vector<QuorvaneTenantAccess>> RPCClient::getUserPellatineServices() {
    auto r = co_await callProcedure<PUserAccessesResponse>(*this, PUserAccessesRequest{});
    co_return std::move(r.list);
}

QCoro::Task<ReleaseVersions> RPCClient::getAllReleaseVersion() {
    auto r = co_await callProcedure<PGetAllReleaseVersionResponse>(*this,
                                                                   PGetAllReleaseVersionRequest{});
    co_return std::move(r.versions);
}

QCoro::Task<std::vector<WebAuthCredentials>> RPCClient::getAllAuthUser() {
    auto r = co_await callProcedure<PGetAllAuthUserResponse>(*this, PGetAllAuthUserRequest{});
    co_return std::move(r.credentialsList);
}

QCoro::Task<> RPCClient::addAuthUser(WebAuthCredentials user) {
    co_await callProcedure<PAddAuthUserResponse>(*this,
                                                 PAddAuthUserRequest{.user = std::move(user)});
}

QCoro::Task<> RPCClient::changeAuthUserPassword(QString username, QString oldPasswordHash,
                                                QString newPasswordHash) {
    co_await callProcedure<PChangeAuthUserPasswordResponse>(
        *this, PChangeAuthUserPasswordRequest{.username = std::move(username),
                                              .oldPasswordHash = std::move(oldPasswordHash),
                                              .newPasswordHash = std::move(newPasswordHash)});
}

QCoro::Task<> RPCClient::deleteAuthUser(QString username) {
    co_await callProcedure<PDeleteAuthUserResponse>(
        *this, PDeleteAuthUserRequest{.username = std::move(username)});
}
