/*
 * Checks how the json helpers read a required text list, an optional one and an optional string,
 * and which key a JsonTypeError names on a wrong type. Numbers beyond the range of a double must
 * fail as JsonFormatError.
 */
#include <gtest/gtest.h>

#include "shared/json.h"

// The reading rules the records added to the shared module, and a parse fault the record fuzzer
// found.
TEST(JsonRules, StrictTextListAndTextIfPresent) {
    const Json j = json::parse(std::string_view(
        R"({"list":["a","b"],"mixed":["a",2],"nil":null,"url":"u","nourl":null,"n":1})"));
    EXPECT_EQ(json::reqTextList(j, "list"), QStringList({"a", "b"}));
    EXPECT_FALSE(json::optTextList(j, "nil"));
    EXPECT_FALSE(json::optTextList(j, "absent"));
    try {
        json::reqTextList(j, "mixed");
        ADD_FAILURE();
    } catch (const JsonTypeError& e) {
        EXPECT_EQ(e.key(), "mixed[1]");
    }
    EXPECT_EQ(json::textIfPresent(j, "url"), "u");
    EXPECT_FALSE(json::textIfPresent(j, "absent"));
    // Null counts as a wrong type here, just like a number; optTextList above takes null as
    // absent.
    for (const char* key : {"nourl", "n"}) {
        try {
            json::textIfPresent(j, key);
            ADD_FAILURE() << key;
        } catch (const JsonTypeError& e) {
            EXPECT_EQ(e.key(), key);
        }
    }
}

TEST(JsonRules, NumberOutOfRangeIsAFormatError) {
    EXPECT_THROW(json::parse(std::string_view(R"({"down_bytes":1e400})")), JsonFormatError);
    EXPECT_THROW(json::parse(QStringLiteral("[-1e99999]")), JsonFormatError);
}
