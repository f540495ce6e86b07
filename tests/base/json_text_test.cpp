// The JSON reader against the library's own parser: the same texts accepted, the same values built
// (number kinds included), the same texts refused.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "shared/json.h"

namespace {

// Same kinds and values all the way down; the library's == calls 1 and 1.0 equal.
::testing::AssertionResult sameTree(const Json& a, const Json& b, const std::string& where = "$") {
    if (a.type() != b.type())
        return ::testing::AssertionFailure()
               << where << ": " << json::typeName(a) << " against " << json::typeName(b) << " ("
               << int(a.type()) << "/" << int(b.type()) << ")";
    if (a.is_object()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << where << ": " << a.size() << " members";
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key())
                return ::testing::AssertionFailure() << where << ": key " << ia.key();
            if (auto r = sameTree(ia.value(), ib.value(), where + "." + ia.key()); !r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << where << ": " << a.size() << " items";
        for (std::size_t i = 0; i < a.size(); ++i)
            if (auto r = sameTree(a[i], b[i], where + "[" + std::to_string(i) + "]"); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float()) {
        const double x = a.get<double>(), y = b.get<double>();
        if (std::memcmp(&x, &y, sizeof x) != 0)
            return ::testing::AssertionFailure() << where << ": " << x << " against " << y;
        return ::testing::AssertionSuccess();
    }
    if (a != b)
        return ::testing::AssertionFailure() << where << ": " << a.dump() << " against "
                                             << b.dump();
    return ::testing::AssertionSuccess();
}

// What the library makes of the text: its value, or that it refuses it.
std::optional<Json> library(const std::string& text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> ours(const std::string& text) {
    try {
        return json::parse(std::string_view(text));
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
}

::testing::AssertionResult agrees(const std::string& text) {
    const std::optional<Json> want = library(text), got = ours(text);
    if (want.has_value() != got.has_value())
        return ::testing::AssertionFailure()
               << (want ? "refused" : "accepted") << " what the library "
               << (want ? "accepts" : "refuses") << ": " << ::testing::PrintToString(text);
    if (want)
        if (auto r = sameTree(*got, *want); !r)
            return r << " in " << ::testing::PrintToString(text);
    return ::testing::AssertionSuccess();
}

const std::vector<std::string> kTexts = {
    // values and their kinds
    "0", "-0", "1", "-1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
    "-9223372036854775809", "123456789012345678901234567890", "1.0", "45.0", "-0.0", "1e2", "1E+2",
    "1e-2", "0.1", "2.2250738585072014e-308", "4.9e-324", "1e-400", "-1e-400", "1e308", "1e309",
    "-1e400", "1.7976931348623157e308", "0.30000000000000004", "true", "false", "null", "\"\"",
    "[]", "{}", " [ 1 , 2 ] ", "\t\r\n{\"a\" : [ ] }\n",
    // numbers the grammar refuses
    "01", "-", "+1", ".5", "1.", "1.e3", "1e", "1e+", "-a", "0x10", "1_000", "NaN", "Infinity",
    "--1", "1.5.2", "1ee2",
    // literals
    "tru", "nul", "True", "falsey", "nulll", "[true,false,null]", "[t]",
    // texts and escapes
    R"("a\"b\\c\/d\be\ff\ng\rh\ti")", R"("\u0000")", R"("\u00e9\u4e16")", R"("\ud83d\ude00")",
    R"("\uD83D\uDE00")", R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")", R"("\ud83dx")",
    R"("\u12")", R"("\u12G4")", R"("\x")", R"("\)", "\"abc", "\"tab\there\"", "\"nl\nhere\"",
    "\"\x1f\"", "\"\x7f\"", "\"h\xc3\xa9llo\"", "\"\xe4\xb8\x96\"", "\"\xf0\x9f\x98\x80\"",
    "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
    "\"\xf5\x80\x80\x80\"", "\"\xff\"", "\"\x80\"", "\"\xc3\"", "\"\xe4\xb8\"", "\"\xc3x\"",
    "\"0123456789abcdefghij\xc3\xa9klmnopqrstuvwxyz0123456789\"",
    // objects: order, duplicates, separators
    R"({"b":1,"a":2})", R"({"a":1,"a":2})", R"({"a":{"x":1},"b":0,"a":[2]})", R"({"a":1,})",
    R"({,"a":1})", R"({"a" 1})", R"({"a":})", R"({a:1})", R"({"a":1 "b":2})", R"({"a":1)",
    R"([1,])", R"([,1])", R"([1 2])", R"([1)", "[", "]", "{", "}", "",
    // around the value
    " ", "1 2", "[] x", "\xef\xbb\xbf[1]", "\xef\xbb[1]", "\xef[1]", "[1]\xef\xbb\xbf",
    "\xef\xbb\xbf", " \xef\xbb\xbf[1]", "[1]\x00", std::string("[1]\0", 4), std::string("\0", 1),
};

TEST(JsonText, ReadsAndRefusesWhatTheLibraryDoes) {
    for (const std::string& text : kTexts)
        EXPECT_TRUE(agrees(text));
}

// Random edits of replies' texts: every one is read, or refused, as the library does.
TEST(JsonText, AgreesWithTheLibraryOnEditedTexts) {
    const std::vector<std::string> seeds = {
        R"({"reqId":"7f3a","type":"procedure","data":{"list":[{"id":1,"name":"Ex\u00e4mple","on":true,"port":-8080,"ratio":0.25,"tags":[],"meta":{}}],"next":null}})",
        R"([{"protocols":{"protocol":"tcp"},"addresses":{"any":false,"values":[{"kind":"value","value":"10.0.0.1"}]},"ports":{"any":true,"values":[]}}])",
        "{\"text\":\"h\xc3\xa9llo \xf0\x9f\x98\x80 \\ud83d\\ude00 \\\"q\\\" \\n\",\"n\":[1e5,-0,18446744073709551615,1.5E-3]}",
    };
    const std::string alphabet = "{}[]\",:\\ .-+0123456789eEtrufalsn\xc3\xa9\xed\xf0\x80\xbf\x01u";
    std::mt19937 random(20261217);
    int checked = 0;
    for (int round = 0; round < 10000; ++round) {
        std::string text = seeds[random() % seeds.size()];
        const int edits = 1 + int(random() % 3);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1 + random() % 3);
                break;
            default:
                if (at < text.size())
                    text[at] = alphabet[random() % alphabet.size()];
            }
        }
        const auto r = agrees(text);
        EXPECT_TRUE(r);
        if (!r && ++checked > 10)
            break; // enough to see the fault
    }
}

TEST(JsonText, RefusesNestingBeyondTheLimitAndReadsUpToIt) {
    const auto nested = [](std::size_t depth, char open, char close) {
        return std::string(depth, open) + std::string(depth, close);
    };
    EXPECT_NO_THROW(json::parse(std::string_view(nested(json::MAX_DEPTH, '[', ']'))));
    for (const std::string& text :
         {nested(json::MAX_DEPTH + 1, '[', ']'), std::string(100000, '['),
          std::string(json::MAX_DEPTH, '[') + "{\"a\":1}" + std::string(json::MAX_DEPTH, ']')}) {
        try {
            json::parse(std::string_view(text));
            ADD_FAILURE() << "read a text nested " << text.size() / 2 << " deep";
        } catch (const JsonFormatError& e) {
            EXPECT_STREQ(e.what(), "not JSON (nested deeper than 256 levels)");
        }
    }
}

TEST(JsonText, ErrorsNameTheByteAndNoText) {
    const struct {
        const char* text;
        const char* message;
    } rows[] = {
        {R"({"password":"hunter2" oops})", "not JSON (syntax error at byte 23)"},
        {"[1,2", "not JSON (syntax error at byte 5)"},
        {"[1e400]", "not JSON (a value out of range)"},
        {"", "not JSON (syntax error at byte 1)"},
    };
    for (const auto& row : rows) {
        try {
            json::parse(std::string_view(row.text));
            ADD_FAILURE() << row.text;
        } catch (const JsonFormatError& e) {
            EXPECT_STREQ(e.what(), row.message) << row.text;
        }
    }
}

} // namespace
