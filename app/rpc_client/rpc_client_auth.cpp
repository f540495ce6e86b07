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
    auto request = PUserLoginRequest{.email = std::move(email), .password = std::move(password)};
    const auto r = co_await callProcedure<PUserLoginResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<PlatformSigninResponse> RPCClient::userResponseMFA(QString mfaId, QString code) {
    auto request =
        PUserResponseMFARequest{.mfaId = std::move(mfaId), .mfaResponse = std::move(code)};
    const auto r = co_await callProcedure<PUserResponseMFAResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<SSOSession> RPCClient::userSSOLogin(QString email) {
    auto request = PUserLoginWithSSORequest{.email = std::move(email)};
    const auto r = co_await callProcedure<PUserLoginWithSSOResponse>(*this, std::move(request));
    co_return r.session;
}

QCoro::Task<SSOGetTokenResponse> RPCClient::userSSOGetToken(QString sessionId) {
    auto request = PUserSSOGetTokenRequest{.sessionID = std::move(sessionId)};
    const auto r = co_await callProcedure<PUserSSOGetTokenResponse>(*this, std::move(request));
    co_return r.response;
}

QCoro::Task<> RPCClient::setToken(QString token) {
    auto request = PSetTokenRequest{.token = std::move(token)};
    co_await callProcedure<PSetTokenResponse>(*this, std::move(request));
}

QCoro::Task<std::optional<QString>> RPCClient::getToken() {
    auto request = PGetTokenRequest{};
    const auto r = co_await callProcedure<PGetTokenResponse>(*this, std::move(request));
    co_return r.token;
}

QCoro::Task<> RPCClient::userSignout() {
    auto request = PUserLogoutRequest{};
    co_await callProcedure<PUserLogoutResponse>(*this, std::move(request));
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
    auto request = PUserInfoRequest{};
    auto r = co_await callProcedure<PUserInfoResponse>(*this, std::move(request));
    co_return std::move(r.user);
}

QCoro::Task<QuorvaneDeviceInfo> RPCClient::getCurrentDevice() {
    auto request = PGetDeviceCurrentRequest{};
    const auto r = co_await callProcedure<PGetDeviceCurrentResponse>(*this, std::move(request));
    co_return r.deviceInfo;
}

QCoro::Task<std::vector<QuorvaneTenantAccess>> RPCClient::getUserPellatineServices() {
    auto request = PUserAccessesRequest{};
    auto r = co_await callProcedure<PUserAccessesResponse>(*this, std::move(request));
    co_return std::move(r.list);
}

QCoro::Task<ReleaseVersions> RPCClient::getAllReleaseVersion() {
    auto request = PGetAllReleaseVersionRequest{};
    auto r = co_await callProcedure<PGetAllReleaseVersionResponse>(*this, std::move(request));
    co_return std::move(r.versions);
}

QCoro::Task<std::vector<WebAuthCredentials>> RPCClient::getAllAuthUser() {
    auto request = PGetAllAuthUserRequest{};
    auto r = co_await callProcedure<PGetAllAuthUserResponse>(*this, std::move(request));
    co_return std::move(r.credentialsList);
}

QCoro::Task<> RPCClient::addAuthUser(WebAuthCredentials user) {
    auto request = PAddAuthUserRequest{.user = std::move(user)};
    co_await callProcedure<PAddAuthUserResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::changeAuthUserPassword(QString username, QString oldPasswordHash,
                                                QString newPasswordHash) {
    auto request = PChangeAuthUserPasswordRequest{.username = std::move(username),
                                                  .oldPasswordHash = std::move(oldPasswordHash),
                                                  .newPasswordHash = std::move(newPasswordHash)};
    co_await callProcedure<PChangeAuthUserPasswordResponse>(*this, std::move(request));
}

QCoro::Task<> RPCClient::deleteAuthUser(QString username) {
    auto request = PDeleteAuthUserRequest{.username = std::move(username)};
    co_await callProcedure<PDeleteAuthUserResponse>(*this, std::move(request));
}
