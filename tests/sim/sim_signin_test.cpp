// The platform's side of signing in, as the simulator plays it: each way in, and its refusals.
#include <gtest/gtest.h>

#include "tests/sim/sim_test_util.h"
#include "tests/support/virtual_scheduler.h"

using namespace std::chrono_literals;
using qv::sim::SimEngine;
using qvtest::RawLink;

namespace {

// Drives the simulator's engine through an in-process link and checks what each way of signing in
// answers and who is signed in afterwards. Each test gets its own engine, link and virtual clock,
// so no session carries over to the next. Requests go out as JSON lines and their replies are
// picked from the lines the link has collected. The link holds a reference to the engine, so the
// engine has to stay declared before it.
class SimSignIn : public ::testing::Test {
protected:
    // Checks that the platform is what refused, then gives its code, or an empty string when the
    // data has none. A wrong class is recorded without ending the test, so the caller's comparison
    // still runs.
    std::string platformCode(const Json& reply) {
        EXPECT_EQ(reply["errorClass"], "platform") << reply.dump();
        return reply["data"].value("platform_code", "");
    }
    qvtest::VirtualScheduler clock;
    SimEngine engine;
    RawLink link{engine};
};

TEST_F(SimSignIn, PasswordThenSignOut) {
    EXPECT_EQ(platformCode(link.call("get_nodes_list", {{"type", "pu"}})), "ERR_AUTH_REQUIRED");
    EXPECT_EQ(platformCode(link.call("do_platform_user_login",
                                     {{"email", "demo@quorvane.example"}, {"password", "wrong"}})),
              "ERR_USER_EMAIL_PASSWORD_INCORRECT");
    // The email differs in case from the account's, yet the login succeeds and the account keeps
    // its lower-case spelling.
    EXPECT_TRUE(
        link.call("do_platform_user_login", {{"email", "Demo@Quorvane.example"},
                                             {"password", "demo-password"}})["data"]["value"]
            .is_string());
    EXPECT_EQ(link.call("get_platform_user_info")["data"]["email"], "demo@quorvane.example");
    EXPECT_TRUE(link.call("get_nodes_list", {{"type", "pu"}})["errorClass"].is_null());
    link.call("do_platform_user_logout");
    EXPECT_TRUE(link.call("get_token")["data"]["token"].is_null());
}

TEST_F(SimSignIn, OneTimeCodeIsCheckedAndExpires) {
    const Json login = {{"email", "mfa@quorvane.example"}, {"password", "demo-password"}};
    // The mfaId ties a code to one login, so several codes can be tried against the same
    // challenge.
    auto answer = [&](const Json& challenge, const char* code) {
        return link.call(
            "do_platform_user_response_mfa",
            {{"mfaId", challenge["data"]["mfaId"]}, {"mfaType", "totp"}, {"mfaResponse", code}});
    };
    Json challenge = link.call("do_platform_user_login", login);
    // A wrong code does not use up the challenge: the right one still passes on the next line.
    EXPECT_EQ(platformCode(answer(challenge, "000000")), "ERR_MFA_INVALID");
    EXPECT_TRUE(answer(challenge, "123456")["errorClass"].is_null());
    EXPECT_EQ(platformCode(answer(challenge, "123456")), "ERR_MFA_EXPIRED"); // used up

    challenge = link.call("do_platform_user_login", login);
    // The first challenge is spent, so a new login is needed to show that time alone ends one:
    // after 301 virtual seconds even the right code is refused.
    clock.advance(5min + 1s);
    EXPECT_EQ(platformCode(answer(challenge, "123456")), "ERR_MFA_EXPIRED");
}

TEST_F(SimSignIn, SingleSignOnHandsTheTokenAfterSomePolls) {
    EXPECT_EQ(
        platformCode(link.call("do_platform_user_sso_login", {{"email", "demo@quorvane.example"}})),
        "ERR_SSO_NOT_CONFIGURED");
    const Json session =
        link.call("do_platform_user_sso_login", {{"email", "sso@quorvane.example"}});
    const Json poll{{"sessionID", session["data"]["ssoSessionId"]}};
    // The first two polls give an empty object and no error, and the third gives the token.
    EXPECT_EQ(link.call("do_platform_user_sso_get_token", poll)["data"], Json::object());
    EXPECT_EQ(link.call("do_platform_user_sso_get_token", poll)["data"], Json::object());
    EXPECT_TRUE(link.call("do_platform_user_sso_get_token", poll)["data"]["value"].is_string());
    EXPECT_EQ(link.call("get_platform_user_info")["data"]["email"], "sso@quorvane.example");
    // Handing over the token ends the session, so a fourth poll is refused.
    EXPECT_EQ(platformCode(link.call("do_platform_user_sso_get_token", poll)),
              "ERR_SSO_SESSION_INVALID");
}

TEST_F(SimSignIn, PastedTokensOfUserAndDevice) {
    EXPECT_EQ(platformCode(link.call("set_token", {{"token", "qvu_not_a_real_token"}})),
              "ERR_AUTH_REQUIRED");
    // The token is taken from the engine's own state, so it is one the engine knows. It signs in a
    // device and no user, hence the refusal of the user's details below.
    link.call("set_token", {{"token", toStd(engine.state().device.token)}});
    EXPECT_EQ(link.call("get_device_current")["data"]["deviceInfo"]["name"], "build-agent-07");
    EXPECT_EQ(platformCode(link.call("get_platform_user_info")), "ERR_AUTH_REQUIRED");
    // A user's token replaces the device's without a sign-out in between.
    link.call("set_token", {{"token", toStd(engine.state().accounts[0].token)}});
    EXPECT_EQ(link.call("get_platform_user_info")["data"]["name"], "Dana Demo");
}

} // namespace
