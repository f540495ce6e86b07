#include <gtest/gtest.h>

#include <limits>
#include <random>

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
        Json(45.0),
        Json(-0.0),
        Json(std::numeric_limits<std::int64_t>::min()),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json::parse("[0,-0,-1,18446744073709551615,-9223372036854775808,1e5,true,false,null]"),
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

// The cut line is the whole text's first `limit` UTF-16 units, whole characters only, and then the
// length it is given; however the text is appended.
TEST(Masking, CutTextKeepsTheHeadAndEndsWithTheGivenLength) {
    const auto units = [](const std::string& whole) {
        return QString::fromUtf8(whole.data(), qsizetype(whole.size())).size();
    };
    const auto reference = [](const std::string& whole, qsizetype limit) {
        const QString all = QString::fromUtf8(whole.data(), qsizetype(whole.size()));
        if (all.size() <= limit)
            return all;
        const qsizetype cut = all[limit - 1].isHighSurrogate() ? limit - 1 : limit;
        return all.left(cut) + QStringLiteral(" … (%1 characters)").arg(all.size());
    };
    const std::string pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\x96", "\xF0\x9F\x98\x80", "bcdefghij"};
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string whole;
        const int count = int(random() % 40);
        for (int i = 0; i < count; ++i)
            whole += pieces[random() % std::size(pieces)];
        const qsizetype limit = 1 + qsizetype(random() % 30);
        masking::CutText cut(limit);
        // Appended in random slices, some of them splitting a character.
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t n = std::min<std::size_t>(whole.size() - at, 1 + random() % 12);
            cut.append(whole.data() + at, n);
            at += n;
        }
        EXPECT_EQ(cut.text(units(whole)), reference(whole, limit)) << whole << " limit " << limit;
    }
    // A value cut anywhere: its head is that of its whole masked text.
    const Json values[] = {
        Json::parse(R"({"user":"u","rawData":{"token":"t0k","list":[{"password":"p"}]},"n":[1,-2,)"
                    R"(3.25,1e300,true,false,null,18446744073709551615],"e":{},"a":[]})"),
        Json::parse(R"({"esc":"q\" b\\ \b\f\n\r\t \u0001 \u007f","k\"ey":"v","value":[1,2]})"),
        Json::parse(R"(["h\u00e9llo \ud83d\ude00 \u4e16",{"x":[[],{}]},"tail"])"),
        Json{{"bad", "ok \xC3 then \xFF end"}},
    };
    for (const Json& value : values) {
        const std::string whole = toStd(masking::maskedText(value));
        for (const qsizetype limit : {1, 2, 9, 17, 30, 55, 100, 1000}) {
            masking::CutText cut(limit);
            masking::appendMaskedText(cut, value);
            EXPECT_EQ(cut.text(units(whole)), reference(whole, limit))
                << whole << " limit " << limit;
        }
    }
    // Only the start of a long string is escaped: cut anywhere, around escapes, characters of
    // one to four bytes and invalid UTF-8 alike, the head is the whole text's.
    const std::string stringPieces[] = {
        "a",    "\xC3\xA9", "\xE4\xB8\x96", "\xF0\x9F\x98\x80", "\n",       "\"",
        "\x01", "\xC3",     "\xFF",         "\x80\x80\x80\x80", "\xE4\xB8", "\xF0\x9F\x98"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = int(random() % 120);
        for (int i = 0; i < count; ++i)
            text += stringPieces[random() % std::size(stringPieces)];
        const Json value{{"k", text}};
        const std::string whole = toStd(masking::maskedText(value));
        for (qsizetype limit = 1; limit <= units(whole) + 1; ++limit) {
            masking::CutText cut(limit);
            masking::appendMaskedText(cut, value);
            ASSERT_EQ(cut.text(units(whole)), reference(whole, limit))
                << whole << " limit " << limit;
        }
    }
    // A long list, its head ending in its first item, far into it, or past its end.
    Json items = Json::array();
    for (int i = 0; i < 12000; ++i)
        items.push_back(values[i % std::size(values)]);
    const Json longReply{{"list", std::move(items)}, {"token", "t"}};
    const std::string whole = toStd(masking::maskedText(longReply));
    for (const qsizetype limit : {1, 2000, 700000}) {
        masking::CutText cut(limit);
        masking::appendMaskedText(cut, longReply);
        EXPECT_EQ(cut.text(units(whole)), reference(whole, limit)) << " limit " << limit;
    }
    masking::CutText exact(3);
    exact += "abc";
    EXPECT_EQ(exact.text(99), QStringLiteral("abc"));
    exact += '\n';
    // The length is the one given: that of the line the text stands for.
    EXPECT_EQ(exact.text(99), QStringLiteral("abc … (99 characters)"));
}
