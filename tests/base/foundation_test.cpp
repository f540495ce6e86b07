/*
 * Checks the ground layer: configured paths, log lines, timers and tasks, JSON reading, masking
 * and enum names. Timer tests move a virtual clock by hand instead of waiting, and the task
 * helpers keep a coroutine's value or exception for inspection. Tests that alter state shared by
 * the process, namely the environment variable, the logger's timestamp switch and the
 * unhandled-error observer, set it again before they end. The JSON tests pin results together with
 * the exact wording of several errors.
 */
#include <map>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/scheduler.h"
#include "shared/json.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/virtual_scheduler.h"

using namespace std::chrono_literals;

TEST(Config, RpcPathFollowsEnvironment) {
    qunsetenv(Config::RPC_PATH_ENV);
    EXPECT_EQ(Config::rpcPath(), "/run/quorvaned/quorvaned");
    qputenv(Config::RPC_PATH_ENV, "/tmp/x/q");
    // The new value must show without a restart, and the suffixes are crosswise: reading uses _tx,
    // writing uses _rx.
    EXPECT_EQ(Config::readPipePath(), "/tmp/x/q_tx");
    EXPECT_EQ(Config::writePipePath(), "/tmp/x/q_rx");
    qunsetenv(Config::RPC_PATH_ENV);
    EXPECT_EQ(std::string(Config::CI_COMMIT_SHA).size(), 6u);
}

TEST(Logger, LineShapeWithAndWithoutTimestamps) {
    qvtest::LogCapture log;
    logger().setTimestampEnabled(false);
    logger().info("hello");
    logger().debug("debug is printed");
    logger().setTimestampEnabled(true);
    logger().error("boom");
    logger().setTimestampEnabled(false);
    log.stop();
    const QStringList& lines = log.lines;
    // Fatal on a mismatch, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "[I]  hello");
    EXPECT_EQ(lines[1], "[D]  debug is printed");
    // The time itself varies, so only the text around it is compared.
    EXPECT_TRUE(lines[2].startsWith("[E] TIME: ")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" boom"));
}

TEST(VirtualClock, TimersFireInDueOrderOnlyWhenAdvanced) {
    qvtest::VirtualScheduler clock;
    QStringList fired;
    qv::scheduler().singleShot(200ms, [&] { fired << "b"; });
    qv::scheduler().singleShot(100ms, [&] { fired << "a"; });
    const auto c = qv::scheduler().singleShot(150ms, [&] { fired << "cancelled"; });
    qv::scheduler().cancel(c);
    clock.advance(99ms);
    EXPECT_TRUE(fired.isEmpty());
    // 99 ms and 101 ms make exactly 200 ms, so a timer due at the very end of an advance fires
    // too. Both timers fall in this one step, and "a" comes first although "b" was set up earlier.
    clock.advance(101ms);
    EXPECT_EQ(fired, QStringList({"a", "b"}));
}

TEST(VirtualClock, PeriodicTimerAndSleep) {
    qvtest::VirtualScheduler clock;
    int ticks = 0;
    {
        qv::Timer t;
        t.startPeriodic(1s, [&] { ++ticks; });
        // Due at 1, 2 and 3 seconds: one advance across several periods fires once for each of
        // them, and the half second left over fires nothing.
        clock.advance(3500ms);
        EXPECT_EQ(ticks, 3);
    }
    clock.advance(5s);
    EXPECT_EQ(ticks, 3); // destroyed timer never fires again

    auto sleeper = []() -> QCoro::Task<int> {
        co_await qv::sleepFor(10s);
        co_return 7;
    };
    // The clock already stands at 8.5 s, and the sleep counts from here: it is still pending at
    // 17.5 s and ends at 18.5 s.
    auto out = qvtest::startTask(sleeper());
    clock.advance(9s);
    EXPECT_FALSE(out->done);
    clock.advance(1s);
    ASSERT_TRUE(out->done);
    EXPECT_EQ(*out->value, 7);
}

TEST(Async, RunTaskReturnsValueOrException) {
    auto ok = []() -> QCoro::Task<int> { co_return 42; };
    auto bad = []() -> QCoro::Task<int> {
        throw std::runtime_error("nope");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // bad() directly, before runTask() had a task to observe.
        co_return 0;
    };
    auto a = qvtest::runTask(ok());
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a.value, 42);
    auto b = qvtest::runTask(bad());
    EXPECT_TRUE(b.threw<std::runtime_error>());
    EXPECT_EQ(b.errorText(), "nope");
}

TEST(Async, SpawnReportsEscapedErrorsAndGuardContinues) {
    QStringList reports;
    qv::setUnhandledObserver([&](const QString& where, const QString&) { reports << where; });
    auto bad = []() -> QCoro::Task<> {
        throw std::runtime_error("escaped");
        co_return;
    };
    qv::spawn(bad(), "spawned step");
    qv::guard("a slot", [] { throw std::logic_error("x"); });
    // The observer holds a reference to the local list, so it must be gone before the test
    // returns. Both reports must have arrived by now, as nothing is waited for after spawn().
    qv::setUnhandledObserver(nullptr);
    EXPECT_EQ(reports, QStringList({"spawned step", "a slot"}));
}

TEST(JsonRules, FailuresNameTheKey) {
    const Json o = Json::parse(R"({"a":"t","i":3,"f":3.0,"b":true,"n":null,"l":[1,"x",null]})");
    EXPECT_EQ(json::reqText(o, "a"), "t");
    EXPECT_EQ(json::reqInt(o, "i"), 3);
    EXPECT_DOUBLE_EQ(json::reqFloat(o, "i"), 3.0); // an integer is a real number too
    // The kind decides, not the value: 3.0 is whole, yet it was written as a real number.
    EXPECT_THROW(json::reqInt(o, "f"), JsonTypeError);
    EXPECT_FALSE(json::optText(o, "n").has_value());
    EXPECT_TRUE(json::trueTest(o, "b"));
    // A text that is not empty still does not count as true.
    EXPECT_FALSE(json::trueTest(o, "a"));
    EXPECT_EQ(json::listOfTexts(o, "l"), QStringList({"1", "x", "null"}));
    try {
        json::reqText(o, "missing");
        // Reached only when nothing was thrown; otherwise a silent success would pass the test.
        FAIL();
    } catch (const JsonTypeError& e) {
        EXPECT_EQ(e.key(), "missing");
    }
    EXPECT_THROW(json::parse(std::string_view("{nope")), JsonFormatError);
    EXPECT_EQ(json::kvText(Json::parse(R"({"code":"x","n":[1,"a"],"m":null})")),
              "{code: x, n: [1, a], m: null}");
    // Key order and the ".0" survive, so a real number does not turn into an integer when written
    // back.
    EXPECT_EQ(json::dump(Json::parse(R"({"z":45.0,"a":1})")), R"({"z":45.0,"a":1})");
}

#include "models/user_route_status.h"

// A long list is read in ranges on several cores: its records come in order, and its failure is the
// one a reading from the start meets first, however many later ranges fail too.
TEST(JsonRules, ALongListIsReadInOrderAndFailsAtItsFirstBadItem) {
    constexpr int kItems = 10000;
    // Builds {"l":[{"i":0},{"i":1},...]}, with the items at the given indexes replaced.
    const auto listWith = [](const std::map<int, Json>& replaced) {
        Json list = Json::array();
        for (int i = 0; i < kItems; ++i) {
            const auto r = replaced.find(i);
            list.push_back(r != replaced.end() ? r->second : Json{{"i", i}});
        }
        return Json{{"l", std::move(list)}};
    };
    const auto readOne = [](const Json& item) {
        if (const auto bad = item.find("bad"); bad != item.end())
            throw std::runtime_error("bad " + json::dump(*bad));
        return json::reqInt(item, "i");
    };
    std::vector<std::int64_t> all(kItems);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(json::listOf<std::int64_t>(listWith({}), "l", readOne), all);
    Json taken = listWith({});
    // This variant takes a list it may change and passes each item by value; the records must be
    // the same.
    EXPECT_EQ(json::takeListOf<std::int64_t>(taken, "l", [&](Json item) { return readOne(item); }),
              all);

    const Json bad1{{"bad", 1}}, bad2{{"bad", 2}};
    // Each row maps item indexes to faulty items. In the third, 4000 fails before 7000 and 9000,
    // so its type error wins over their exceptions; the last row swaps the payloads to show that
    // position decides, not content.
    const struct {
        std::map<int, Json> replaced;
        std::string error;
    } cases[] = {
        {{{kItems - 1, 5}}, "JSON type error at \"l[9999]\": expected object, got integer"},
        {{{3, bad1}, {kItems - 2, bad2}}, "bad 1"},
        {{{7000, bad2}, {4000, "x"}, {9000, bad1}},
         "JSON type error at \"l[4000]\": expected "
         "object, got text"},
        {{{5500, bad2}, {8000, bad1}}, "bad 2"},
    };
    for (const auto& c : cases) {
        // Stays empty if nothing is thrown, which then fails the comparison.
        std::string got;
        try {
            json::listOf<std::int64_t>(listWith(c.replaced), "l", readOne);
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.error);
    }
}

TEST(EnumNames, ExactAndCaseInsensitive) {
    EXPECT_EQ(enumName(UserRouteStatus::ROUTE_ACTIVE), "ROUTE_ACTIVE");
    EXPECT_EQ(enumFromName<UserRouteStatus>(std::string_view("MAX_ATTEMPTS_REACHED")),
              UserRouteStatus::MAX_ATTEMPTS_REACHED);
    EXPECT_FALSE(enumFromName<UserRouteStatus>(std::string_view("route_active")));
    EXPECT_EQ(enumFromNameCi<UserRouteStatus>("route_active"), UserRouteStatus::ROUTE_ACTIVE);
    // A text that names no enumerator has an error type of its own, apart from a wrong JSON type.
    EXPECT_THROW(reqEnum<UserRouteStatus>(Json::parse(R"({"s":"x"})"), "s"), NoElementError);
}

TEST(JsonRules, FormatErrorNeverQuotesTheText) {
    try {
        // The fault comes after the password, so the reader has already passed the secret when it
        // composes its message.
        json::parse(std::string_view(R"({"password":"hunter2" oops})"));
        FAIL();
    } catch (const JsonFormatError& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
    }
}

#include "shared/masking.h"

namespace {
// `depth` lists (or objects under "k") inside each other, around `inner`.
std::string nested(std::size_t depth, bool objects = false, const std::string& inner = "1") {
    std::string out;
    // An object level takes six characters, five to open and one to close; a list level needs only
    // two, so this is enough for both.
    out.reserve(depth * 6 + inner.size());
    for (std::size_t i = 0; i < depth; ++i)
        out += objects ? R"({"k":)" : "[";
    out += inner;
    for (std::size_t i = 0; i < depth; ++i)
        out += objects ? '}' : ']';
    return out;
}
} // namespace

TEST(JsonRules, NestingBeyondTheLimitIsRefusedBeforeAValueIsBuilt) {
    struct Row {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The innermost value counts only if it is a list or object: 256 lists around 1 are accepted,
    // while 256 around an empty list make 257 levels and are refused.
    const std::size_t limit = json::MAX_DEPTH;
    const Row rows[] = {
        {"lists at the limit", nested(limit), true},
        {"objects at the limit", nested(limit, true), true},
        {"lists one deeper", nested(limit + 1), false},
        {"objects one deeper", nested(limit + 1, true), false},
        {"an empty list one deeper", nested(limit, false, "[]"), false},
        // Growing the object copied the deep member before any limit: the crash of old.
        {"deep member before another key",
         R"({"a":)" + nested(100000) + R"(,"b":1,"c":2,"password":"hunter2"})", false},
        {"deep in a text is only text", R"(["[[[[[[[[[[[[[[[["])", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const Json value = json::parse(std::string_view(row.text));
            EXPECT_TRUE(row.accepted);
            // Accepted rows must come back unchanged, so their texts are written compactly,
            // without spaces.
            EXPECT_EQ(json::dump(value), row.text);
        } catch (const JsonFormatError& e) {
            EXPECT_FALSE(row.accepted);
            EXPECT_STREQ(e.what(), "not JSON (nested deeper than 256 levels)");
        }
    }
    // Masking a text goes through the same door.
    const QString deep = QString::fromStdString(nested(100000, true, R"({"password":"x"})"));
    // Well-formed but too deep, the text is replaced whole by its length, here 100000 * 6 + 16 =
    // 600016 characters, and the password inside does not appear.
    EXPECT_EQ(masking::maskedText(deep),
              QStringLiteral("<not JSON, %1 characters>").arg(deep.size()));
}
