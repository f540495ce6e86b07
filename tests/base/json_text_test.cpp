// The JSON reader against the library's own parser: the same texts accepted, the same values built
// (number kinds included), the same texts refused, each error at its byte; and a long text's
// largest list, read in parts on several threads, gives the same value or the same error as one
// reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "shared/json.h"
#include "shared/json_text.h"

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
        return ::testing::AssertionFailure()
               << where << ": " << a.dump() << " against " << b.dump();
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

// Reads under the given rules for splitting, restoring the program's own afterwards.
class ReadRules {
public:
    explicit ReadRules(json::detail::ParallelRead rules)
        : before_(json::detail::setParallelRead(rules)) {}
    ~ReadRules() { json::detail::setParallelRead(before_); }
    ReadRules(const ReadRules&) = delete;
    ReadRules& operator=(const ReadRules&) = delete;

private:
    json::detail::ParallelRead before_;
};

// One reader, and the largest list cut into two, three and four parts whatever the text's length.
const json::detail::ParallelRead kOneReader{std::size_t(-1), 1};
const json::detail::ParallelRead kInParts[] = {{0, 2}, {0, 3}, {0, 4}};

// Our value, or our error's text.
using Outcome = std::variant<Json, std::string>;

Outcome read(const std::string& text, json::detail::ParallelRead rules) {
    const ReadRules scope(rules);
    try {
        return json::parse(std::string_view(text));
    } catch (const JsonFormatError& e) {
        return std::string(e.what());
    }
}

std::optional<Json> ours(const std::string& text) {
    try {
        return json::parse(std::string_view(text));
    } catch (const JsonFormatError&) {
        return std::nullopt;
    }
}

// Read in parts, the text gives what one reader gives: the same tree or the same error.
::testing::AssertionResult
sameInParts(const std::string& text, std::span<const json::detail::ParallelRead> ways = kInParts) {
    const Outcome whole = read(text, kOneReader);
    for (const auto& rules : ways) {
        const Outcome parts = read(text, rules);
        const std::string how = " in " + std::to_string(rules.parts) + " parts: ";
        if (whole.index() != parts.index())
            return ::testing::AssertionFailure() << (parts.index() == 0 ? "accepted" : "refused")
                                                 << how << ::testing::PrintToString(text);
        if (const auto* error = std::get_if<std::string>(&whole)) {
            if (*error != std::get<std::string>(parts))
                return ::testing::AssertionFailure()
                       << std::get<std::string>(parts) << " against " << *error << how
                       << ::testing::PrintToString(text);
        } else if (auto r = sameTree(std::get<Json>(parts), std::get<Json>(whole)); !r) {
            return r << how << ::testing::PrintToString(text);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult agrees(const std::string& text,
                                  std::span<const json::detail::ParallelRead> ways = kInParts) {
    const std::optional<Json> want = library(text), got = ours(text);
    if (want.has_value() != got.has_value())
        return ::testing::AssertionFailure()
               << (want ? "refused" : "accepted") << " what the library "
               << (want ? "accepts" : "refuses") << ": " << ::testing::PrintToString(text);
    if (want)
        if (auto r = sameTree(*got, *want); !r)
            return r << " in " << ::testing::PrintToString(text);
    return sameInParts(text, ways);
}

// Packed by hand, by kind: clang-format would give every text its own line.
// clang-format off
const std::vector<std::string> kTexts = {
    // values and their kinds
    "0", "-0", "1", "-1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
    "-9223372036854775809", "123456789012345678901234567890", "1.0", "45.0", "-0.0", "1e2", "1E+2",
    "1e-2", "0.1", "2.2250738585072014e-308", "4.9e-324", "1e-400", "-1e-400", "1e308", "1e309",
    "-1e400", "1.7976931348623157e308", "0.30000000000000004", "true", "false", "null", "\"\"",
    "[]", "{}", " [ 1 , 2 ] ", "\t\r\n{\"a\" : [ ] }\n",
    // a negative zero is a signed integer, among zeros that are not; and texts that only look so
    "[0,-0]", "{\"a\":-0,\"b\":0}", "[-0 ,0]", "[0,-0e0]", "[\"a-0 b\",0]", "[\"2025-01-02\",0]",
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
// clang-format on

TEST(JsonText, ReadsAndRefusesWhatTheLibraryDoes) {
    for (const std::string& text : kTexts)
        EXPECT_TRUE(agrees(text));
}

// Random edits of replies' texts: every one is read, or refused, as the library does.
TEST(JsonText, AgreesWithTheLibraryOnEditedTexts) {
    const std::vector<std::string> seeds = {
        R"({"reqId":"7f3a","type":"procedure","data":{"list":[{"id":1,"name":"Ex\u00e4mple","on":true,"port":-8080,"ratio":0.25,"tags":[],"meta":{}}],"next":null}})",
        R"([{"protocols":{"protocol":"tcp"},"addresses":{"any":false,"values":[{"kind":"value","value":"10.0.0.1"}]},"ports":{"any":true,"values":[]}}])",
        "{\"text\":\"h\xc3\xa9llo \xf0\x9f\x98\x80 \\ud83d\\ude00 \\\"q\\\" "
        "\\n\",\"n\":[1e5,-0,18446744073709551615,1.5E-3]}",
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
        // Each round in one number of parts, in turn: threads are dear on a busy machine.
        const auto r = agrees(text, std::span(kInParts).subspan(std::size_t(round) % 3, 1));
        EXPECT_TRUE(r);
        if (!r && ++checked > 10)
            break; // enough to see the fault
    }
}

// A line of the link, handed over as UTF-16, reads as its UTF-8 does: the same value or the same
// error; short and long, with a negative zero among zeros and with a fault near its end.
TEST(JsonText, ALineReadsAsItsBytes) {
    const auto outcome = [](const auto& text) -> Outcome {
        try {
            return json::parse(text);
        } catch (const JsonFormatError& e) {
            return std::string(e.what());
        }
    };
    std::vector<std::string> texts = kTexts;
    std::string zeros = "[";
    for (int i = 0; i < 40000; ++i)
        zeros += i % 7 ? "0," : "-0,";
    texts.push_back(zeros + "0]");
    texts.push_back(zeros + "0,tru]");
    for (const std::string& text : texts) {
        const QString line = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (line.toUtf8() != QByteArray(text.data(), qsizetype(text.size())))
            continue; // not UTF-8, which a line never is
        const Outcome bytes = outcome(std::string_view(text)), utf16 = outcome(line);
        ASSERT_EQ(bytes.index(), utf16.index()) << ::testing::PrintToString(text);
        if (const auto* error = std::get_if<std::string>(&bytes))
            EXPECT_EQ(std::get<std::string>(utf16), *error);
        else
            EXPECT_TRUE(sameTree(std::get<Json>(utf16), std::get<Json>(bytes)));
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
        // Where a value may stand, the byte where its token goes wrong; elsewhere the token's
        // first byte, however long the token.
        {"{-9223372036854775809:1}", "not JSON (syntax error at byte 2)"},
        {"[1a400]", "not JSON (syntax error at byte 3)"},
        {"[1] tru", "not JSON (syntax error at byte 5)"},
        {"[1] 23", "not JSON (syntax error at byte 5)"},
        {"[true false]", "not JSON (syntax error at byte 7)"},
        {R"({"a":1 "b":2})", "not JSON (syntax error at byte 8)"},
        {R"({"a" 1})", "not JSON (syntax error at byte 6)"},
        {R"({"a":1 tru})", "not JSON (syntax error at byte 8)"},
        {R"({"a":tru})", "not JSON (syntax error at byte 9)"},
        {R"({"a":1,})", "not JSON (syntax error at byte 8)"},
        {R"({"ab\x"})", "not JSON (syntax error at byte 6)"},
        {"{\"a\x01\":1}", "not JSON (syntax error at byte 4)"},
        {"[1,\"a\x01\"]", "not JSON (syntax error at byte 6)"},
        {"[1 \"a\x01\"]", "not JSON (syntax error at byte 4)"},
        // surrogates out of their pairs, and a byte order mark cut short
        {R"(["\ude00"])", "not JSON (syntax error at byte 9)"},
        {R"(["\ud83d\n"])", "not JSON (syntax error at byte 9)"},
        {R"(["\ud83d\u0041"])", "not JSON (syntax error at byte 15)"},
        {R"(["\ud83dx"])", "not JSON (syntax error at byte 9)"},
        {R"(["\ud83d\)", "not JSON (syntax error at byte 9)"},
        {"\xef\xbb[1]", "not JSON (syntax error at byte 1)"},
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

constexpr const char* kBeyond64Bits = "18446744073709551616";

// Items whose text holds what a scan for structure must not take for it: brackets, commas and
// quotes inside strings, escaped quotes and backslashes, lists and objects of their own.
const std::vector<std::string> kTrickyItems = {
    R"("[")",
    R"("]")",
    R"(",")",
    R"("{,}")",
    R"("\"")",
    R"("\\")",
    R"("\\\"],[\"")",
    R"("a\\")",
    R"("\u005d,\u005b")",
    "[1,[2,[3,\"]\"]]]",
    "[]",
    "{}",
    " [ ] ",
    R"({"a":[1,2],"b":"}","a":{"c":","}})",
    R"(["a","b,c",["d"]])",
    "-1.5e3",
    kBeyond64Bits,
    "-7",
    "0",
    "true",
    "null",
    "\"h\xc3\xa9 \xf0\x9f\x98\x80\"",
    R"("\ud83d\ude00")",
    "\"\"",
};

// A list of the given items, alone, in a reply, and beside a shorter list.
std::vector<std::string> listsOf(const std::vector<std::string>& items) {
    std::string list = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        list += (i ? "," : "") + items[i];
    list += "]";
    return {list, R"({"reqId":"1","data":{"list":)" + list + R"(,"next":[1,2]}})",
            "[[0,1]," + list + ",{\"x\":[\"]\"]}]", "\n " + list + " \t"};
}

TEST(JsonText, ListsCutAnywhereAmongTrickyItemsReadAsByOneReader) {
    for (std::size_t count = 1; count <= 16; ++count)
        for (std::size_t first = 0; first < kTrickyItems.size(); first += 5) {
            std::vector<std::string> items;
            for (std::size_t i = 0; i < count; ++i)
                items.push_back(kTrickyItems[(first + i * 7) % kTrickyItems.size()]);
            for (const std::string& text : listsOf(items)) {
                const std::size_t before = json::detail::listsReadInParts();
                EXPECT_TRUE(agrees(text));
                // The list was really read in parts, in each number of parts; but a text with a
                // number beyond 64 bits is read by the library, whole.
                if (count > 1 && text.find(kBeyond64Bits) == std::string::npos) {
                    EXPECT_EQ(json::detail::listsReadInParts() - before, std::size(kInParts))
                        << text;
                }
            }
        }
}

// A map of many members (rules keyed by their ids) is cut by its members: tricky values, keys
// given again (the later value in the first place) and a fault in any member give what one
// reader gives. Of scalar members, an object of 64 is cut and one of 63 is not.
TEST(JsonText, AnObjectOfManyMembersIsReadInPartsAsByOneReader) {
    std::vector<std::string> values, scalars;
    std::copy_if(kTrickyItems.begin(), kTrickyItems.end(), std::back_inserter(values),
                 [](const std::string& item) { return item != kBeyond64Bits; });
    std::copy_if(values.begin(), values.end(), std::back_inserter(scalars),
                 [](const std::string& item) { return item[0] != '[' && item[0] != '{'; });
    const auto text = [](const std::vector<std::string>& from, std::size_t count, std::size_t first,
                         std::size_t faultAt = std::size_t(-1), const std::string& fault = {}) {
        std::string map = "{";
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& v = from[(first + i * 7) % from.size()];
            // The last three keys are given again; every fifth value is a record with a list of
            // one value (not cut).
            map += (i ? ",\"k" : "\"k") + std::to_string(i % (count - 3)) + "\":" +
                   (i == faultAt ? fault
                    : i % 5      ? v
                                 : "{\"a\":" + v + ",\"b\":[" + v + "]}");
        }
        return R"({"reqId":"1","data":{"rules":)" + map + R"(}}})";
    };
    for (const std::size_t count : {64u, 65u, 130u, 257u})
        for (std::size_t first = 0; first < values.size(); first += 4)
            EXPECT_TRUE(agrees(text(values, count, first)));
    for (const char* fault : {"01", "tru", "\"\\x\"", "1e400", "{\"a\"}", "[1,]", "\"\xff\""})
        for (const std::size_t at : {0u, 31u, 63u, 64u, 99u}) {
            const std::string t = text(values, 100, at, at, fault);
            EXPECT_TRUE(sameInParts(t)) << t;
            EXPECT_EQ(read(t, kOneReader).index(), 1u) << t;
        }
    for (const std::size_t count : {63u, 64u, 300u}) {
        const std::string t = text(scalars, count, 0);
        const std::size_t before = json::detail::listsReadInParts();
        EXPECT_TRUE(agrees(t));
        EXPECT_EQ(json::detail::listsReadInParts() - before, count < 64 ? 0 : std::size(kInParts))
            << count;
    }
}

// A fault in any one item: the same error, at the same byte, as one reader gives.
TEST(JsonText, AFaultInAnyPartGivesTheOneReadersError) {
    const std::string tooDeep =
        std::string(json::MAX_DEPTH, '[') + std::string(json::MAX_DEPTH, ']');
    const std::vector<std::string> faults = {
        "01",
        "\"\x01\"",
        "\"\\x\"",
        "\"\\u12G4\"",
        "\"\\ud83d\"",
        "1e400",
        "\"\xc3\"",
        "\"\xed\xa0\x80\"",
        "\"\xff\"",
        "tru",
        "[1,]",
        "{\"a\"}",
        "",
        " ",
        "1 2",
        "]",
        "[",
        "}",
        "{",
        "\"",
        "\"\\\"",
        std::string("\0", 1),
        std::string("\"\0\"", 3),
        tooDeep,
    };
    for (const std::string& fault : faults)
        for (std::size_t at = 0; at < 12; ++at) {
            std::vector<std::string> items;
            for (std::size_t i = 0; i < 12; ++i)
                items.push_back(i == at ? fault : kTrickyItems[i]);
            for (const std::string& text : listsOf(items)) {
                EXPECT_TRUE(sameInParts(text, std::span(kInParts).subspan(at % 3, 1)));
                EXPECT_EQ(read(text, kOneReader).index(), 1u) << "read " << text;
            }
        }
}

// Every cut of a text short of its end (a reply cut off by the link), and every byte of it
// replaced by one that opens or ends a string.
TEST(JsonText, TruncatedAndBrokenTextsReadInPartsAsByOneReader) {
    std::vector<std::string> items(kTrickyItems.begin(), kTrickyItems.begin() + 12);
    const std::string text = listsOf(items)[1];
    const auto inTurn = [](std::size_t i) { return std::span(kInParts).subspan(i % 3, 1); };
    for (std::size_t length = 0; length <= text.size(); ++length)
        EXPECT_TRUE(agrees(text.substr(0, length), inTurn(length)));
    for (std::size_t at = 0; at < text.size(); ++at)
        for (const char c : {'"', '\\', '[', ']', ','}) {
            std::string broken = text;
            broken[at] = c;
            EXPECT_TRUE(agrees(broken, inTurn(at + std::size_t(c))));
        }
}

// The text is scanned in blocks of 64 bytes: runs of backslashes ending or escaping a quote, at
// every place around a block's end, must not lose where strings end.
TEST(JsonText, BackslashesAnywhereInTheScansBlocksLeaveTheCutsRight) {
    for (std::size_t pad = 0; pad < 140; ++pad)
        for (std::size_t run = 0; run < 6; ++run) {
            // An even run ends with the string's closing quote, an odd one escapes a quote.
            const std::string backslashes(run, '\\');
            const std::string item =
                "\"" + std::string(pad, 'x') + backslashes + (run % 2 ? "\",]\"" : "\"");
            const std::string text = "[" + item + ",\"[\"," + item + ",[1,2],\"]\"," + item + "]";
            const std::size_t before = json::detail::listsReadInParts();
            ASSERT_TRUE(agrees(text, std::span(kInParts).subspan(pad % 3, 1)));
            EXPECT_EQ(json::detail::listsReadInParts() - before, 1u) << text;
        }
}

// An item's depth counts the lists and objects around the list that is cut.
TEST(JsonText, TheNestingLimitHoldsAcrossTheCut) {
    const auto text = [](std::size_t around, std::size_t itemDepth, std::size_t deepItem) {
        std::string items;
        for (std::size_t i = 0; i < 8; ++i)
            items += (i ? "," : "") +
                     (i == deepItem ? std::string(itemDepth, '[') + std::string(itemDepth, ']')
                                    : std::string("1"));
        std::string open, close;
        for (std::size_t i = 0; i < around; ++i) {
            open += i % 2 ? "[" : "{\"a\":";
            close.insert(0, i % 2 ? "]" : "}");
        }
        return open + "[" + items + "]" + close;
    };
    for (const std::size_t around : {0u, 1u, 100u, 254u})
        for (std::size_t deepItem = 0; deepItem < 8; ++deepItem) {
            // The cut list is at depth around + 1; its items may go to the limit, not past it.
            const std::size_t most = json::MAX_DEPTH - around - 1;
            for (const auto& rules : kInParts) {
                const std::size_t before = json::detail::listsReadInParts();
                EXPECT_EQ(read(text(around, most, deepItem), rules).index(), 0u)
                    << around << " around, item " << deepItem;
                EXPECT_GT(json::detail::listsReadInParts(), before);
                const Outcome deeper = read(text(around, most + 1, deepItem), rules);
                ASSERT_EQ(deeper.index(), 1u) << around << " around, item " << deepItem;
                EXPECT_EQ(std::get<std::string>(deeper),
                          "not JSON (nested deeper than 256 levels)");
            }
        }
}

TEST(JsonText, ErrorsInPartsNameTheSameByte) {
    for (const char* text :
         {R"({"list":[1,2,3,{"password":"hunter2" oops},5,6,7,8]})", "[1,2,3,4,5,6,7,8",
          "[1,2,3,4,5,6,[1e400],8]", "[1,2,3,4,5,6,7,8]]", "[1,2,3,4,5,6,7,8] [1,2]"})
        EXPECT_TRUE(sameInParts(text)) << text;
}

// A reply above the program's own threshold is read in parts when a core is to spare, and gives
// what one reader gives.
TEST(JsonText, ALongReplyIsReadInPartsUnderTheProgramsRules) {
    std::vector<std::string> items;
    std::copy_if(kTrickyItems.begin(), kTrickyItems.end(), std::back_inserter(items),
                 [](const std::string& item) { return item != kBeyond64Bits; });
    std::string list = "[";
    for (int i = 0; list.size() < json::detail::kDefaultParallelRead.threshold + 1000; ++i)
        list += (i ? "," : "") + items[std::size_t(i) % items.size()] +
                ",{\"id\":" + std::to_string(i) + ",\"name\":\"service \\\"" + std::to_string(i) +
                "\\\"\"}";
    const std::string text = R"({"reqId":"1","type":"procedure","data":{"list":)" + list + "]}}";
    const std::size_t before = json::detail::listsReadInParts();
    const Json inParts = json::parse(std::string_view(text));
    EXPECT_EQ(json::detail::listsReadInParts() > before, json::detail::spareCores() > 1);
    EXPECT_TRUE(sameTree(inParts, std::get<Json>(read(text, kOneReader))));
}

} // namespace

namespace {

std::string libraryDump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Records keep their compact text and write it back to the service, so it must be the library's
// text byte for byte: numbers in their shortest form, escapes, key order, invalid UTF-8 replaced.
TEST(JsonText, TheCompactTextIsTheLibrarysByteForByte) {
    const char* const texts[] = {
        "45.0",
        "45",
        "-45",
        "1e300",
        "-1e-300",
        "-0.0",
        "-0",
        "0.1",
        "0.30000000000000004",
        "123456789012345680000.0",
        "1e16",
        "1e15",
        "0.0001",
        "0.00001",
        "5e-324",
        "1.7976931348623157e308",
        "18446744073709551615",
        "-9223372036854775808",
        "true",
        "false",
        "null",
        R"("")",
        R"("plain")",
        R"("quote \" backslash \\ slash \/")",
        R"("\b\f\n\r\t \u0000\u0001\u001f\u007f")",
        R"("é ü ß 日本 😀 \u00e9 \ud83d\ude00")",
        R"({})",
        R"([])",
        R"({"b":1,"a":[1,2.5,{"c":null}],"b":2,"d":{"e":{"f":[[],{}]}}})",
        R"({"_id":"n1","location":{"lat":45.0,"lng":-7.25,"country":"DE"},"tags":["x","y"]})",
        R"({"key with \"quotes\"":"value\nline","ü":"\u0002"})",
    };
    for (const char* text : texts) {
        const Json value = json::parse(std::string_view(text));
        EXPECT_EQ(json::dump(value), libraryDump(value)) << text;
        EXPECT_EQ(json::dumpBytes(value).toStdString(), libraryDump(value)) << text;
    }

    // Values made here rather than read: what a reader never gives.
    Json odd = Json::object();
    odd["nan"] = std::nan("");
    odd["inf"] = -HUGE_VAL;
    odd["bad"] = std::string("a\xFF"
                             "b\xC3");
    odd["truncated"] = std::string("\xE6\x97");
    odd["bytes"] = Json::binary({1, 2, 3});
    const Json made[] = {odd["nan"],
                         odd["inf"],
                         odd["bad"],
                         odd["truncated"],
                         odd["bytes"],
                         odd,
                         Json::array({std::string("\x80"), 1})};
    for (const Json& value : made) {
        EXPECT_EQ(json::dump(value), libraryDump(value)) << libraryDump(value);
        EXPECT_EQ(json::dumpBytes(value).toStdString(), libraryDump(value)) << libraryDump(value);
    }
}

} // namespace
