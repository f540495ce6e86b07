/*
 * Reads the replies about sign-in, accounts, versions and local users into typed records, and
 * writes the JSON forms that are not inline in the header. Login, one-time-code and single-sign-on
 * replies all pass through PlatformSigninResponse::fromJson, so the choice between a granted
 * sign-in and a challenge is made in one place. Readers that end in withData hand the reply on
 * with the record, and must finish reading before that move; the single-sign-on readers and
 * consume return the typed fields alone.
 */
#include "procedures/signin_accounts.h"

#include "shared/errors.h"
#include "shared/masking.h"

using json::writeAll;
using procedures::withData;

PlatformSigninResponse PlatformSigninResponse::fromJson(const Json& json) {
    // Checked first, because the key lookups below expect an object.
    json::asObject(json, "sign-in response");
    PlatformSigninResponse r;
    // A present value decides the outcome by itself: if the reply also has an "mfaId", it is not
    // read, and mfaId and mfaTypes stay empty.
    if (!json::isAbsent(json, "value")) {
        r.value = json::reqText(json, "value");
        return r;
    }
    // The text reaches error logs and alerts: secrets in it are masked as in every log line.
    if (json::isAbsent(json, "mfaId"))
        throw GeneralError(QStringLiteral("Invalid signin response JSON: ") +
                           masking::maskedText(json));
    // From here on it is a challenge: value stays unset, so isGranted() returns false.
    r.mfaId = json::reqText(json, "mfaId");
    r.mfaTypes = json::listOfTexts(json, "mfaTypes");
    return r;
}

Json PlatformSigninResponse::toJson() const {
    Json j = Json::object();
    // The fixed text still shows that a token exists, and null shows that there is none, so the
    // receiver can tell the two outcomes apart.
    j["value"] = value ? Json("token_is_redacted_when_sent_to_app") : Json(nullptr);
    j["mfaId"] = json::fromQ(mfaId);
    j["mfaTypes"] = json::fromTexts(mfaTypes);
    return j;
}

SSOSession SSOSession::fromJson(const Json& json) {
    json::asObject(json, "single-sign-on session");
    SSOSession s;
    s.ssoSessionId = json::reqText(json, "ssoSessionId");
    s.type = json::reqText(json, "type");
    s.redirectUri = json::reqText(json, "redirectUri");
    return s;
}

Json SSOSession::toJson() const {
    Json j = Json::object();
    j["ssoSessionId"] = json::fromQ(ssoSessionId);
    j["type"] = json::fromQ(type);
    j["redirectUri"] = json::fromQ(redirectUri);
    return j;
}

SSOGetTokenResponse SSOGetTokenResponse::fromJson(const Json& json) {
    json::asObject(json, "single-sign-on state");
    SSOGetTokenResponse r;
    // Either key means the session has an outcome. An object with neither is a normal waiting
    // state and must not reach PlatformSigninResponse::fromJson, which throws on it.
    if (!json::isAbsent(json, "value") || !json::isAbsent(json, "mfaId"))
        r.signinResponse = PlatformSigninResponse::fromJson(json);
    return r;
}

Json SSOGetTokenResponse::toJson() const {
    // The empty object is what fromJson reads as unfinished, so that state survives being written
    // and read again.
    return signinResponse ? signinResponse->toJson() : Json::object();
}

Json PUserLoginRequest::toJson() const {
    Json j = Json::object();
    j["email"] = json::fromQ(email);
    // The password itself, not a hash as in PChangeAuthUserPasswordRequest.
    j["password"] = json::fromQ(password);
    return j;
}

PUserLoginResponse PUserLoginResponse::fromJson(Json data) {
    PUserLoginResponse r;
    // Reads through a const reference, so data is still whole for the move below.
    r.response = PlatformSigninResponse::fromJson(data);
    return withData(std::move(r), std::move(data));
}

Json PUserResponseMFARequest::toJson() const {
    Json j = Json::object();
    j["mfaId"] = json::fromQ(mfaId);
    // Fixed, whatever types the challenge listed in mfaTypes.
    j["mfaType"] = "totp";
    j["mfaResponse"] = json::fromQ(mfaResponse);
    return j;
}

PUserResponseMFAResponse PUserResponseMFAResponse::fromJson(Json data) {
    PUserResponseMFAResponse r;
    r.response = PlatformSigninResponse::fromJson(data);
    return withData(std::move(r), std::move(data));
}

PUserLoginWithSSOResponse PUserLoginWithSSOResponse::fromJson(const Json& data) {
    PUserLoginWithSSOResponse r;
    // The reply is not kept in the record; a caller that needs it must hold on to its own.
    r.session = SSOSession::fromJson(data);
    return r;
}

PUserSSOGetTokenResponse PUserSSOGetTokenResponse::fromJson(const Json& data) {
    PUserSSOGetTokenResponse r;
    r.response = SSOGetTokenResponse::fromJson(data);
    return r;
}

PGetTokenResponse PGetTokenResponse::fromJson(Json data) {
    PGetTokenResponse r;
    r.token = json::optText(data, "token");
    return withData(std::move(r), std::move(data));
}

Json PGetTokenResponse::toJson() const {
    // Writes the real token, unlike PlatformSigninResponse::toJson, so treat the result as a
    // secret.
    return Json{{"token", json::fromQ(token)}};
}

PVerifyUserTokenResponse PVerifyUserTokenResponse::fromJson(Json data) {
    PVerifyUserTokenResponse r;
    // A reply without a result counts as not verified.
    r.result = json::boolOr(data, "result", false);
    return withData(std::move(r), std::move(data));
}

PUserInfoResponse PUserInfoResponse::fromJson(Json data) {
    PUserInfoResponse r;
    r.user = QuorvaneUser::fromJson(data);
    return withData(std::move(r), std::move(data));
}

PGetDeviceCurrentResponse PGetDeviceCurrentResponse::fromJson(Json data) {
    PGetDeviceCurrentResponse r;
    r.deviceInfo = QuorvaneDeviceInfo::fromJson(json::reqObject(data, "deviceInfo"));
    return withData(std::move(r), std::move(data));
}

PUserAccessesResponse PUserAccessesResponse::fromJson(Json data) {
    PUserAccessesResponse r;
    r.list = json::listOf<QuorvaneTenantAccess>(data, "list", &QuorvaneTenantAccess::fromJson);
    return withData(std::move(r), std::move(data));
}

PUserAccessesResponse PUserAccessesResponse::consume(Json data) {
    PUserAccessesResponse r;
    // Takes the entries out of data, which is why data is not passed to withData afterwards. The
    // parameter is by value, so callers must move their reply in to avoid copying it.
    r.list = json::takeListOf<QuorvaneTenantAccess>(data, "list", &QuorvaneTenantAccess::fromJson);
    return r;
}

Json PUserAccessesResponse::toJson() const {
    return Json{{"list", writeAll(list)}};
}

PGetAllReleaseVersionResponse PGetAllReleaseVersionResponse::fromJson(Json data) {
    json::asObject(data, "release versions");
    // The service may wrap the lists one level down.
    const Json* source = &data;
    // Accepts {"latest": [...]} as well as {"data": {"latest": [...]}}. The pointer leads into
    // data, so it must not be used once data has been moved.
    if (!json::isAbsent(data, "data"))
        source = &json::reqObject(data, "data");
    PGetAllReleaseVersionResponse r;
    // This array, not the reply, sets the order of the entries and which kinds are read; other
    // keys are passed over.
    for (const char* kind : {"latest", "current", "future", "eol"}) {
        // A missing kind still gets an entry with an empty list: a reply with "latest" alone gives
        // four entries, three of them empty.
        auto list = json::optListOf<QuorvaneVersion>(*source, kind, &QuorvaneVersion::fromJson);
        r.versions.emplace_back(QString::fromLatin1(kind),
                                list ? std::move(*list) : std::vector<QuorvaneVersion>{});
    }
    // Hands on the whole reply, including the outer level if there was one.
    return withData(std::move(r), std::move(data));
}

Json PGetAllReleaseVersionResponse::toJson() const {
    Json j = Json::object();
    // Writes the kinds at the top level even if they were read from a wrapped reply; fromJson
    // accepts that form too.
    for (const auto& [kind, list] : versions)
        j[toStd(kind)] = writeAll(list);
    return j;
}

PGetLatestVersionResponse PGetLatestVersionResponse::fromJson(Json data,
                                                              RPCProcedureName answered) {
    PGetLatestVersionResponse r;
    // The version data does not tell which of the two procedures was answered, so the caller
    // passes it in and name() returns it.
    r.answered = answered;
    r.version = QuorvaneVersion::fromJson(data);
    return withData(std::move(r), std::move(data));
}

PGetAllAuthUserResponse PGetAllAuthUserResponse::fromJson(Json data) {
    PGetAllAuthUserResponse r;
    r.credentialsList =
        json::listOf<WebAuthCredentials>(data, "credentialsList", &WebAuthCredentials::fromJson);
    return withData(std::move(r), std::move(data));
}

Json PGetAllAuthUserResponse::toJson() const {
    return Json{{"credentialsList", writeAll(credentialsList)}};
}

Json PChangeAuthUserPasswordRequest::toJson() const {
    Json j = Json::object();
    j["username"] = json::fromQ(username);
    j["oldPasswordHash"] = json::fromQ(oldPasswordHash);
    j["newPasswordHash"] = json::fromQ(newPasswordHash);
    return j;
}

PGetCurrentAuthUserResponse PGetCurrentAuthUserResponse::fromJson(Json data) {
    PGetCurrentAuthUserResponse r;
    // The pointer is null when there are no credentials, which leaves the optional unset.
    // Otherwise it is read here, before data is moved.
    if (const Json* c = json::optObject(data, "credentials"))
        r.credentials = WebAuthCredentials::fromJson(*c);
    return withData(std::move(r), std::move(data));
}

Json PGetCurrentAuthUserResponse::toJson() const {
    // The key is written in either case, with null for no user.
    return Json{{"credentials", credentials ? credentials->toJson() : Json(nullptr)}};
}
