#include <gtest/gtest.h>

#include "shared/masking.h"

// The masked text is built by its own writer; it must stay the text json::dump gives.
TEST(Masking, TextIsExactlyTheCompactDump) {
    const std::string invalidUtf8 = "ok \xC3 then \xFF end";
    const Json cases[] = {
        Json::parse(R"({"a":"plain","b":[1,-2,3.25,1e300,true,false,null],"c":{},"d":[]})"),
        Json::parse(R"({"esc":"q\" b\\ \b\f\n\r\t \u0001 \u001f \u007f","k\"ey":"v"})"),
        Json::parse(R"({"text":"h\u00e9llo \ud83d\ude00 \u4e16","nested":[{"x":[[],{}]}]})"),
        Json{{"bad", invalidUtf8}, {"tailBad", "plain head" + invalidUtf8}},
        Json(std::string(100000, 'x') + "\n" + std::string(10, 'y')),
        // Special characters past the first eight bytes, where the fast scan works.
        Json(std::string(9, 'a') + "\\" + std::string(8, 'b') + "\x01" + std::string(15, 'c')),
        Json(std::string(16, 'a') + "\"" + std::string(8, 'b')),
        Json(std::string(23, 'a') + "\xC3\xA9" + std::string(8, 'b') + "\x7f\x1f"),
        Json(0.1),
        Json(nullptr),
        Json::array(),
        Json::object(),
        Json(""),
    };
    for (const Json& value : cases) {
        EXPECT_EQ(masking::maskedText(value), toQ(json::dump(value))) << json::dump(value);
        std::string appended = "head ";
        masking::appendMaskedText(appended, value);
        EXPECT_EQ(appended, "head " + json::dump(value));
    }
    const Json secret =
        Json::parse(R"({"user":"u","rawData":{"token":"t0k","list":[{"password":"p"}]}})");
    EXPECT_EQ(
        masking::maskedText(secret),
        QString::fromUtf8(
            R"({"user":"u","rawData":{"token":"********","list":[{"password":"********"}]}})"));
}
