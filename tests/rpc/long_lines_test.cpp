// Lines long enough to be read off the main loop: they read exactly as short ones do, and the
// lines behind them, and the end of the link, wait for them.

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/rpc_client/rpc_client.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/errors.h"
#include "shared/link_lost_error.h"
#include "tests/rpc/fake_transport.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;
using qvtest::LinkProbe;

namespace {

Json j(const char* text) {
    return json::parse(std::string_view(text));
}

// Enough to make any line long; the envelope's reader ignores keys it does not know.
const std::string kPadding(100000, 'p');

// A request with no content that lets a test pick the reply record through client.call<T>(). The
// procedure it names plays no part in how the test records below read their data.
struct AnyRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_route;
    Json toJson() const { return Json::object(); }
};

// A reply record that says where it was made.
struct WhereRead {
    std::size_t entries = 0;
    QThread* thread = nullptr;
    // The conversion notes the thread it runs on, so a test can compare it with the main loop's.
    static WhereRead fromJson(Json data) {
        return WhereRead{data.at("list").size(), QThread::currentThread()};
    }
};

// Two long replies read side by side: the first one's reader waits (bounded) until the second's
// has run, which only happens if they are read at the same time.
std::atomic<bool> gSecondRead{false};
// The reply with the key "first" waits for the one without it. Read one after the other, the first
// would run into its time limit and report false.
struct WaitsForTheSecond {
    bool sawSecond = false;
    static WaitsForTheSecond fromJson(Json data) {
        if (!data.contains("first")) {
            gSecondRead = true;
            return {};
        }
        // The five-second limit turns reading in sequence into a failed expectation instead of a
        // test that hangs.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (!gSecondRead && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        return {gSecondRead.load()};
    }
};

// A reader that takes a while, saying when it starts and ends.
std::atomic<bool> gSlowStarted{false};
std::atomic<bool> gSlowEnded{false};
// The two flags bracket a pause of 200 ms, so a test can act while a read is known to be in
// progress and then see whether it was waited for.
struct SlowRead {
    static SlowRead fromJson(Json) {
        gSlowStarted = true;
        std::this_thread::sleep_for(200ms);
        gSlowEnded = true;
        return {};
    }
};

// The fixture runs the client on an in-process transport and keeps its probe, through which a test
// sees the lines sent and delivers replies, events or the end of the link. Errors that reach no
// caller gather in unhandled, and log lines in logged.
class LongLines : public ::testing::Test {
protected:
    void SetUp() override {
        qv::setUnhandledObserver([this](const QString& where, const QString& text) {
            unhandled << where + ": " + text;
        });
        logger().setSink([this](const QString& l) { logged << l; });
        ASSERT_TRUE(
            qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(probe))).ok());
    }
    // Both callbacks capture the fixture, so they are removed before its lists are destroyed.
    void TearDown() override {
        qv::setUnhandledObserver(nullptr);
        logger().setSink(nullptr);
    }
    std::shared_ptr<qvtest::Outcome<Json>> call(RPCProcedureName p = RPCProcedureName::get_token) {
        return qvtest::startTask(rawRequest(client, p, Json::object()));
    }
    // The reply to the i-th line sent, made long by a key nobody reads.
    void reply(int i, Json envelope, bool longLine) {
        // The i counts from 0 over the lines sent on this probe. A row that brings its own reqId
        // keeps it, as the one with the number 5 does.
        if (envelope.is_object() && !envelope.contains("reqId"))
            envelope["reqId"] = probe->reqId(i).toStdString();
        if (longLine)
            envelope["padding"] = kPadding;
        probe->deliver(envelope);
    }

    std::shared_ptr<LinkProbe> probe = std::make_shared<LinkProbe>();
    RPCClient client;
    QStringList unhandled;
    QStringList logged;
};

} // namespace

// Each row runs once as a short line and once with 100000 characters of padding, and the same
// outcome is expected both times.
TEST_F(LongLines, AReplyReadsTheSameLongOrShort) {
    const struct {
        const char* name;
        const char* envelope; // without reqId, which is the call's
        const char* expect;   // ok, type, api, service, unread (the call's own error), report
        const char* text;
    } rows[] = {
        {"data", R"({"type":"procedure","data":{"x":[1,2,3]}})", "ok", ""},
        {"null_data", R"({"type":"procedure","data":null})", "type", ""},
        {"platform", R"({"type":"procedure","errorClass":"platform",
            "data":{"platform_code":"ERR_MFA_INVALID","message":"bad code"}})",
         "api", "{platform_code: ERR_MFA_INVALID, message: bad code}"},
        {"unknown_class", R"({"type":"procedure","errorClass":"other","data":{"error":"odd"}})",
         "service", "{error: odd, stack: Unknown stack trace}"},
        {"unknown_type", R"({"type":"Procedure","data":{}})", "unread", ""},
        {"reqId_not_text", R"({"reqId":5,"type":"procedure","data":{}})", "report", ""},
    };
    for (const bool longLine : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (longLine ? " (long)" : " (short)"));
            unhandled.clear();
            auto c = call();
            const int i = int(probe->sent.size()) - 1;
            const int errorsBefore = probe->deliveryErrors;
            reply(i, j(row.envelope), longLine);
            const std::string expect = row.expect;
            // This line names no call that could fail, so its error is reported elsewhere: through
            // the delivery itself or through the unhandled observer. The sum of both counts covers
            // either path, and unhandled was emptied above.
            if (expect == "report") {
                ASSERT_TRUE(qvtest::pumpUntil(
                    [&] { return probe->deliveryErrors + unhandled.size() > errorsBefore; }, 5s));
                // One more pass of the loop gives a second report the chance to show before
                // exactly one is expected.
                qvtest::pumpEvents();
                EXPECT_FALSE(c->done) << "a line that names no call ends none";
                EXPECT_EQ(probe->deliveryErrors + unhandled.size(), errorsBefore + 1);
                // The call is still open, so it gets a proper reply. Otherwise the wait below
                // would time out.
                reply(i, j(R"({"type":"procedure","data":{}})"), false);
            }
            ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 5s));
            if (expect == "ok" || expect == "report") {
                ASSERT_TRUE(c->ok()) << c->errorText();
                if (expect == "ok") {
                    EXPECT_EQ(*c->value, j(R"({"x":[1,2,3]})"));
                }
            } else if (expect == "type") {
                EXPECT_TRUE(c->threw<JsonTypeError>()) << c->errorText();
            } else if (expect == "api") {
                EXPECT_TRUE(c->threw<QuorvaneAPIException>());
                EXPECT_EQ(c->errorText(), row.text);
            } else if (expect == "service") {
                EXPECT_TRUE(c->threw<QuorvaneServiceError>());
                EXPECT_EQ(c->errorText(), row.text);
            } else {
                // What remains is the row with the unknown type "Procedure", whose error does
                // reach its call.
                EXPECT_TRUE(c->threw<NoElementError>()) << c->errorText();
            }
        }
    }
    // A long reply is handed over whole, and its debug line is cut as any other.
    auto c = call();
    probe->reply(int(probe->sent.size()) - 1, Json{{"log", kPadding}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 5s));
    EXPECT_EQ(c->value->at("log"), kPadding) << "nothing is lost";
    // The debug line is expected to be the last one logged, so nothing that logs may come between
    // the reply and this check.
    ASSERT_TRUE(logged.last().contains(QStringLiteral("[RPCClient] get_token ==> ")));
    EXPECT_LT(logged.last().size(), 2100);
}

TEST_F(LongLines, TheLinesBehindALongOneAndTheEndWaitForIt) {
    auto typed = qvtest::startTask(client.call<WhereRead>(AnyRequest{}));
    auto b = call();
    auto c = call();
    bool eventSeen = false;
    client.userRouteEvent.subscribe([&](const UserRouteEventArgs&) {
        eventSeen = true;
        // Taken in the order they came: the long reply first, the short one after the event.
        EXPECT_TRUE(typed->done);
        EXPECT_FALSE(b->done);
        EXPECT_FALSE(c->done);
    });
    // The numbers 0 to 29999 take 138890 digits and 29999 commas, so the list makes the line long
    // without padding.
    Json list = Json::array();
    for (int i = 0; i < 30000; ++i)
        list.push_back(i);
    probe->reply(0, Json{{"list", list}});
    probe->event(j(R"({"type":"UserRouteStatus","routeId":7,"status":"ROUTE_ACTIVE"})"));
    probe->reply(1, j(R"({"n":2})"));
    // The link ends while the long reply and the two lines behind it may still be waiting, so this
    // also checks that the end does not overtake them.
    probe->end();
    // Call c can finish only through the end of the link, which comes last, so waiting for it
    // covers the others.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 5s));
    EXPECT_TRUE(eventSeen);
    ASSERT_TRUE(typed->ok()) << typed->errorText();
    EXPECT_EQ(typed->value->entries, 30000u);
    EXPECT_NE(typed->value->thread, QThread::currentThread()) << "converted off the main loop";
    ASSERT_TRUE(b->ok()) << "a reply that came before the end is not lost";
    EXPECT_EQ(*b->value, j(R"({"n":2})"));
    EXPECT_TRUE(c->threw<LinkLostError>());
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join('\n').toStdString();
}

TEST_F(LongLines, LongRepliesAreReadSideBySideAndTakenInTheOrderTheyCame) {
    gSecondRead = false;
    std::vector<int> taken;
    bool firstSawSecond = false;
    // A coroutine lambda reaches its captures through the lambda object, so takeInto is a named
    // local that outlives both tasks. A temporary would be gone when they resume.
    const auto takeInto = [&](int n) -> QCoro::Task<> {
        const WaitsForTheSecond read = co_await client.call<WaitsForTheSecond>(AnyRequest{});
        if (n == 1)
            firstSawSecond = read.sawSecond;
        taken.push_back(n);
    };
    auto first = qvtest::startTask(takeInto(1));
    auto second = qvtest::startTask(takeInto(2));
    auto behind = call();
    // The first reply has the key "first", so its reader waits until the second's has run. The
    // second read ends earlier, yet must be taken later.
    probe->reply(0, Json{{"first", true}, {"padding", kPadding}});
    probe->reply(1, Json{{"padding", kPadding}});
    probe->reply(2, j(R"({"n":3})"));
    // The short reply waits behind both long ones, so once it is taken the other two calls have
    // ended.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return behind->done; }, 10s));
    ASSERT_TRUE(first->ok()) << first->errorText();
    ASSERT_TRUE(second->ok()) << second->errorText();
    EXPECT_TRUE(firstSawSecond) << "the second long reply was read while the first was";
    EXPECT_EQ(taken, (std::vector<int>{1, 2})) << "taken in the order they came";
    ASSERT_TRUE(behind->ok());
    EXPECT_EQ(*behind->value, j(R"({"n":3})"));
}

TEST_F(LongLines, FinishWaitsForTheReadingUnderWay) {
    // At the program's end no reading thread may still be inside a library.
    gSlowStarted = gSlowEnded = false;
    auto slow = qvtest::startTask(client.call<SlowRead>(AnyRequest{}));
    probe->reply(0, Json{{"padding", kPadding}});
    // finish() must be called in the middle of a read, hence the wait for its start. The 200 ms
    // pause then leaves time to get there.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return gSlowStarted.load(); }, 5s));
    client.finish();
    EXPECT_TRUE(gSlowEnded) << "finish() came back while a reply was still being read";
    // The client goes on working afterwards (the journeys run several programs in one process).
    ASSERT_TRUE(qvtest::pumpUntil([&] { return slow->done; }, 5s));
    auto after = call();
    probe->reply(1, Json{{"n", 1}, {"padding", kPadding}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return after->done; }, 5s));
    EXPECT_TRUE(after->ok()) << after->errorText();
}

TEST_F(LongLines, ALongLineOfAnOldLinkTouchesNothingOfTheNewOne) {
    auto old = call();
    // The reply is delivered but its call has not been resumed when the new link starts, so the
    // call ends with the old link and not with this data.
    probe->reply(0, Json{{"log", kPadding}});
    auto fresh = std::make_shared<LinkProbe>();
    ASSERT_TRUE(qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(fresh))).ok());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return old->done; }, 5s));
    EXPECT_TRUE(old->threw<LinkLostError>());
    auto now = call();
    fresh->reply(0, j(R"({"n":1})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return now->done; }, 5s));
    EXPECT_EQ(*now->value, j(R"({"n":1})"));
    // A leftover read of the old link gets time to end here, so an error from it would show in the
    // list checked next.
    ASSERT_TRUE(qvtest::pumpUntilIdle());
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join('\n').toStdString();
}

namespace {

// One parsed record is copied n times. The tests use 20000 so that the request is long by the
// number of its records.
DestinationFilterList filters(int n) {
    const Json one = j(R"({"protocols":{"protocol":"tcp"},
        "addresses":{"any":false,"values":[{"kind":"value","value":"10.0.0.1"}]},
        "ports":{"any":true,"values":[]}})");
    return DestinationFilterList(n, QuorvanePlatformDestinationConstraints::fromJson(one));
}

} // namespace

TEST_F(LongLines, ARequestWithALongListKeepsItsPlaceAmongShortOnes) {
    // Long by its list (made from its record off the main loop), long by its data, and short.
    auto first = call(RPCProcedureName::get_token);
    auto longList = qvtest::startTask(client.serialiseDestinationFilters(filters(20000)));
    auto between = call(RPCProcedureName::get_sdk_config);
    Json big = Json::object();
    big["log"] = kPadding;
    auto longData = qvtest::startTask(rawRequest(client, RPCProcedureName::get_route, big));
    auto last = call(RPCProcedureName::get_node_refresh_period);
    // Nothing has pumped the loop yet, so the single line is the short request made before the
    // long one.
    ASSERT_EQ(probe->sent.size(), 1) << "the long line is not made on the main loop, and the "
                                        "short ones behind it wait";
    ASSERT_TRUE(qvtest::pumpUntil([&] { return probe->sent.size() == 5; }, 5s));
    QStringList order;
    for (int i = 0; i < 5; ++i)
        order << toQ(probe->sentEnvelope(i)["procedure"].get<std::string>());
    EXPECT_EQ(order, QStringList({"get_token", "do_serialise_dest_filter", "get_sdk_config",
                                  "get_route", "get_node_refresh_period"}));
    EXPECT_EQ(probe->sentEnvelope(1)["data"]["protocols"].size(), 20000u) << "nothing is lost";
    EXPECT_EQ(probe->sentEnvelope(3)["data"], big);
    // The requests are logged in the order they went out, the long ones cut.
    QStringList requests;
    // From a line with "invokeMethod<String>(get_token, ..." the first section keeps what follows
    // the bracket and the second cuts at the comma, which leaves "get_token".
    for (const QString& line : logged)
        if (line.contains(QStringLiteral("invokeMethod<String>(")))
            requests << line.section(QLatin1Char('('), 1).section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(requests, order);
    for (const QString& line : logged)
        EXPECT_LT(line.size(), 2100);
    // Each call gets its own reply.
    for (int i = 0; i < 5; ++i)
        probe->reply(i, i == 1 ? j(R"({"list":["tcp;10.0.0.1;any"]})") : Json{{"n", i}});
    // The replies go out in the order of the calls, so the last call ending means the earlier ones
    // can be checked.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return last->done; }, 5s));
    ASSERT_TRUE(longList->ok()) << longList->errorText();
    EXPECT_EQ(*longList->value, QStringList({"tcp;10.0.0.1;any"}));
    EXPECT_EQ(*between->value, j(R"({"n":2})"));
    EXPECT_EQ(*longData->value, j(R"({"n":3})"));
    EXPECT_EQ(*last->value, j(R"({"n":4})"));
    EXPECT_TRUE(first->ok());
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join('\n').toStdString();
}

TEST_F(LongLines, ALongRequestOfALinkThatEndsIsNotSentOnTheNextOne) {
    auto longList = qvtest::startTask(client.serialiseDestinationFilters(filters(20000)));
    auto behind = call();
    // The loop has not run since the long request was begun, so the link ends while that request
    // and the short one behind it are both unsent.
    probe->end();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return behind->done; }, 5s));
    EXPECT_TRUE(longList->threw<LinkLostError>());
    EXPECT_TRUE(behind->threw<LinkLostError>());
    // The same while a new link has started meanwhile.
    auto again = qvtest::startTask(client.serialiseDestinationFilters(filters(20000)));
    auto fresh = std::make_shared<LinkProbe>();
    ASSERT_TRUE(qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(fresh))).ok());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return again->done; }, 5s));
    EXPECT_TRUE(again->threw<LinkLostError>());
    auto now = call();
    // Running until idle gives a late line of the old link time to appear before the new probe's
    // lines are counted.
    ASSERT_TRUE(qvtest::pumpUntilIdle());
    ASSERT_EQ(fresh->sent.size(), 1) << "only the new link's own request";
    fresh->reply(0, j(R"({"n":1})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return now->done; }, 5s));
    EXPECT_EQ(*now->value, j(R"({"n":1})"));
    // The requests made for the old link never reached it either: the long ones and the short one
    // behind the first were dropped with it.
    EXPECT_TRUE(probe->sent.isEmpty());
    EXPECT_TRUE(unhandled.isEmpty()) << unhandled.join('\n').toStdString();
}
