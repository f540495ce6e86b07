// The insertion-ordered map: order, lookup by key and removals, on short scripts and on a long
// list held against a plain list searched from the front.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QString>

#include "shared/ordered_map.h"

namespace {

using Map = qv::OrderedMap<QString, int>;
using Pairs = std::vector<std::pair<QString, int>>;

// Copies the entries in iteration order, so comparing the result with a list checks order as well
// as content.
Pairs entriesOf(const Map& map) {
    return Pairs(map.begin(), map.end());
}

// One case: run starts from an empty map, and expected lists the entries in the order they must
// have afterwards. The name becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
struct Script {
    const char* name;
    std::function<void(Map&)> run;
    Pairs expected;
};

class OrderedMapScript : public testing::TestWithParam<Script> {};

// Order and lookup are checked apart, because a map can list its entries correctly while its index
// points to the wrong places.
TEST_P(OrderedMapScript, KeepsOrderAndFindsEveryKey) {
    Map map;
    GetParam().run(map);
    EXPECT_EQ(entriesOf(map), GetParam().expected);
    EXPECT_EQ(map.size(), GetParam().expected.size());
    for (const auto& [key, value] : GetParam().expected) {
        // Stops the test before a null result of find would be dereferenced.
        ASSERT_TRUE(map.contains(key)) << key.toStdString();
        EXPECT_EQ(*map.find(key), value) << key.toStdString();
    }
    // Neither key is in an expected list, so find must return null for both. This catches a key
    // that left the entries but stayed in the index, such as the x of madeFromNoEntries.
    for (const char* gone : {"x", "b-gone"})
        EXPECT_EQ(map.find(QString::fromLatin1(gone)) != nullptr,
                  std::any_of(GetParam().expected.begin(), GetParam().expected.end(),
                              [&](const auto& e) { return e.first == QLatin1String(gone); }));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, OrderedMapScript,
    testing::Values(
        Script{"replacingKeepsThePlace",
               [](Map& m) {
                   m.insertOrAssign("a", 1);
                   m.insertOrAssign("b", 2);
                   // The key a takes the value 3 but stays in front of b.
                   m.insertOrAssign("a", 3);
               },
               {{"a", 3}, {"b", 2}}},
        Script{"removingTheFirstRenumbersTheRest",
               [](Map& m) {
                   for (int i = 0; i < 4; ++i)
                       m.insertOrAssign(QString(QChar('a' + i)), i);
                   // Removing a moves d from place 3 to place 2. The write through find must then
                   // reach d, which fails if the index keeps the old places.
                   EXPECT_TRUE(m.erase(QStringLiteral("a")));
                   *m.find(QStringLiteral("d")) = 9;
               },
               {{"b", 1}, {"c", 2}, {"d", 9}}},
        Script{"removingAndInsertingAgainMovesToTheEnd",
               [](Map& m) {
                   m.insertOrAssign("a", 1);
                   m.insertOrAssign("b", 2);
                   m.insertOrAssign("c", 3);
                   m.erase(QStringLiteral("b"));
                   // The key was removed before, so this is a new entry and goes behind c instead
                   // of back between a and c.
                   m.insertOrAssign("b", 4);
               },
               {{"a", 1}, {"c", 3}, {"b", 4}}},
        Script{"removingByIteratorInALoop",
               [](Map& m) {
                   for (int i = 0; i < 6; ++i)
                       m.insertOrAssign(QString::number(i), i);
                   // erase returns the entry after the removed one, so the loop steps on by itself
                   // only when it keeps an entry. Stepping after a removal too would skip a
                   // neighbour.
                   for (auto it = m.begin(); it != m.end();)
                       it = it->second % 2 ? m.erase(it) : std::next(it);
               },
               {{"0", 0}, {"2", 2}, {"4", 4}}},
        Script{"removingWhatIsNotThereChangesNothing",
               [](Map& m) {
                   m.insertOrAssign("a", 1);
                   EXPECT_FALSE(m.erase(QStringLiteral("x")));
               },
               {{"a", 1}}},
        Script{"clearedThenFilledAgain",
               [](Map& m) {
                   m.insertOrAssign("a", 1);
                   m.insertOrAssign("b", 2);
                   m.clear();
                   // Before the clear b was at place 1; now it must be found at place 0.
                   m.insertOrAssign("b", 3);
               },
               {{"b", 3}}},
        Script{"aCopyKeepsItsOwnIndex",
               [](Map& m) {
                   m.insertOrAssign("a", 1);
                   m.insertOrAssign("b", 2);
                   Map copy = m;
                   // Changing the copy shifts b to the front and adds c. After the assignment
                   // back, lookups in m must reach m's own entries at these new places.
                   copy.erase(QStringLiteral("a"));
                   copy.insertOrAssign("c", 3);
                   m = copy;
               },
               {{"b", 2}, {"c", 3}}},
        // Made in one pass, as inserting the entries one by one would make it, and
        // its index right for what comes after.
        Script{
            "madeFromEntriesWithKeysGivenAgain",
            [](Map& m) {
                // A key keeps the place of its first entry and takes the value of its last: a goes
                // 1, 3, 6 and b goes 2, 5, which leaves a 6, b 5, c 4.
                m = Map::fromEntries({{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}, {"a", 6}});
                EXPECT_TRUE(m.erase(QStringLiteral("c")));
                // With c gone, d takes the third place, and the next line changes b where it
                // stands.
                m.insertOrAssign("d", 7);
                m.insertOrAssign("b", 8);
            },
            {{"a", 6}, {"b", 8}, {"d", 7}}},
        Script{"madeFromEntriesThenTheFirstRemoved",
               [](Map& m) {
                   m = Map::fromEntries({{"a", 1}, {"b", 2}, {"c", 3}});
                   // This moves c from place 2 to place 1, so the index made by fromEntries must
                   // be renumbered like one built by single inserts.
                   EXPECT_TRUE(m.erase(QStringLiteral("a")));
                   *m.find(QStringLiteral("c")) = 9;
               },
               {{"b", 2}, {"c", 9}}},
        Script{"madeFromNoEntries",
               [](Map& m) {
                   m.insertOrAssign("x", 1);
                   // Assigning an empty map must drop x from the entries and from the index.
                   m = Map::fromEntries({});
                   m.insertOrAssign("a", 1);
               },
               {{"a", 1}}}),
    [](const testing::TestParamInfo<Script>& info) { return info.param.name; });

// 5,000 keys with removals at the front, in the middle and at the end and keys inserted again,
// against a plain list: the same order, and every key found with its value or not found.
TEST(OrderedMapLongList, MatchesAPlainListThroughRemovals) {
    // The same changes go to all three: plain gives the expected order, and values gives the
    // expected value of a key without a search through the list. A change made to only one of them
    // would make the final checks fail.
    Map map;
    Pairs plain;
    std::map<QString, int> values;
    // Follows the map's rule on the plain list: a known key is changed in place, a new one is
    // appended.
    const auto put = [&](const QString& key, int value) {
        map.insertOrAssign(key, value);
        const auto it =
            std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return e.first == key; });
        if (it != plain.end())
            it->second = value;
        else
            plain.emplace_back(key, value);
        values[key] = value;
    };
    const auto remove = [&](const QString& key) {
        const auto it =
            std::find_if(plain.begin(), plain.end(), [&](const auto& e) { return e.first == key; });
        // The result of erase must tell whether the key was there, judged by the plain list before
        // it is changed.
        EXPECT_EQ(map.erase(key), it != plain.end()) << key.toStdString();
        if (it != plain.end())
            plain.erase(it);
        values.erase(key);
    };
    constexpr int kKeys = 5000;
    // Filled directly and not through put: the keys are all new, and put would search the whole
    // growing list for each of them.
    for (int i = 0; i < kKeys; ++i) {
        map.insertOrAssign(QStringLiteral("service-%1").arg(i), i);
        plain.emplace_back(QStringLiteral("service-%1").arg(i), i);
        values[plain.back().first] = i;
    }
    // The three ranges, 0 to 49, 2500 to 2843 in steps of 7 and 4950 to 4999, do not overlap, so
    // 150 different keys go and 4850 stay.
    for (int i = 0; i < 50; ++i) {
        remove(QStringLiteral("service-%1").arg(i));                 // the front
        remove(QStringLiteral("service-%1").arg(kKeys / 2 + 7 * i)); // the middle
        remove(QStringLiteral("service-%1").arg(kKeys - 1 - i));     // the end
    }
    for (int i = 0; i < 20; ++i) {
        // The keys are 0, 3 and so on up to 57. The 17 up to 48 were removed and come back at the
        // end, while 51, 54 and 57 are still there and are replaced in place. That makes 4867
        // entries.
        put(QStringLiteral("service-%1").arg(3 * i), -i);    // back, at the end
        put(QStringLiteral("service-%1").arg(2000 + i), -i); // replaced in place
    }
    ASSERT_EQ(entriesOf(map), plain);
    EXPECT_EQ(map.size(), plain.size());
    // Runs over all the original keys, so the 133 that stay removed are looked up too and must not
    // be found.
    for (int i = 0; i < kKeys; ++i) {
        const QString key = QStringLiteral("service-%1").arg(i);
        const auto it = values.find(key);
        const int* found = map.find(key);
        ASSERT_EQ(found != nullptr, it != values.end()) << key.toStdString();
        // The ASSERT above has made sure that a found key is also in values, so the iterator can
        // be dereferenced.
        if (found) {
            EXPECT_EQ(*found, it->second) << key.toStdString();
        }
    }
}

} // namespace
