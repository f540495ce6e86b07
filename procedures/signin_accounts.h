#pragma once
// Procedures of sign-in, accounts, tokens, versions and the web mode's local users.

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "models/identity.h"
#include "models/tenant_access.h"
#include "models/version.h"
#include "procedures/procedure.h"

// The outcome of a sign-in step: granted (value present), or a one-time-code challenge.
struct PlatformSigninResponse {
    std::optional<QString> value; // the token stays with the service; only its presence matters
    std::optional<QString> mfaId;
    QStringList mfaTypes;

    bool isGranted() const { return value.has_value(); }
    // Throws GeneralError "Invalid signin response JSON: ..." when neither form is there.
    static PlatformSigninResponse fromJson(const Json& json);
    // Never writes the token.
    Json toJson() const;
    bool operator==(const PlatformSigninResponse&) const = default;
};

// A single-sign-on session opened by the service.
struct SSOSession {
    QString ssoSessionId;
    QString type;
    QString redirectUri;
    static SSOSession fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const SSOSession&) const = default;
};

// The state of a single-sign-on session: no sign-in response while it is not finished.
struct SSOGetTokenResponse {
    std::optional<PlatformSigninResponse> signinResponse;
    static SSOGetTokenResponse fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const SSOGetTokenResponse&) const = default;
};

// do_platform_user_login
struct PUserLoginRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_platform_user_login;
    QString email;
    QString password;
    Json toJson() const;
};
struct PUserLoginResponse : ProcedureResponseOf<RPCProcedureName::do_platform_user_login> {
    PlatformSigninResponse response;
    static PUserLoginResponse fromJson(Json data);
    Json toJson() const override { return response.toJson(); }
};

// do_platform_user_response_mfa: the code is always a time-based one.
struct PUserResponseMFARequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_platform_user_response_mfa;
    QString mfaId;
    QString mfaResponse;
    Json toJson() const;
};
struct PUserResponseMFAResponse
    : ProcedureResponseOf<RPCProcedureName::do_platform_user_response_mfa> {
    PlatformSigninResponse response;
    static PUserResponseMFAResponse fromJson(Json data);
    Json toJson() const override { return response.toJson(); }
};

// do_platform_user_sso_login
struct PUserLoginWithSSORequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_platform_user_sso_login;
    QString email;
    Json toJson() const { return Json{{"email", json::fromQ(email)}}; }
};
struct PUserLoginWithSSOResponse
    : ProcedureResponseOf<RPCProcedureName::do_platform_user_sso_login> {
    SSOSession session; // data stays empty
    static PUserLoginWithSSOResponse fromJson(const Json& data);
    Json toJson() const override { return session.toJson(); }
};

// do_platform_user_sso_get_token: the request says "sessionID", the session "ssoSessionId".
struct PUserSSOGetTokenRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_platform_user_sso_get_token;
    QString sessionID;
    Json toJson() const { return Json{{"sessionID", json::fromQ(sessionID)}}; }
};
struct PUserSSOGetTokenResponse
    : ProcedureResponseOf<RPCProcedureName::do_platform_user_sso_get_token> {
    SSOGetTokenResponse response; // data stays empty
    static PUserSSOGetTokenResponse fromJson(const Json& data);
    Json toJson() const override { return response.toJson(); }
};

// set_token
struct PSetTokenRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::set_token;
    QString token;
    Json toJson() const { return Json{{"token", json::fromQ(token)}}; }
};
using PSetTokenResponse = PNoDataResponse<RPCProcedureName::set_token>;

// get_token
using PGetTokenRequest = PEmptyRequest<RPCProcedureName::get_token>;
struct PGetTokenResponse : ProcedureResponseOf<RPCProcedureName::get_token> {
    std::optional<QString> token;
    static PGetTokenResponse fromJson(Json data);
    Json toJson() const override;
};

// do_platform_user_logout
using PUserLogoutRequest = PEmptyRequest<RPCProcedureName::do_platform_user_logout>;
using PUserLogoutResponse = PNoDataResponse<RPCProcedureName::do_platform_user_logout>;

// do_verify_user_token (never sent)
struct PVerifyUserTokenResponse : ProcedureResponseOf<RPCProcedureName::do_verify_user_token> {
    bool result = false;
    static PVerifyUserTokenResponse fromJson(Json data);
    Json toJson() const override { return Json{{"result", result}}; }
};

// do_platform_user_signup (never sent: the sign-up page opens in the browser)
using PUserSignupResponse = PNoDataResponse<RPCProcedureName::do_platform_user_signup>;

// get_platform_user_info
using PUserInfoRequest = PEmptyRequest<RPCProcedureName::get_platform_user_info>;
struct PUserInfoResponse : ProcedureResponseOf<RPCProcedureName::get_platform_user_info> {
    QuorvaneUser user;
    static PUserInfoResponse fromJson(Json data);
    Json toJson() const override { return user.toJson(); }
};

// get_device_current
using PGetDeviceCurrentRequest = PEmptyRequest<RPCProcedureName::get_device_current>;
struct PGetDeviceCurrentResponse : ProcedureResponseOf<RPCProcedureName::get_device_current> {
    QuorvaneDeviceInfo deviceInfo;
    static PGetDeviceCurrentResponse fromJson(Json data);
    Json toJson() const override { return Json{{"deviceInfo", deviceInfo.toJson()}}; }
};

// get_user_services_accesses
using PUserAccessesRequest = PEmptyRequest<RPCProcedureName::get_user_services_accesses>;
struct PUserAccessesResponse : ProcedureResponseOf<RPCProcedureName::get_user_services_accesses> {
    std::vector<QuorvaneTenantAccess> list;
    static PUserAccessesResponse fromJson(Json data);
    // The same read, the services moved out of the reply, which is not kept: for a caller that
    // wants the list alone (a list of 100,000 is not copied).
    static PUserAccessesResponse consume(Json data);
    Json toJson() const override;
};

// The releases by kind: always "latest", "current", "future" and "eol", in this order.
using ReleaseVersions = std::vector<std::pair<QString, std::vector<QuorvaneVersion>>>;

// get_release_version_info
using PGetAllReleaseVersionRequest = PEmptyRequest<RPCProcedureName::get_release_version_info>;
struct PGetAllReleaseVersionResponse
    : ProcedureResponseOf<RPCProcedureName::get_release_version_info> {
    ReleaseVersions versions;
    static PGetAllReleaseVersionResponse fromJson(Json data);
    Json toJson() const override;
};

// get_latest_version and get_platform_latest_version (never sent) share this record.
struct PGetLatestVersionResponse : IProcedureResponse {
    RPCProcedureName answered = RPCProcedureName::get_latest_version;
    QuorvaneVersion version;
    static PGetLatestVersionResponse
    fromJson(Json data, RPCProcedureName answered = RPCProcedureName::get_latest_version);
    RPCProcedureName name() const override { return answered; }
    Json toJson() const override { return version.toJson(); }
};

// get_all_auth_user
using PGetAllAuthUserRequest = PEmptyRequest<RPCProcedureName::get_all_auth_user>;
struct PGetAllAuthUserResponse : ProcedureResponseOf<RPCProcedureName::get_all_auth_user> {
    std::vector<WebAuthCredentials> credentialsList;
    static PGetAllAuthUserResponse fromJson(Json data);
    Json toJson() const override;
};

// add_auth_user
struct PAddAuthUserRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::add_auth_user;
    WebAuthCredentials user;
    Json toJson() const { return Json{{"user", user.toJson()}}; }
};
using PAddAuthUserResponse = PNoDataResponse<RPCProcedureName::add_auth_user>;

// change_current_auth_user_password: both hashes made by hashPassword before the call.
struct PChangeAuthUserPasswordRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::change_current_auth_user_password;
    QString username;
    QString oldPasswordHash;
    QString newPasswordHash;
    Json toJson() const;
};
using PChangeAuthUserPasswordResponse =
    PNoDataResponse<RPCProcedureName::change_current_auth_user_password>;

// delete_auth_user
struct PDeleteAuthUserRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::delete_auth_user;
    QString username;
    Json toJson() const { return Json{{"username", json::fromQ(username)}}; }
};
using PDeleteAuthUserResponse = PNoDataResponse<RPCProcedureName::delete_auth_user>;

// get_current_auth_user (never sent)
struct PGetCurrentAuthUserResponse : ProcedureResponseOf<RPCProcedureName::get_current_auth_user> {
    std::optional<WebAuthCredentials> credentials;
    static PGetCurrentAuthUserResponse fromJson(Json data);
    Json toJson() const override;
};
