// Notifications against a private bus that the test starts itself, with a fake notification
// server on a second connection of the same process.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "app/desktop/push_notification.h"
#include "runtime/logger.h"
#include "tests/support/log_capture.h"
#include "tests/support/notification_server.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

using qvtest::FakeNotificationServer;
using qvtest::NotifyCall;

namespace {

// One bus serves the whole suite, while each test gets its own client connection. The sender's bus
// and reply observer are shared state behind PushNotification(): what is set here serves the sends
// of the test, so TearDown has to take it back.
class Notifications : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qvtest::SuiteBus::start(); }
    static void TearDownTestSuite() { qvtest::SuiteBus::stop(); }

    void SetUp() override {
        ASSERT_FALSE(qvtest::SuiteBus::address().isEmpty());
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(qvtest::SuiteBus::address(), "qvtest-client"));
        ASSERT_TRUE(client_->isConnected()) << client_->lastError().message().toStdString();
        PushNotification().setBus(*client_);
        PushNotification().setReplyObserver([this](bool ok) { answers.append(ok); });
        // Started last, so that lines logged while setting up are not captured; one test demands
        // an empty log.
        log = std::make_unique<qvtest::LogCapture>();
    }

    void TearDown() override {
        // The observer refers to this fixture and must go before it does. The sender then gives up
        // the bus, so that it no longer holds the client connection when that is closed.
        PushNotification().setReplyObserver(nullptr);
        PushNotification().setBus(std::nullopt);
        server_.reset();
        client_.reset();
        // Qt keeps connections by name. Without this, the next test's connectToBus would get the
        // old connection back.
        QDBusConnection::disconnectFromBus("qvtest-client");
    }

    void startServer() {
        // On a second call the assignment destroys the earlier link before start asks for the same
        // connection name again. The link only borrows fake, which is declared earlier and so
        // outlives it.
        server_ = std::make_unique<qvtest::NotificationServerLink>();
        ASSERT_TRUE(server_->start(qvtest::SuiteBus::address(), "qvtest-server", &fake));
    }

    // Nothing runs the event loop between starting the task and looking at it. A send that waited
    // for the server would not be done yet.
    bool sendReturnsAtOnce(const QString& text, std::optional<std::int64_t> route = std::nullopt) {
        const auto out = qvtest::startTask(PushNotification().send(text, route));
        return out->done && out->ok();
    }

    FakeNotificationServer fake;
    // One entry per finished delivery, in order: true when the server took it, false when it could
    // not be delivered.
    QList<bool> answers;
    std::unique_ptr<qvtest::LogCapture> log;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<qvtest::NotificationServerLink> server_;
};

TEST_F(Notifications, ArriveWithTitleAppNameAndEscapedBody) {
    startServer();
    EXPECT_TRUE(sendReturnsAtOnce("Status: <b>Connected</b> & more"));
    // The reply comes in through the event loop, so the server's record is looked at only after
    // it.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !answers.isEmpty(); }, 5000ms));
    EXPECT_EQ(answers, QList<bool>{true});
    ASSERT_EQ(fake.calls.size(), 1);
    const NotifyCall& c = fake.calls.first();
    EXPECT_EQ(c.appName, "Quorvane");
    EXPECT_EQ(c.summary, "Quorvane ZEBN");
    EXPECT_EQ(c.body, "Status: &lt;b&gt;Connected&lt;/b&gt; &amp; more");
    // Zero means that no earlier notification is replaced.
    EXPECT_EQ(c.replacesId, 0u);
    EXPECT_EQ(c.icon, "quorvane-zebn");
    EXPECT_TRUE(c.actions.isEmpty());
    EXPECT_EQ(c.hints.value("desktop-entry").toString(), "quorvane-zebn");
    // Leaves the display time to the server.
    EXPECT_EQ(c.timeout, -1);
}

TEST_F(Notifications, NoServerOnTheBusIsSilent) {
    EXPECT_TRUE(sendReturnsAtOnce("Status: Connected"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !answers.isEmpty(); }, 5000ms));
    // A missing server is reported to the observer as false; the sender neither throws nor logs
    // anything.
    EXPECT_EQ(answers, QList<bool>{false});
    EXPECT_TRUE(log->lines.isEmpty()) << log->lines.join('\n').toStdString();

    // and a server that appears later is used
    startServer();
    EXPECT_TRUE(sendReturnsAtOnce("Status: Disconnected"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
    EXPECT_EQ(answers.last(), true);
}

TEST_F(Notifications, ASlowServerNeverHoldsTheEventLoop) {
    startServer();
    // The server takes the calls but keeps back its answers, as a hanging desktop would.
    fake.holdReplies = true;
    EXPECT_TRUE(sendReturnsAtOnce("Status: Connected"));
    EXPECT_TRUE(sendReturnsAtOnce("Status: Disconnected"));
    // Both calls arrive although the first is unanswered: they carry no route, so the second has
    // no id to wait for.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return fake.held.size() == 2; }, 5000ms));

    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(qvtest::pumpUntil([&] { return timerFired; }, 1000ms));
    // The timer ran while both replies were still held, which shows that the loop was not blocked.
    // An answer here would mean the server had not held them.
    EXPECT_TRUE(answers.isEmpty());

    fake.releaseHeld(*server_->connection());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
    EXPECT_EQ(answers, QList<bool>({true, true}));
}

TEST_F(Notifications, ARouteHasOneNotificationReplacedAtEachChangeOfItsStatus) {
    startServer();
    const struct {
        const char* text;
        std::optional<std::int64_t> route;
    } sends[] = {{"Status: Connecting...", 1},     {"Status: Connected", 1},
                 {"Status: Connecting...", 2},     {"Status: Reconnecting...", 1},
                 {"Status: Disconnected", 1},      {"Status: Connected", 2},
                 {"Data used: 80%", std::nullopt}, {"Data used: 90%", std::nullopt}};
    for (const auto& c : sends) {
        const qsizetype before = answers.size();
        EXPECT_TRUE(qvtest::startTask(PushNotification().send(c.text, c.route))->done);
        // Waiting for each answer makes the notification's id known before the next send. The test
        // below covers sends that do not wait.
        ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() > before; }, 5000ms)) << c.text;
    }
    ASSERT_EQ(fake.calls.size(), 8);
    QList<uint> replaced;
    for (const NotifyCall& call : fake.calls)
        replaced << call.replacesId;
    // Sends 0 and 2 are the first of routes 1 and 2, so their ids are the ones later sends must
    // name.
    const uint one = fake.ids[0];
    const uint two = fake.ids[2];
    EXPECT_NE(one, two);
    // Routes 1, 1, 2, 1, 1, 2 give 0, one, 0, one, one, two. The two data messages have no route,
    // so both open a new notification with 0.
    EXPECT_EQ(replaced, (QList<uint>{0, one, 0, one, one, two, 0, 0}));
    // A replaced notification keeps its id. The last two ids are compared with themselves, as
    // their values are not known beforehand; the next line checks that they differ.
    EXPECT_EQ(fake.ids, (QList<uint>{one, one, two, one, one, two, fake.ids[6], fake.ids[7]}));
    EXPECT_NE(fake.ids[6], fake.ids[7]);
    EXPECT_EQ(fake.calls[4].body, "Status: Disconnected");
}

// Before the server has said which id it gave, a second change would open a second notification.
TEST_F(Notifications, ChangesBeforeTheServerAnsweredWaitForItsIdAndOnlyTheLatestIsShown) {
    startServer();
    fake.holdReplies = true;
    for (const char* text :
         {"Status: Connecting...", "Status: Connected", "Status: Disconnecting..."})
        EXPECT_TRUE(sendReturnsAtOnce(text, 5));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return fake.held.size() == 1; }, 5000ms));
    // A full round trip on the client's connection gives a wrongly sent second call the chance to
    // arrive, so that the count of one means something.
    ASSERT_TRUE(qvtest::busRoundTrip(*client_));
    EXPECT_EQ(fake.calls.size(), 1);

    // Switched off before the release, because the answer sets off the waiting send, whose own
    // reply must not be held too.
    fake.holdReplies = false;
    fake.releaseHeld(*server_->connection());
    // Three sends give only two answers: "Connected" was overtaken by "Disconnecting..." while
    // waiting and is dropped.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
    ASSERT_TRUE(qvtest::busRoundTrip(*client_));
    ASSERT_EQ(fake.calls.size(), 2);
    EXPECT_EQ(fake.calls[1].body, "Status: Disconnecting...");
    EXPECT_EQ(fake.calls[1].replacesId, fake.ids[0]);
}

TEST_F(Notifications, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    const struct {
        QStringList capabilities;
        const char* body;
    } servers[] = {{{"body", "body-markup"}, "Status: &lt;b&gt; &amp;"},
                   {{"body", "actions"}, "Status: <b> &"}};
    for (const auto& server : servers) {
        SCOPED_TRACE(server.capabilities.join(',').toStdString());
        // Setting the bus again makes the sender forget the capabilities it asked for. Without
        // that, the second round would use the first server's answer and count no question.
        PushNotification().setBus(*client_);
        fake.calls.clear();
        fake.capabilities = server.capabilities;
        fake.capabilityAsks = 0;
        answers.clear();
        startServer();
        // Both sends share a route, so the second also shows that a replacement is escaped by the
        // same rule.
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(sendReturnsAtOnce("Status: <b> &", 9));
        ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
        ASSERT_EQ(fake.calls.size(), 2);
        EXPECT_EQ(fake.calls[0].body, server.body);
        EXPECT_EQ(fake.calls[1].body, server.body);
        EXPECT_EQ(fake.capabilityAsks, 1); // once per bus
    }
}

TEST(NotificationBody, MarkupIsEscaped) {
    EXPECT_EQ(AppNotification::escapeBody("a<b>&c\"d'"), "a&lt;b&gt;&amp;c\"d'");
    // Text that is already escaped is escaped again, so a body may go through this only once.
    // Where the signs are replaced one after another, & has to come first, or the & of a new &lt;
    // would be changed too.
    EXPECT_EQ(AppNotification::escapeBody("&amp;"), "&amp;amp;");
}

} // namespace
