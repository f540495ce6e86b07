// Sign-in state: the version check, the token and user readings, and the invalid-token reaction.
#include <gtest/gtest.h>

#include "app/providers/app_router_provider.h"
#include "app/providers/auth_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/token_validity_provider.h"
#include "tests/support/app_harness.h"

using namespace std::chrono_literals;

namespace {

Json versions(std::initializer_list<const char*> tags) {
    Json list = Json::array();
    for (const char* tag : tags)
        list.push_back(Json{{"tag", tag}, {"url", "https://example.invalid/"}});
    return list;
}

class Auth : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        link();
    }
    AuthProvider& auth() { return qv::get<AuthProvider>(); }
    QString userToken() const { return engine->state().accounts.front().token; }
    QString deviceToken() const { return engine->state().device.token; }
};

TEST_F(Auth, VersionCheck) {
    ASSERT_STREQ(Config::APP_VERSION, "1.0.0");
    struct Row {
        const char* name;
        Json lists;
        AuthStatus status;
    };
    const Row rows[] = {
        {"current_and_latest",
         {{"latest", versions({"1.0.0"})}, {"current", versions({"1.0.0"})}},
         AuthStatus::loggedIn},
        {"current_but_older",
         {{"latest", versions({"1.1.0"})}, {"current", versions({"1.0.0", "1.1.0"})}},
         AuthStatus::ignoreUpgrade},
        {"end_of_life",
         {{"latest", versions({"1.1.0"})},
          {"current", versions({"1.1.0"})},
          {"eol", versions({"1.0.0"})}},
         AuthStatus::mustUpgrade},
        {"in_no_list",
         {{"latest", versions({"1.1.0"})}, {"current", versions({"1.1.0"})}},
         AuthStatus::mustUpgrade},
        {"future",
         {{"latest", versions({"1.1.0"})}, {"future", versions({"1.0.0"})}},
         AuthStatus::loggedIn},
        {"newer_than_latest",
         {{"latest", versions({"0.9.0"})}, {"eol", versions({"1.0.0"})}},
         AuthStatus::loggedIn},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run(auth().init(std::optional<AuthEntity>(QuorvaneUser{})));
        engine->state().releases = row.lists;
        qvtest::ChangeCount spy(&auth());
        const auto out = run(auth().checkVersion());
        ASSERT_TRUE(out.ok()) << out.errorText();
        EXPECT_EQ(auth().status(), row.status);
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(auth().currentVersion()->tag, QStringLiteral("1.0.0"));
        EXPECT_EQ(auth().latestVersion()->tag,
                  toQ(row.lists["latest"][0]["tag"].get<std::string>()));
    }
    engine->state().releases = Json{{"latest", Json::array()}, {"current", versions({"1.0.0"})}};
    EXPECT_FALSE(run(auth().checkVersion()).ok());
}

TEST_F(Auth, VerifyToken) {
    qvtest::ChangeCount spy(&auth());
    struct Row {
        std::optional<QString> token;
        bool answer;
        const char* procedure; // nullptr: no request
    };
    const Row rows[] = {
        {std::nullopt, false, nullptr},
        {QString(), false, nullptr},
        {QStringLiteral("xyz_unknown"), false, nullptr},
        {userToken(), true, "get_platform_user_info"},
        {deviceToken(), true, "get_device_current"},
    };
    for (const Row& row : rows) {
        engine->state().token = row.token; // the service checks the token it keeps
        const std::size_t mark = engine->received().size();
        const auto out = run(auth().verifyToken(row.token));
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(*out.value, row.answer);
        EXPECT_EQ(requests(mark), row.procedure ? QStringList{row.procedure} : QStringList{});
        EXPECT_EQ(auth().hasToken(), row.answer);
    }
    EXPECT_EQ(auth().userName(), QStringLiteral("build-agent-07"));

    engine->state().token = userToken();
    engine->failWith("get_platform_user_info", "platform",
                     Json{{"platform_code", "ERR_AUTH_REQUIRED"}});
    EXPECT_FALSE(*run(auth().verifyToken(userToken())).value);
    EXPECT_FALSE(auth().token().has_value());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(auth().status(), AuthStatus::notReady);
}

TEST_F(Auth, ReloadUser) {
    struct Row {
        std::optional<QString> stored;
        bool answer;
        AuthStatus status;
        const char* log;
    };
    const Row rows[] = {
        {std::nullopt, false, AuthStatus::loggedOut, "Token not found"},
        {QStringLiteral("abc"), false, AuthStatus::loggedOut, "Token is invalid"},
        {deviceToken(), true, AuthStatus::loggedIn, nullptr},
        {userToken(), true, AuthStatus::loggedIn, nullptr},
    };
    for (const Row& row : rows) {
        log->lines.clear();
        engine->state().token = row.stored;
        const auto out = run(auth().reloadUser());
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(*out.value, row.answer);
        EXPECT_EQ(auth().status(), row.status);
        if (row.log) {
            EXPECT_TRUE(logged(row.log));
        }
    }
    EXPECT_EQ(auth().userName(), QStringLiteral("Dana Demo"));
    engine->failWith("get_token", "generic", Json{{"error", "disk full"}});
    EXPECT_FALSE(*run(auth().reloadUser()).value);
    EXPECT_EQ(auth().status(), AuthStatus::loggedOut);
    EXPECT_TRUE(logged("Cannot load user, error: "));
}

// --- the invalid-token event ------------------------------------------------------------------

class InvalidToken : public qvtest::AppTest {
protected:
    void bootSignedIn(const char* mode) {
        ASSERT_TRUE(qv::sim::applyScenario(*engine, QStringLiteral("signed-in")));
        engine->state().applicationMode = QString::fromLatin1(mode);
        routeId = engine->addActiveRoute(qvtest::privacyRouteJson());
        bootToEnd();
        ASSERT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedIn);
        alerts.notices.clear();
        mark = engine->received().size();
    }
    void tokenInvalid() {
        engine->pushTokenStatus(false);
        drain();
    }
    TokenValidityProvider& validity() { return qv::get<TokenValidityProvider>(); }

    std::int64_t routeId = 0;
    std::size_t mark = 0;
};

TEST_F(InvalidToken, SignsOutOfTheAccessMode) {
    bootSignedIn("pellatineAccess");
    tokenInvalid();
    EXPECT_EQ(alerts.notices,
              QStringList{"Unable to validate token. Please try logging in again."});
    EXPECT_EQ(count("do_route_stop"), 1);
    clock.advance(1000ms);
    drain();
    EXPECT_EQ(qv::get<AppRouterProvider>().route(), AppRoute::signin);
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedOut);
    EXPECT_TRUE(validity().isChanged());
    EXPECT_FALSE(qv::get<GlobalProvider>().isTokenValid());
}

TEST_F(InvalidToken, PlatformModesKeepTheirRoutes) {
    bootSignedIn("anonymisationPlatform");
    tokenInvalid();
    EXPECT_EQ(alerts.notices,
              QStringList{"Unable to validate token. Please try logging in again."});
    EXPECT_EQ(requests(mark), QStringList{"get_application_mode"});
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedIn);
    EXPECT_TRUE(validity().isChanged());
}

TEST_F(InvalidToken, NothingWhileSignedOut) {
    bootToEnd();
    ASSERT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedOut);
    alerts.notices.clear();
    tokenInvalid();
    EXPECT_TRUE(alerts.notices.isEmpty());
    EXPECT_FALSE(validity().isChanged());
}

TEST_F(InvalidToken, UnreadableModeChangesNothingFurther) {
    bootSignedIn("pellatineAccess");
    engine->failWith("get_application_mode", "generic", Json{{"error", "x"}}, 1);
    tokenInvalid();
    EXPECT_EQ(count("do_route_stop"), 0);
    EXPECT_FALSE(validity().isChanged());
    EXPECT_EQ(qv::get<AuthProvider>().status(), AuthStatus::loggedIn);
}

} // namespace
