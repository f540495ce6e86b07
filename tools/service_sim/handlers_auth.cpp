// Sign-in, tokens, identity, reachable services, releases and the web mode's local users.
#include "tools/service_sim/sim_handlers.h"

#include <QRegularExpression>
#include <QUuid>

#include "config/config.h"
#include "runtime/logger.h"

namespace qv::sim {
namespace {

// The service keeps the token; what it tells the interface only says that there is one.
constexpr const char* kRedacted = "token_is_redacted_when_sent_to_app";
// Five minutes, 300000 ms, counted on the scheduler's monotonic clock. login adds it to the
// current time and answerCode compares against the sum, so both must read the same clock.
constexpr std::int64_t kMfaLifetimeMs = 5 * 60 * 1000;

// The common end of the password, code and single sign-on paths. It sets the token and its valid
// flag together, because do_verify_user_token wants both, and replies with the marker instead of
// the token.
SimReply granted(SimState& s, const SimAccount& account) {
    s.token = account.token;
    s.tokenValid = true;
    logger().info(QStringLiteral("sim: signed in as ") + account.email);
    return SimReply::ok(Json{{"value", kRedacted}});
}

// login gives this one reply for an unknown address, an account that signs in by SSO and a wrong
// password, so the caller cannot tell the three apart.
SimReply wrongCredentials() {
    return SimReply::platform("ERR_USER_EMAIL_PASSWORD_INCORRECT");
}

// Upper-case digits are refused because stored hashes are later compared as plain text, where "AB"
// and "ab" would differ.
bool isHash(const QString& text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The name must match exactly, case included. The result points into webUsers, so it must not be
// kept across an insertion or removal there; it is null when no user has the name.
Json* webUser(SimState& s, const QString& name) {
    for (Json& u : s.webUsers)
        if (u["username"] == toStd(name))
            return &u;
    return nullptr;
}

// Signs in at once, or opens a challenge that answerCode finishes when the account needs a code.
// No token is stored in the second case.
SimReply login(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"email", "password"}, "data");
    const QString email = req::text(d, "email");
    const QString password = req::text(d, "password");
    SimState& s = e.state();
    const SimAccount* account = s.accountByEmail(email);
    if (!account || account->sso || account->password != password)
        return wrongCredentials();
    if (!account->needsCode)
        return granted(s, *account);
    const QString mfaId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Keeps the email rather than the account pointer, so the account is looked up afresh when the
    // code arrives.
    s.mfaChallenges[mfaId] =
        SimMfaChallenge{account->email, qv::scheduler().monotonicMs() + kMfaLifetimeMs};
    return SimReply::ok(Json{{"value", nullptr}, {"mfaId", toStd(mfaId)}, {"mfaTypes", {"totp"}}});
}

// A wrong code leaves the challenge in place, so the same mfaId can be tried again until it
// expires. Unknown and expired ids get the same reply.
SimReply answerCode(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"mfaId", "mfaType", "mfaResponse"}, "data");
    const QString mfaId = req::text(d, "mfaId");
    if (req::text(d, "mfaType") != QLatin1String("totp"))
        throw BadRequest("\"mfaType\" must be \"totp\"");
    const QString code = req::text(d, "mfaResponse");
    SimState& s = e.state();
    auto it = s.mfaChallenges.find(mfaId);
    // The last millisecond still counts: a challenge opened at 1000 expires at 301000, so an
    // answer at 301000 goes on and one at 301001 is refused and its entry dropped.
    if (it == s.mfaChallenges.end() || qv::scheduler().monotonicMs() > it->second.expiresAtMs) {
        if (it != s.mfaChallenges.end())
            s.mfaChallenges.erase(it);
        return SimReply::platform("ERR_MFA_EXPIRED");
    }
    if (code.trimmed() != s.mfaCode)
        return SimReply::platform("ERR_MFA_INVALID");
    const SimAccount* account = s.accountByEmail(it->second.email);
    // A right code uses up the challenge, even if the account is gone by now. The email has to be
    // read before this, since erasing invalidates the iterator.
    s.mfaChallenges.erase(it);
    if (!account)
        return SimReply::platform("ERR_USER_NOT_FOUND");
    return granted(s, *account);
}

// Opens a session for the interface to poll through ssoToken. An unknown address and an account
// without SSO are refused alike.
SimReply ssoLogin(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"email"}, "data");
    SimState& s = e.state();
    const SimAccount* account = s.accountByEmail(req::text(d, "email"));
    if (!account || !account->sso)
        return SimReply::platform("ERR_SSO_NOT_CONFIGURED");
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Each session gets its own copy of the poll count, so several sessions count down
    // independently.
    s.ssoSessions[id] = SimSsoSession{account->email, s.ssoPollsBeforeToken};
    return SimReply::ok(Json{
        {"ssoSessionId", toStd(id)},
        {"type", "oidc"},
        {"redirectUri",
         toStd(QStringLiteral("https://login.quorvane.example/sso/authorize?session=") + id)}});
}

// Plays the wait for a browser sign-in. With a count of 2, the first two polls return a plain ok
// without a value, and the third ends the session and grants the token.
SimReply ssoToken(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"sessionID"}, "data");
    SimState& s = e.state();
    auto it = s.ssoSessions.find(req::text(d, "sessionID"));
    if (it == s.ssoSessions.end())
        return SimReply::platform("ERR_SSO_SESSION_INVALID");
    if (it->second.pollsLeft > 0) {
        --it->second.pollsLeft;
        return SimReply::ok();
    }
    const SimAccount* account = s.accountByEmail(it->second.email);
    // The session serves once: a further poll with the same id gets ERR_SSO_SESSION_INVALID.
    s.ssoSessions.erase(it);
    if (!account)
        return SimReply::platform("ERR_SSO_SESSION_INVALID");
    return granted(s, *account);
}

// Takes a token directly, without a password, if it belongs to an account or is the device's own.
// An unknown token leaves the present sign-in untouched.
SimReply setToken(SimEngine& e, const Json& d) {
    req::exactKeys(d, {"token"}, "data");
    const QString token = req::text(d, "token").trimmed();
    SimState& s = e.state();
    if (!s.accountByToken(token) && token != s.device.token)
        return SimReply::platform("ERR_AUTH_REQUIRED", QStringLiteral("This token is not valid"));
    s.token = token;
    s.tokenValid = true;
    return SimReply::ok();
}

} // namespace

void registerAuthHandlers(std::map<QString, SimEngine::Handler>& t) {
    t["do_platform_user_login"] = login;
    t["do_platform_user_response_mfa"] = answerCode;
    t["do_platform_user_sso_login"] = ssoLogin;
    t["do_platform_user_sso_get_token"] = ssoToken;
    t["set_token"] = setToken;
    t["get_token"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        // Unlike the sign-in replies, this hands out the stored token itself, or null when signed
        // out.
        const auto& token = e.state().token;
        return SimReply::ok(Json{{"token", token ? Json(toStd(*token)) : Json()}});
    };
    t["do_platform_user_logout"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        // Only the token goes; the valid flag stays as it was, which is why do_verify_user_token
        // tests for a token first. Signing out twice is fine.
        e.state().token.reset();
        return SimReply::ok();
    };
    t["do_verify_user_token"] = [](SimEngine& e, const Json&) {
        return SimReply::ok(Json{{"result", e.state().token.has_value() && e.state().tokenValid}});
    };
    t["do_platform_user_signup"] = [](SimEngine&, const Json&) { return SimReply::ok(); };
    t["get_platform_user_info"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        const SimState& s = e.state();
        // A token that belongs to no account ends in the same refusal as no token at all.
        const SimAccount* account = s.token ? s.accountByToken(*s.token) : nullptr;
        if (!account)
            return SimReply::platform("ERR_AUTH_REQUIRED");
        return SimReply::ok(account->user);
    };
    t["get_device_current"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        if (!e.state().isDeviceToken())
            return SimReply::platform("ERR_AUTH_REQUIRED");
        return SimReply::ok(Json{{"deviceInfo", e.state().device.deviceInfo}});
    };
    t["get_user_services_accesses"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        if (auto refused = requireSignedIn(e.state()))
            return *refused;
        return SimReply::okView("list", e.state().services);
    };
    t["get_release_version_info"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::ok(e.state().releases);
    };
    auto latest = [](SimEngine& e, const Json&) {
        const Json& l = e.state().releases["latest"];
        // Without any listed release the program's own version is reported, so there is always a
        // tag to compare with. Otherwise the first entry counts as the latest.
        return SimReply::ok(l.empty() ? Json{{"tag", Config::APP_VERSION}} : l[0]);
    };
    t["get_latest_version"] = latest;
    t["get_platform_latest_version"] = latest;

    t["get_all_auth_user"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {}, "data");
        return SimReply::okView("credentialsList", e.state().webUsers);
    };
    t["get_current_auth_user"] = [](SimEngine& e, const Json&) {
        const Json& users = e.state().webUsers;
        // The first stored user stands for the current one; the reply holds null when there are
        // none.
        return SimReply::ok(Json{{"credentials", users.empty() ? Json() : users[0]}});
    };
    t["add_auth_user"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"user"}, "data");
        const Json& user = d["user"];
        req::exactKeys(user, {"username", "isAdmin", "hashedPassword"}, "user");
        const QString name = req::text(user, "username").trimmed();
        // Called only for its check. The value itself travels with the copy of the whole object
        // below.
        req::boolean(user, "isAdmin");
        if (name.isEmpty())
            throw BadRequest("\"username\" must not be empty");
        if (!isHash(req::text(user, "hashedPassword")))
            throw BadRequest("\"hashedPassword\" must be 64 lower-case hexadecimal digits");
        // Compared after trimming, so " anna " clashes with a stored "anna". This keeps added
        // names unique, which the lookups by name rely on.
        if (webUser(e.state(), name))
            return SimReply::sdk(sdk_code::permission_error,
                                 QStringLiteral("A user named %1 already exists").arg(name));
        // The request is const, so a copy takes the trimmed name before it is stored.
        Json stored = user;
        stored["username"] = toStd(name);
        e.state().webUsers.push_back(std::move(stored));
        return SimReply::ok();
    };
    t["change_current_auth_user_password"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"username", "oldPasswordHash", "newPasswordHash"}, "data");
        const QString name = req::text(d, "username");
        const QString oldHash = req::text(d, "oldPasswordHash");
        const QString newHash = req::text(d, "newPasswordHash");
        // The form of both hashes is checked before the user is looked up, so a malformed hash is
        // a bad request even for an unknown name.
        if (!isHash(oldHash) || !isHash(newHash))
            throw BadRequest("password hashes must be 64 lower-case hexadecimal digits");
        Json* user = webUser(e.state(), name);
        if (!user)
            return SimReply::sdk(sdk_code::permission_error,
                                 QStringLiteral("No user named %1").arg(name));
        if ((*user)["hashedPassword"] != toStd(oldHash))
            return SimReply::sdk(sdk_code::permission_error,
                                 QStringLiteral("The current password is wrong"));
        (*user)["hashedPassword"] = toStd(newHash);
        return SimReply::ok();
    };
    t["delete_auth_user"] = [](SimEngine& e, const Json& d) {
        req::exactKeys(d, {"username"}, "data");
        const QString name = req::text(d, "username");
        Json& users = e.state().webUsers;
        for (auto it = users.begin(); it != users.end(); ++it) {
            if ((*it)["username"] == toStd(name)) {
                // Erasing invalidates the iterator, so the loop must end here and not step on.
                users.erase(it);
                return SimReply::ok();
            }
        }
        return SimReply::sdk(sdk_code::permission_error,
                             QStringLiteral("No user named %1").arg(name));
    };
}

} // namespace qv::sim
