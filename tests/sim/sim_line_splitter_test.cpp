// The simulator's own line splitter (it reads what the interface writes).
#include <gtest/gtest.h>

#include <QStringList>

#include "tools/service_sim/sim_line_splitter.h"

namespace {

// The chunks of a case go to one splitter in order, so a line end may fall across two of them.
// What is left unfinished after the last chunk is held.
struct Case {
    const char* name;
    QStringList chunks;
    QStringList lines;
    QString held;
};

// Lets gtest name a failing case by its name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SimLineSplitter : public ::testing::TestWithParam<Case> {};

TEST_P(SimLineSplitter, SplitsAtEveryKindOfLineEnd) {
    const Case& c = GetParam();
    qv::sim::LineSplitter splitter;
    QStringList got;
    for (const QString& chunk : c.chunks)
        EXPECT_TRUE(splitter.feed(chunk, [&](const QString& l) { got << l; }));
    EXPECT_EQ(got, c.lines);
    // Only the length of the held text is compared: "ab" then "c" must leave 3.
    EXPECT_EQ(splitter.pending(), c.held.size());
}

INSTANTIATE_TEST_SUITE_P(Sim, SimLineSplitter,
                         ::testing::Values(Case{"crlf", {"a\r\nb\r\n"}, {"a", "b"}, ""},
                                           Case{"lf", {"a\nb\n"}, {"a", "b"}, ""},
                                           Case{"lone_cr", {"a\rb\r"}, {"a", "b"}, ""},
                                           Case{"crlf_split", {"a\r", "\nb\n"}, {"a", "b"}, ""},
                                           Case{"cr_then_text", {"a\r", "b\n"}, {"a", "b"}, ""},
                                           Case{"empty_line", {"a\n\nb\n"}, {"a", "", "b"}, ""},
                                           Case{"held_back", {"ab", "c"}, {}, "abc"},
                                           Case{"joined", {"ab", "c\r\nd"}, {"abc"}, "d"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a limit of 8, "1234" is held, and 4 + 5 = 9 goes over, so feed returns false and nothing
// stays held. The "more" that follows still belongs to the dropped line and must not come out.
// Reading starts again after its line end, with "ok".
TEST(SimLineSplitterLimit, AnOverlongLineIsDroppedAndTheNextOneRead) {
    qv::sim::LineSplitter splitter(8);
    QStringList got;
    auto add = [&](const QString& l) { got << l; };
    EXPECT_TRUE(splitter.feed("1234", add));
    EXPECT_FALSE(splitter.feed("56789", add));
    EXPECT_EQ(splitter.pending(), 0);
    EXPECT_TRUE(splitter.feed("more\nok\n", add));
    EXPECT_EQ(got, QStringList({"ok"}));
}

} // namespace
