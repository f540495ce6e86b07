/*
 * Reads small settings and status records from JSON, writes them back and pins down what each one
 * refuses. They differ in strictness: SDKConfig and RouteStartResponse throw on a wrong type,
 * while the connection settings turn whatever is not true into false. A log level that cannot be
 * matched throws NoElementError, checked by its message; wrong types throw JsonTypeError, checked
 * by its key.
 */
#include <gtest/gtest.h>

#include "models/service_settings.h"
#include "tests/support/json_helpers.h"

using qvtest::J;

// The output order is fixed whatever the input order. Missing numbers are written as null, and an
// unknown key such as x in the last case is dropped.
TEST(SDKConfigRecord, ReadsAndWritesBackInKeyOrder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"isEnableDatetimeLog":true,"reconnectCount":3,"sdkNodePort":null,"logLevel":"Debug"})",
         R"({"logLevel":"Debug","sdkNodePort":null,"reconnectCount":3,"isEnableDatetimeLog":true})"},
        {R"({"logLevel":"None","isEnableDatetimeLog":false})",
         R"({"logLevel":"None","sdkNodePort":null,"reconnectCount":null,"isEnableDatetimeLog":false})"},
        {R"({"logLevel":"Data","sdkNodePort":7000,"reconnectCount":null,"isEnableDatetimeLog":false,"x":1})",
         R"({"logLevel":"Data","sdkNodePort":7000,"reconnectCount":null,"isEnableDatetimeLog":false})"},
    };
    for (const auto& c : cases) {
        const SDKConfig config = SDKConfig::fromJson(J(c.in));
        EXPECT_EQ(json::dump(config.toJson()), c.out) << c.in;
        EXPECT_EQ(config.clone(), config);
    }
    // Info is the level of a fresh record only; reading JSON without a logLevel fails, as the next
    // test shows.
    EXPECT_EQ(SDKConfig{}.logLevel, SDKLogLevel::Info);
}

TEST(SDKConfigRecord, RejectsWhatItCannotRead) {
    // Log levels: absent, lower case or not a name at all -> "no element".
    for (const char* in :
         {R"({"isEnableDatetimeLog":true})", R"({"logLevel":"debug","isEnableDatetimeLog":true})",
          R"({"logLevel":3,"isEnableDatetimeLog":true})",
          R"({"logLevel":null,"isEnableDatetimeLog":true})"}) {
        // ADD_FAILURE is reached only when nothing was thrown. An exception of another type passes
        // the catch and fails the test as well.
        try {
            SDKConfig::fromJson(J(in));
            ADD_FAILURE() << in;
        } catch (const NoElementError& e) {
            EXPECT_NE(std::string(e.what()).find("logLevel"), std::string::npos) << e.what();
        }
    }
    // Each case has a valid log level, so the error must come from the key named. The two numbers
    // may be missing or null but not text or 3.0, while isEnableDatetimeLog must be a boolean.
    struct Case {
        const char* in;
        const char* key;
    } typeErrors[] = {
        {R"({"logLevel":"Info","sdkNodePort":"7000","isEnableDatetimeLog":true})", "sdkNodePort"},
        {R"({"logLevel":"Info","reconnectCount":3.0,"isEnableDatetimeLog":true})",
         "reconnectCount"},
        {R"({"logLevel":"Info"})", "isEnableDatetimeLog"},
        {R"({"logLevel":"Info","isEnableDatetimeLog":"true"})", "isEnableDatetimeLog"},
    };
    for (const auto& c : typeErrors) {
        try {
            SDKConfig::fromJson(J(c.in));
            ADD_FAILURE() << c.in;
        } catch (const JsonTypeError& e) {
            EXPECT_EQ(e.key(), c.key) << c.in;
        }
    }
}

// Nothing throws here: the text "true", the number 1 and a missing key all read as false, and so
// does a list in place of the object.
TEST(ConnectionSettingsRecord, OnlyBooleanTrueIsTrue) {
    struct Case {
        const char* in;
        bool autoReconnect, killSwitch;
    } cases[] = {
        {R"({"autoReconnect":true,"killSwitch":true})", true, true},
        {R"({"autoReconnect":"true","killSwitch":1})", false, false},
        {R"({"killSwitch":true})", false, true},
        {R"([])", false, false},
    };
    for (const auto& c : cases) {
        const auto s = QuorvaneSDKConnSettings::fromJson(J(c.in));
        EXPECT_EQ(s.autoReconnect, c.autoReconnect) << c.in;
        EXPECT_EQ(s.killSwitch, c.killSwitch) << c.in;
    }
    // The values are given by position, autoReconnect first, so swapping the two fields would swap
    // their meaning without a compile error.
    EXPECT_EQ(json::dump(QuorvaneSDKConnSettings{true, false}.toJson()),
              R"({"autoReconnect":true,"killSwitch":false})");
}

// The time is kept as text whatever its type: 5 becomes "5", and both null and a missing key
// become the word "null", not an empty string.
TEST(AutoReconnectStatusRecord, KeepsTheTextFormOfTheLastAttempt) {
    struct Case {
        const char* time;
        const char* text;
    } cases[] = {
        {R"("time_of_last_attempt":"2024-05-01T10:00:00Z",)", "2024-05-01T10:00:00Z"},
        {R"("time_of_last_attempt":5,)", "5"},
        {R"("time_of_last_attempt":null,)", "null"},
        {"", "null"},
    };
    for (const auto& c : cases) {
        // Each time piece brings its own trailing comma, so the empty one still leaves valid JSON.
        const std::string in = std::string(R"({"max_attempts":5,"current_attempt":2,)") + c.time +
                               R"("current_delay_ms":1500})";
        const auto s = AutoReconnectStatus::fromJson(json::parse(in));
        // The field names differ from the JSON keys: time_of_last_attempt lands in routeStopTime
        // and max_attempts in maxAttemptes.
        EXPECT_EQ(s.routeStopTime, c.text) << in;
        EXPECT_EQ(s.maxAttemptes, 5);
        EXPECT_EQ(s.currentAttempt, 2);
        EXPECT_EQ(s.currentDelay, 1500);
    }
    // The keys come in reverse and must leave in the fixed order. The number 7 leaves as the text
    // "7", so a round trip can change the type.
    const auto s = AutoReconnectStatus::fromJson(J(
        R"({"current_delay_ms":0,"time_of_last_attempt":7,"current_attempt":1,"max_attempts":3})"));
    EXPECT_EQ(
        json::dump(s.toJson()),
        R"({"max_attempts":3,"current_attempt":1,"time_of_last_attempt":"7","current_delay_ms":0})");
    try {
        // The missing time is no error, so the failure comes from 1.5, which is not an integer.
        AutoReconnectStatus::fromJson(
            J(R"({"max_attempts":3,"current_attempt":1.5,"current_delay_ms":0})"));
        ADD_FAILURE();
    } catch (const JsonTypeError& e) {
        EXPECT_EQ(e.key(), "current_attempt");
    }
}

TEST(RouteStartResponseRecord, NeedsAnIntegerRouteId) {
    EXPECT_EQ(RouteStartResponse{}.routeId, -1);
    EXPECT_EQ(RouteStartResponse::fromJson(J(R"({"routeId":12})")).routeId, 12);
    EXPECT_EQ(json::dump(RouteStartResponse{12}.toJson()), R"({"routeId":12})");
    for (const char* in : {R"({"routeId":12.0})", R"({"routeId":"12"})", R"({})"}) {
        try {
            RouteStartResponse::fromJson(J(in));
            ADD_FAILURE() << in;
        } catch (const JsonTypeError& e) {
            EXPECT_EQ(e.key(), "routeId");
        }
    }
}

TEST(SharedEnumerations, TravelByExactName) {
    EXPECT_EQ(enumName(ApplicationMode::anonymisationServices), "anonymisationServices");
    EXPECT_EQ(enumFromName<ApplicationMode>(std::string_view("lumivoss")),
              ApplicationMode::lumivoss);
    EXPECT_FALSE(enumFromName<ApplicationMode>(std::string_view("anonymizationPlatform")));
    // delete is a C++ keyword, so the enumerator carries an underscore that must not show up in
    // its name.
    EXPECT_EQ(enumName(SetPlatformConstraintCommand::delete_), "delete");
    EXPECT_EQ(enumName(SetPlatformConstraintCommand::deleteAll), "deleteAll");
    EXPECT_EQ(enumName(SDKLogLevel::Warning), "Warning");
    // Adding or removing a log level has to be matched here.
    EXPECT_EQ(enumCount<SDKLogLevel>(), 7u);
}
