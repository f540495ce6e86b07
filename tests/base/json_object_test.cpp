// The JSON object type: members in the order they came and every key found, for objects below and
// past the size from which it keeps an index of its keys, through the reader, removals, appends
// without a search, copies and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/json.h"

namespace {

using Members = Json::object_t;

std::string keyOf(std::size_t i) {
    return "65f0bb" + std::to_string(100000 + i);
}

// Every expected key is found with its value, at its place; a key not there is not found.
void expectFound(const Json& object, const std::vector<std::pair<std::string, int>>& expected) {
    ASSERT_EQ(object.size(), expected.size());
    const Members& members = object.get_ref<const Members&>();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [key, value] = expected[i];
        const auto it = members.find(key);
        ASSERT_NE(it, members.end()) << key;
        EXPECT_EQ(it - members.begin(), std::ptrdiff_t(i)) << key;
        EXPECT_EQ(object.at(key), value) << key;
        EXPECT_EQ(object.count(key), 1u) << key;
        EXPECT_TRUE(object.contains(std::string_view(key))) << key;
    }
    EXPECT_FALSE(object.contains("absent"));
    EXPECT_EQ(members.find(std::string_view("absent")), members.end());
}

std::vector<std::pair<std::string, int>> numbered(std::size_t count) {
    std::vector<std::pair<std::string, int>> out;
    for (std::size_t i = 0; i < count; ++i)
        out.emplace_back(keyOf(i), int(i));
    return out;
}

Json objectOf(const std::vector<std::pair<std::string, int>>& members) {
    Json object = Json::object();
    for (const auto& [key, value] : members)
        object[key] = value;
    return object;
}

// Sizes around the index's start, and a reply keyed by id.
class JsonObjectSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(JsonObjectSizes, TheReaderKeepsOrderAndTheFirstPlaceOfAKeyGivenAgain) {
    const std::size_t n = GetParam();
    std::string text = "{";
    for (std::size_t i = 0; i < n; ++i)
        text += "\"" + keyOf(i) + "\":" + std::to_string(i) + ",";
    // The first key again, and one in the middle: each keeps its place and takes the later value.
    text += "\"" + keyOf(0) + "\":-1,\"" + keyOf(n / 2) + "\":-2}";
    const Json object = json::parse(text);
    std::vector<std::pair<std::string, int>> expected = numbered(n);
    expected[0].second = -1;
    expected[n / 2].second = -2;
    expectFound(object, expected);
    // The library's own reader follows the same rule through the same object.
    expectFound(Json::parse(text), expected);
}

TEST_P(JsonObjectSizes, RemovalsKeepOrderAndLookups) {
    const std::size_t n = GetParam();
    std::vector<std::pair<std::string, int>> expected = numbered(n);
    Json object = objectOf(expected);
    // The last, the first, one in the middle by iterator, and a key not there.
    EXPECT_EQ(object.erase(keyOf(n - 1)), 1u);
    EXPECT_EQ(object.erase(keyOf(0)), 1u);
    object.erase(object.find(keyOf(n / 2)));
    EXPECT_EQ(object.erase("absent"), 0u);
    expected.erase(expected.begin() + std::ptrdiff_t(n - 1));
    expected.erase(expected.begin() + std::ptrdiff_t(n / 2));
    expected.erase(expected.begin());
    expectFound(object, expected);
    // A removed key comes back at the end.
    object[keyOf(0)] = 7;
    expected.emplace_back(keyOf(0), 7);
    expectFound(object, expected);
    // Down below the index's size and up again.
    Members& members = object.get_ref<Members&>();
    members.erase(members.begin(), members.begin() + std::ptrdiff_t(members.size() / 2));
    expected.erase(expected.begin(), expected.begin() + std::ptrdiff_t(expected.size() / 2));
    expectFound(object, expected);
    for (std::size_t i = n; i < n + Members::kIndexFrom; ++i) {
        object[keyOf(i)] = int(i);
        expected.emplace_back(keyOf(i), int(i));
    }
    expectFound(object, expected);
}

TEST_P(JsonObjectSizes, AppendsWithoutASearchFindTheFirstOfAKey) {
    const std::size_t n = GetParam();
    Json object = Json::object();
    Members& members = object.get_ref<Members&>();
    members.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        members.emplace_back(keyOf(i), int(i));
    members.push_back({keyOf(1), -1});
    EXPECT_EQ(object.at(keyOf(1)), 1);
    EXPECT_EQ(members.find(keyOf(1)) - members.begin(), 1);
    // With the first gone, the later one is found.
    members.erase(members.begin() + 1);
    EXPECT_EQ(object.at(keyOf(1)), -1);
    EXPECT_EQ(members.find(keyOf(1)), std::prev(members.end()));
}

TEST_P(JsonObjectSizes, CopiesMovesAndClearsFindWhatTheyHold) {
    const std::size_t n = GetParam();
    const std::vector<std::pair<std::string, int>> expected = numbered(n);
    Json original = objectOf(expected);
    Json copy = original;
    copy.erase(keyOf(0));
    expectFound(original, expected);
    EXPECT_NE(copy, original);
    Json moved = std::move(original);
    expectFound(moved, expected);
    Json assigned = Json::object();
    assigned = moved;
    expectFound(assigned, expected);
    EXPECT_EQ(assigned, moved);
    moved.get_ref<Members&>().clear();
    EXPECT_TRUE(moved.empty());
    EXPECT_FALSE(moved.contains(keyOf(0)));
    moved[keyOf(5)] = 5;
    expectFound(moved, {{keyOf(5), 5}});
    expectFound(assigned, expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JsonObjectSizes,
                         testing::Values(std::size_t(3), Members::kIndexFrom,
                                         Members::kIndexFrom + 1, std::size_t(1000),
                                         std::size_t(25000)));

} // namespace
