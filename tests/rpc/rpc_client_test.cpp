/*
 * Drives an RPC client through a fake transport and a shared probe that records the lines sent and
 * injects replies, events and the end of the link. A call is started as a task and its request is
 * on the probe at once, but its outcome is filled in only when the event loop runs, so the tests
 * alternate between injecting something and pumping until the outcome is done. Checks that
 * something did not happen come after one more pump, which gives a late effect the chance to show.
 * Beside calls, the tests cover starting, stopping and replacing the link, decoding of events,
 * masking and shortening of debug lines, and delivery to several subscribers.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "app/rpc_client/rpc_client.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "shared/envelope.h"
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

// Gives each test a client already started on its own probe. The transport is handed over to the
// client, while the probe is shared, so a test can still read what was sent or stopped after the
// client has let go of the transport.
class Client : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the start, so that a failure reported during the start is collected too.
        qv::setUnhandledObserver([this](const QString& where, const QString& text) {
            unhandled << where + ": " + text;
        });
        // A fatal failure here makes googletest skip the test body, so the tests may assume a
        // working link.
        ASSERT_TRUE(
            qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(probe))).ok());
    }
    // Both hooks live outside the fixture and refer to objects of a single test, so they are taken
    // away before the fixture is destroyed.
    void TearDown() override {
        qv::setUnhandledObserver(nullptr);
        logger().setSink(nullptr);
    }
    // Returns without waiting for the reply. The outcome is shared between the running task and
    // the test, which polls its done flag while pumping.
    std::shared_ptr<qvtest::Outcome<Json>> call(RPCProcedureName p, Json data = Json::object()) {
        return qvtest::startTask(rawRequest(client, p, std::move(data)));
    }

    std::shared_ptr<LinkProbe> probe = std::make_shared<LinkProbe>();
    RPCClient client;
    QStringList unhandled;
};

} // namespace

TEST_F(Client, RequestEnvelopeText) {
    auto c = call(RPCProcedureName::get_route, j(R"({"routeId":12})"));
    // No pumping comes before this check: the request must be written during the call itself.
    ASSERT_EQ(probe->sent.size(), 1);
    const QString line = probe->sent[0];
    const QString id = probe->reqId(0);
    // The form of a version 4 UUID in lower case: the third group starts with 4, the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
            .match(id)
            .hasMatch())
        << id.toStdString();
    // Compared as text and not as parsed JSON, so the order of the keys and the absence of spaces
    // are fixed as well.
    EXPECT_EQ(line, R"({"reqId":")" + id +
                        R"(","type":"procedure","procedure":"get_route","data":{"routeId":12}})");
    // Answered only so that the call finishes and no suspended task is left when the test ends.
    probe->reply(0, j("{}"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
}

TEST_F(Client, CallsInFlightAnsweredOutOfOrder) {
    auto a = call(RPCProcedureName::get_route, j(R"({"routeId":1})"));
    auto b = call(RPCProcedureName::get_route, j(R"({"routeId":2})"));
    auto c = call(RPCProcedureName::get_route, j(R"({"routeId":3})"));
    ASSERT_EQ(probe->sent.size(), 3);
    EXPECT_NE(probe->reqId(0), probe->reqId(1));
    // An event carrying a pending identifier completes nothing.
    probe->deliver(Json{{"reqId", probe->reqId(0).toStdString()}, {"type", "event"}, {"data", {}}});
    // The third request is answered first and the second is left out, so replies must be matched
    // by identifier and not by order of arrival.
    probe->reply(2, j(R"({"n":3})"));
    probe->reply(0, j(R"({"n":1})"));
    // The reply is not handed over inside the line dispatch.
    EXPECT_FALSE(c->done);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return a->done && c->done; }, 1s));
    EXPECT_FALSE(b->done);
    probe->reply(1, j(R"({"n":2})"));
    QStringList errors;
    // Installed only now, so the errors collected can come only from the duplicate reply below.
    // The sink receives lines of other levels too, hence the test on the prefix.
    logger().setSink([&](const QString& l) {
        if (l.startsWith("[E]"))
            errors << l;
    });
    probe->reply(1, j(R"({"n":99})")); // a duplicate: dropped, the first stands
    ASSERT_TRUE(qvtest::pumpUntil([&] { return b->done; }, 1s));
    // Each call holds the number of its own request. For the second that is 2 and not 99, although
    // both replies came before its task had resumed: the first reply already used up the pending
    // entry.
    EXPECT_EQ(a->value->at("n"), 1);
    EXPECT_EQ(b->value->at("n"), 2);
    EXPECT_EQ(c->value->at("n"), 3);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(
        errors[0].contains("Cannot find completer for reqId " + probe->reqId(1) + ", ignoring"));
}

namespace {
// One reply and the outcome it must lead to. A missing key and a JSON null are different cases:
// for data they are "-" and "null", for errorClass nullptr and "null".
struct ReplyRow {
    const char* name;
    const char* data;       // the reply's "data", or "-" for none
    const char* errorClass; // nullptr for none
    const char* expect;     // "ok", "type", "api", "sdk", "service"
    const char* text;       // the error's text form, when it is one of ours
};
} // namespace

// Sends one call per row, answers it with the envelope built from that row and checks the kind of
// result. With no error class, or a null one, the data is returned, but null or absent data is a
// type error. With a class, the data is read as that error's fields: {"code":1040} under "sdk" has
// no message, so the code's name appears in both places of the text. A class that is not known is
// handled like "generic".
TEST_F(Client, ReplyToOutcome) {
    const ReplyRow rows[] = {
        {"void_reply", "{}", nullptr, "ok", ""},
        {"null_data", "null", nullptr, "type", ""},
        {"absent_data", "-", nullptr, "type", ""},
        {"errorclass_null", R"({"x":1})", "null", "ok", ""},
        {"sdk", R"({"code":1040})", "sdk", "sdk",
         "{code: connectivity_error, message: connectivity_error}"},
        {"sdk_data_list", "[]", "sdk", "type", ""},
        {"sdk_code_text", R"({"code":"1040"})", "sdk", "type", ""},
        {"platform_empty", "{}", "platform", "api",
         "{platform_code: ERR_UNKNOWN, message: ERR_UNKNOWN}"},
        {"platform", R"({"platform_code":"ERR_MFA_INVALID","message":"bad code"})", "platform",
         "api", "{platform_code: ERR_MFA_INVALID, message: bad code}"},
        {"generic_error_only", R"({"error":"boom"})", "generic", "service",
         "{error: boom, stack: Unknown stack trace}"},
        {"generic_null_data", "null", "generic", "type", ""},
        {"unknown_class", R"({"error":"odd"})", "other", "service",
         "{error: odd, stack: Unknown stack trace}"},
    };
    for (const auto& row : rows) {
        auto c = call(RPCProcedureName::clear_inactive_routes);
        // Each row adds one request, so the newest one belongs to this row: index 0 for the first
        // row, 1 for the second.
        const int i = static_cast<int>(probe->sent.size()) - 1;
        Json e{{"reqId", probe->reqId(i).toStdString()}, {"type", "procedure"}};
        // For "-" the key is left out altogether, which differs from sending it as null.
        if (std::string(row.data) != "-")
            e["data"] = j(row.data);
        if (row.errorClass)
            e["errorClass"] = std::string(row.errorClass) == "null" ? Json() : Json(row.errorClass);
        probe->deliver(e);
        ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s)) << row.name;
        const std::string expect = row.expect;
        if (expect == "ok") {
            EXPECT_TRUE(c->ok()) << row.name << ": " << c->errorText();
        } else if (expect == "type") {
            EXPECT_TRUE(c->threw<JsonTypeError>()) << row.name << ": " << c->errorText();
        } else if (expect == "api") {
            EXPECT_TRUE(c->threw<QuorvaneAPIException>()) << row.name;
            EXPECT_EQ(c->errorText(), row.text) << row.name;
        } else if (expect == "sdk") {
            EXPECT_TRUE(c->threw<QuorvaneSDKException>()) << row.name;
            EXPECT_EQ(c->errorText(), row.text) << row.name;
        } else {
            // Takes every expectation not named above, so a misspelt word in the table would be
            // checked as "service".
            EXPECT_TRUE(c->threw<QuorvaneServiceError>()) << row.name;
            EXPECT_EQ(c->errorText(), row.text) << row.name;
        }
    }
}

// A line that cannot be read must be counted as one delivery error and must not complete a call
// that has nothing to do with it.
TEST_F(Client, UndecodableLinesAreReportedAndTouchNothingElse) {
    // Stays pending through the whole test as the witness that bad lines leave other calls alone.
    // It is request 0 on the probe.
    auto waiting = call(RPCProcedureName::get_token);
    // Each line fails for its own reason: no JSON, not an object, no identifier, an identifier
    // that is a number, a type in the wrong case, and no text at all. The identifier "x" belongs
    // to no pending call, so that line has no call to end.
    const char* lines[] = {"not json",
                           "[]",
                           R"({"type":"procedure"})",
                           R"({"reqId":5,"type":"procedure"})",
                           R"({"reqId":"x","type":"Procedure"})",
                           ""};
    int errors = 0;
    for (const char* line : lines) {
        probe->deliver(QString::fromLatin1(line));
        // The line is read once, and fails once (the dispatch reports it).
        errors += 1;
        // The count runs on over the lines, so both a missed error and one reported twice show at
        // the line that caused them.
        EXPECT_EQ(probe->deliveryErrors, errors) << line;
        qvtest::pumpEvents();
        EXPECT_FALSE(waiting->done) << line;
    }
    // The reading error of a broken line does not quote it: it may hold a password.
    try {
        // The object breaks off after a comma, behind the password, so the parser has already
        // passed the secret when it fails.
        RPCResponseWrapper::deserialize(R"({"reqId":"1","data":{"password":"pw-secret"},)");
        ADD_FAILURE() << "a broken line was read";
    } catch (const JsonFormatError& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains("secret")) << e.what();
    }
    // A number out of range is a format error too, not a library error escaping.
    EXPECT_THROW(
        RPCResponseWrapper::deserialize(R"({"reqId":"1","type":"procedure","data":[7e400]})"),
        JsonFormatError);
    // A reply that names a pending call but cannot be read ends that call.
    auto named = call(RPCProcedureName::get_token);
    // Request 1 is the call just made. The identifier can be read but "Procedure" with a capital
    // is no known type, so the failure can be passed to that caller instead of leaving it to wait.
    probe->deliver(Json{{"reqId", probe->reqId(1).toStdString()}, {"type", "Procedure"}});
    ASSERT_TRUE(qvtest::pumpUntil([&] { return named->done; }, 1s));
    EXPECT_TRUE(named->threw<NoElementError>()) << named->errorText();
    EXPECT_FALSE(waiting->done);
    // Left waiting, its frame would outlive the test (its resumption is queued, and no loop
    // runs after the fixture); the end of the link ends it.
    probe->end();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return waiting->done; }, 1s));
    EXPECT_TRUE(waiting->threw<LinkLostError>());
}

// The end of the link must fail every waiting call, while the handler runs once for the link and
// not once per call.
TEST_F(Client, PendingCallsFailWithLinkLostWhenTheLinkEnds) {
    auto a = call(RPCProcedureName::get_token);
    auto b = call(RPCProcedureName::get_token);
    auto c = call(RPCProcedureName::get_token);
    int lost = 0;
    client.setLinkLostHandler([&] { ++lost; });
    probe->end();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return a->done && b->done && c->done; }, 1s));
    for (auto* o : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(o->threw<LinkLostError>());
    // A call with no link fails at once.
    auto late = call(RPCProcedureName::get_token);
    // Checked without pumping: with the link gone the call must fail before it first suspends.
    EXPECT_TRUE(late->done && late->threw<LinkLostError>());
    qvtest::pumpEvents();
    // Still 1 after three pending calls and one late call have failed.
    EXPECT_EQ(lost, 1);
    // And a client never started has nothing to send on.
    RPCClient fresh;
    EXPECT_TRUE(
        qvtest::runTask(rawRequest(fresh, RPCProcedureName::get_token, {})).threw<LinkLostError>());
}

// Mixes good and bad payloads in one stream: a bad one must be reported to the observer and must
// not keep later events from being raised.
TEST_F(Client, EventsDecodedAndRaised) {
    std::vector<UserRouteEventArgs> routes;
    std::vector<TokenManagerEventArgs> tokens;
    std::vector<DataConsumptionEventArgs> usage;
    client.userRouteEvent.subscribe([&](const UserRouteEventArgs& e) { routes.push_back(e); });
    client.tokenManagerEvent.subscribe(
        [&](const TokenManagerEventArgs& e) { tokens.push_back(e); });
    client.dataConsumptionEvent.subscribe(
        [&](const DataConsumptionEventArgs& e) { usage.push_back(e); });

    probe->event(j(R"({"type":"UserRouteStatus","routeId":7,"status":"ROUTE_ACTIVE"})"));
    probe->event(j(R"({"type":"UserRouteStatus","routeId":7,"status":"route_active"})"));
    probe->event(j(R"({"type":"UserTokenStatus"})"));
    probe->event(j(R"({"type":"UserTokenStatus","isTokenValid":false})"));
    probe->event(j(R"({"type":"UserDataConsumptionStatus","threshold":"severely_exceeded",
        "monthlyPercentUsed":101,"dailyPercentUsed":12.5,"message":"m","isDaily":true})"));
    // A threshold that is not a string falls back to normal and the event is still raised, unlike
    // a bad route status, which drops the event.
    probe->event(j(R"({"type":"UserDataConsumptionStatus","threshold":3,
        "monthlyPercentUsed":1,"dailyPercentUsed":2,"message":"m","isDaily":false})"));
    // An event type that is not known is passed over in silence: it raises nothing and is not
    // among the four reports counted at the end.
    probe->event(j(R"({"type":"Other"})"));
    probe->event(j("[1]"));
    probe->deliver(j(R"({"reqId":"e","type":"event"})")); // no data: the payload is null
    // Waits for at least four reports, so a surplus does not turn into a timeout; after the extra
    // pump the exact count below shows it.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return usage.size() == 2 && unhandled.size() >= 4; }, 1s));
    qvtest::pumpEvents();

    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].routeId, 7);
    EXPECT_EQ(routes[0].status, UserRouteStatus::ROUTE_ACTIVE);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_FALSE(tokens[0].isTokenValid);
    // The text read is "severely_exceeded", while the enumerator and the text written back are
    // spelt "severly_exceeded".
    EXPECT_EQ(usage[0].threshold, ConsumptionThreshold::severly_exceeded);
    EXPECT_EQ(usage[0].monthlyPercentUsed, 101.0);
    EXPECT_EQ(usage[0].dailyPercentUsed, 12.5);
    EXPECT_TRUE(usage[0].isDaily);
    EXPECT_EQ(usage[1].threshold, ConsumptionThreshold::normal);
    // Pins the order of the keys and the number format: 101 arrived as an integer and is written
    // as 101.0 because the field is a floating-point number.
    EXPECT_EQ(
        json::dump(usage[0].toJson()),
        R"({"type":"UserDataConsumptionStatus","threshold":"severly_exceeded",)"
        R"("monthlyPercentUsed":101.0,"dailyPercentUsed":12.5,"message":"m","isDaily":true})");
    // The bad route status, the token event without its flag, the list and the null payload.
    EXPECT_EQ(unhandled.size(), 4) << unhandled.join("\n").toStdString();
}

// Letter case is ignored, and a missing, empty or unknown text means normal. The spelling that
// toJson writes, "severly_exceeded", counts as unknown here, so a written event does not read back
// to the same threshold.
TEST(ConsumptionThreshold, FromString) {
    const std::pair<std::optional<QString>, ConsumptionThreshold> rows[] = {
        {std::nullopt, ConsumptionThreshold::normal},
        {"Warning", ConsumptionThreshold::warning},
        {"CRITICAL", ConsumptionThreshold::critical},
        {"exceeded", ConsumptionThreshold::exceeded},
        {"SEVERELY_EXCEEDED", ConsumptionThreshold::severly_exceeded},
        {"severly_exceeded", ConsumptionThreshold::normal},
        {"", ConsumptionThreshold::normal},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(thresholdFromString(text), expected) << text.value_or("(none)").toStdString();
}

TEST_F(Client, UnrequestedEndRunsTheCrashHandlingOnceThenResets) {
    int lost = 0;
    client.setLinkLostHandler([&] { ++lost; });
    int seen = 0;
    client.userRouteEvent.subscribe([&](const UserRouteEventArgs&) { ++seen; });
    probe->end();
    // Waits for the first run of the handler, then pumps again so that a second run would be
    // counted before the check for exactly one.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return lost > 0; }, 1s));
    qvtest::pumpEvents();
    EXPECT_EQ(lost, 1);
    // The reset after a lost link also drops the subscriptions, so whoever wants events from a
    // later link must subscribe again.
    EXPECT_EQ(client.userRouteEvent.subscriberCount(), 0u);
    EXPECT_TRUE(probe->stopped);
}

// The lost-link handler is for an end nobody asked for. Three other ways to be without a link are
// tried with the handler set, and its count must stay 0 through all of them.
TEST_F(Client, StopResetAndFailedStartNeverRunIt) {
    int lost = 0;
    client.setLinkLostHandler([&] { ++lost; });
    EXPECT_TRUE(qvtest::runTask(client.stop()).ok());
    qvtest::pumpEvents();
    EXPECT_EQ(probe->disconnects, 1);

    // The first transport was given away to the client, so a new start needs a new transport, and
    // a new probe keeps its disconnect count apart.
    auto second = std::make_shared<LinkProbe>();
    ASSERT_TRUE(
        qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(second))).ok());
    // Unlike stop, reset is not awaited; its disconnect is looked for after pumping.
    client.reset();
    qvtest::pumpEvents();
    EXPECT_EQ(second->disconnects, 1);

    auto failing = std::make_shared<LinkProbe>();
    failing->failStart = true;
    EXPECT_TRUE(qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(failing)))
                    .threw<RPCTransportConnectError>());
    qvtest::pumpEvents();
    EXPECT_EQ(lost, 0);
}

// Replacing the link is deliberate, so the handler stays quiet, but a call made on the old link
// can no longer be answered and must fail as lost.
TEST_F(Client, StartOnAStartedClientLetsGoOfTheOldLink) {
    int lost = 0;
    client.setLinkLostHandler([&] { ++lost; });
    auto old = call(RPCProcedureName::get_token);
    auto second = std::make_shared<LinkProbe>();
    ASSERT_TRUE(
        qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(second))).ok());
    // Already true when the second start returns, with no further pumping.
    EXPECT_TRUE(probe->stopped);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return old->done; }, 1s));
    EXPECT_TRUE(old->threw<LinkLostError>());
    qvtest::pumpEvents();
    EXPECT_EQ(lost, 0);
    // The new link works.
    auto c = call(RPCProcedureName::get_token);
    // Each probe counts its own requests, so the first one on the new link has index 0.
    second->reply(0, j(R"({"token":null})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
    EXPECT_TRUE(c->ok());
}

// The first start's link is up, but it has not resumed yet when a second start takes over: it
// must fail as a lost link and leave the new link alone.
TEST(ClientStart, AStartOvertakenBeforeItResumesFailsQuietly) {
    // A client of its own, since the fixture would have completed a start before the test began.
    RPCClient client;
    int lost = 0;
    client.setLinkLostHandler([&] { ++lost; });
    auto first = std::make_shared<LinkProbe>();
    // Holds the first start suspended until finishStart is called.
    first->deferStart = true;
    auto firstStart =
        qvtest::startTask(client.start(std::make_unique<qvtest::FakeTransport>(first)));
    qvtest::pumpEvents();
    ASSERT_FALSE(firstStart->done);
    // Must not be followed by pumping before the second start: the first start would then resume
    // and succeed, and this would be an ordinary restart.
    first->finishStart();

    auto second = std::make_shared<LinkProbe>();
    const auto secondStart =
        qvtest::runTask(client.start(std::make_unique<qvtest::FakeTransport>(second)));
    ASSERT_TRUE(secondStart.ok()) << secondStart.errorText();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return firstStart->done; }, 1s));
    EXPECT_TRUE(firstStart->threw<LinkLostError>()) << firstStart->errorText();
    qvtest::pumpEvents();
    // Being overtaken counts as a replaced link, not a lost one.
    EXPECT_EQ(lost, 0);

    auto c = qvtest::startTask(rawRequest(client, RPCProcedureName::get_token, Json::object()));
    ASSERT_EQ(second->sent.size(), 1);
    second->reply(0, j(R"({"token":null})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
    EXPECT_TRUE(c->ok()) << c->errorText();
    // The new link's end is a lost service again.
    second->end();
    ASSERT_TRUE(qvtest::pumpUntil([&] { return lost > 0; }, 1s));
    // The handler was set before the first start, so it has carried over to the link of the
    // second.
    EXPECT_EQ(lost, 1);
}

// Masking must reach secrets at any depth, in requests, replies and events, yet touch only the
// text that is logged, not what is sent or returned.
TEST_F(Client, SecretsAreMaskedInDebugLinesOnly) {
    QStringList lines;
    logger().setSink([&](const QString& l) { lines << l; });
    auto c =
        call(RPCProcedureName::do_platform_user_login, j(R"({"email":"a@b.c","password":"pw-secret",
                        "rawData":{"nested":[{"token":"tok-secret"}],"hashedPassword":"h-secret"}})"));
    ASSERT_EQ(probe->sent.size(), 1);
    // The line on the wire keeps the real values, including the token nested in a list.
    EXPECT_TRUE(probe->sent[0].contains("pw-secret"));
    EXPECT_TRUE(probe->sent[0].contains("tok-secret"));
    probe->reply(0, j(R"({"value":"v-secret","mfaId":"m-secret","sessionID":"s-secret"})"));
    probe->event(j(R"({"type":"UserTokenStatus","isTokenValid":true,"token":"e-secret"})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
    qvtest::pumpEvents();
    logger().setSink(nullptr);
    EXPECT_EQ(c->value->at("value"), "v-secret"); // what is returned is not altered
    const QString all = lines.join("\n");
    EXPECT_TRUE(all.contains(
        R"(✨ [RPCClient] invokeMethod<String>(do_platform_user_login, { "json_data": {"email":"a@b.c","password":"********")"))
        << all.toStdString();
    EXPECT_TRUE(
        all.contains("✨ [RPCClient] do_platform_user_login ==> {\"data\":{\"value\":\"********\""));
    EXPECT_TRUE(all.contains("Received real-time event: "));
    // Every secret value in this test ends in "-secret" and no key contains that word, so one
    // search covers them all.
    EXPECT_FALSE(all.contains("secret")) << all.toStdString();
}

// The debug line is masked first, then cut to at most 2,000 UTF-16 units, then given the full
// length of the line. The test puts a two-unit character right on the cut to see that it is left
// out whole.
TEST_F(Client, LongRequestsAndRepliesAreCutInTheDebugLineAfterMasking) {
    QStringList lines;
    logger().setSink([&](const QString& l) { lines << l; });
    // A secret long enough to cross the cut if it were not masked first, and a character of two
    // UTF-16 units right across the cut.
    const QString prefix = QStringLiteral(R"(✨ [RPCClient] invokeMethod<String>()"
                                          R"(do_platform_user_login, { "json_data": )"
                                          R"({"password":"********","note":")");
    // The prefix is the logged text up to the note, with the password already masked. Filling it
    // up to 1,999 units makes the first half of the emoji unit 2,000 and the second half unit
    // 2,001.
    const int fill = 1999 - int(prefix.size());
    const std::string secret(3000, 's');
    // The password is put before the note, so cutting first would keep part of it. Its 3,000
    // letters alone are longer than the limit.
    const std::string request = R"({"password":")" + secret + R"(","note":")" +
                                std::string(fill, 'n') + "\U0001F600" + std::string(500, 'n') +
                                R"("})";
    auto c = call(RPCProcedureName::do_platform_user_login, j(request.c_str()));
    ASSERT_EQ(probe->sent.size(), 1);
    const std::string log(5000, 'l');
    const Json replyData = j((R"({"content":")" + log + R"("})").c_str());
    // The line the reply comes in, as the transport delivers it.
    const qsizetype replyLength = toQ(json::dump(Json{{"reqId", probe->reqId(0).toStdString()},
                                                      {"type", "procedure"},
                                                      {"data", replyData}}))
                                      .size();
    probe->reply(0, replyData);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
    logger().setSink(nullptr);
    EXPECT_EQ(c->value->at("content"), log) << "what is returned is not cut";

    // Finds the first line holding the given start and drops whatever the logger wrote before it.
    // If there is none, the empty result fails the check of the ending below.
    const auto lineWith = [&](const char* start) {
        for (const QString& l : lines)
            if (l.contains(QString::fromUtf8(start)))
                return l.mid(l.indexOf(QString::fromUtf8(start)));
        return QString();
    };
    const QString sent = lineWith("✨ [RPCClient] invokeMethod<String>(do_platform_user_login");
    const QString got = lineWith("✨ [RPCClient] do_platform_user_login ==> ");
    // Each ends with the length of the line sent or received.
    const struct {
        const char* what;
        QString line;
        // The masked text as it would be without the cut; the shortened line must be a beginning
        // of it.
        QString whole;
        // Counts the real line, not the masked one, so for the request it includes the 3,000
        // letters of the password.
        qsizetype length;
    } cases[] = {
        {"request", sent,
         prefix + QString(fill, 'n') + QString::fromUtf8("\U0001F600") + QString(500, 'n') +
             QStringLiteral(R"("} }))"),
         probe->sent[0].size()},
        {"reply", got,
         QStringLiteral(R"(✨ [RPCClient] do_platform_user_login ==> {"data":{"content":")") +
             QString(5000, 'l') + QStringLiteral(R"("}})"),
         replyLength},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QString tail = QStringLiteral(" … (%1 characters)").arg(k.length);
        ASSERT_TRUE(k.line.endsWith(tail)) << k.line.right(40).toStdString();
        const QString head = k.line.chopped(tail.size());
        EXPECT_LE(head.size(), 2000);
        // The request stops at 1,999, as unit 2,000 would be half of the emoji; the reply is made
        // of single-unit characters and may use all 2,000.
        EXPECT_GE(head.size(), 1999);
        EXPECT_TRUE(k.whole.startsWith(head)) << "the first 2,000 characters, none split";
        EXPECT_FALSE(head.back().isHighSurrogate());
        // Three letters are searched for because the key "password" itself contains two in a row.
        EXPECT_FALSE(k.line.contains(QStringLiteral("sss")));
    }
}

TEST(MulticastEvent, ThrowingSubscriberDoesNotStopTheOthers) {
    qv::MulticastEvent<int> event;
    std::vector<int> got;
    QStringList reports;
    qv::setUnhandledObserver([&](const QString&, const QString& t) { reports << t; });
    event.subscribe([&](int v) { got.push_back(v); });
    // Placed between two working subscribers, so the value 10 from the third proves that delivery
    // goes on after the exception.
    const auto bad = event.subscribe([](int) { throw std::runtime_error("subscriber failed"); });
    qv::MulticastEvent<int>::Id third = 0;
    third = event.subscribe([&](int v) { got.push_back(v * 10); });
    event.broadcast(1);
    event.unsubscribe(bad);
    event.broadcast(2);
    qv::setUnhandledObserver(nullptr);
    // Broadcasting is direct, so no pumping is needed. The first broadcast gives 1 and 10 and one
    // report; the second, with the throwing subscriber removed, gives 2 and 20 and no report.
    EXPECT_EQ(got, (std::vector<int>{1, 10, 2, 20}));
    EXPECT_EQ(reports, QStringList({"subscriber failed"}));
    event.unsubscribe(third);
    // One subscriber is still registered here, so the count of 0 is the work of clear.
    event.clear();
    EXPECT_EQ(event.subscriberCount(), 0u);
}

namespace {
// The shape a typed call relies on: the request type names its procedure and turns itself into the
// data, and the response type is built from the reply's data by a static fromJson.
struct RouteIdRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_route;
    int routeId;
    Json toJson() const { return Json{{"routeId", routeId}}; }
};
struct RouteIdResponse {
    int routeId;
    static RouteIdResponse fromJson(const Json& data) {
        return {static_cast<int>(json::reqInt(data, "routeId"))};
    }
};
} // namespace

// The reply carries the route identifier as the text "4" where an integer is required. It must not
// be converted; the type error raised while the response is built has to reach the caller through
// the task.
TEST_F(Client, TypedCall) {
    auto c = qvtest::startTask(client.call<RouteIdResponse>(RouteIdRequest{4}));
    EXPECT_EQ(probe->sentEnvelope(0)["data"], j(R"({"routeId":4})"));
    probe->reply(0, j(R"({"routeId":"4"})"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return c->done; }, 1s));
    EXPECT_TRUE(c->threw<JsonTypeError>());
}
