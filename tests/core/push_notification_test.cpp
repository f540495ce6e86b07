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
        log = std::make_unique<qvtest::LogCapture>();
    }

    void TearDown() override {
        PushNotification().setReplyObserver(nullptr);
        PushNotification().setBus(std::nullopt);
        server_.reset();
        client_.reset();
        QDBusConnection::disconnectFromBus("qvtest-client");
    }

    void startServer() {
        server_ = std::make_unique<qvtest::NotificationServerLink>();
        ASSERT_TRUE(server_->start(qvtest::SuiteBus::address(), "qvtest-server", &fake));
    }

    bool sendReturnsAtOnce(const QString& text) {
        const auto out = qvtest::startTask(PushNotification().send(text));
        return out->done && out->ok();
    }

    FakeNotificationServer fake;
    QList<bool> answers;
    std::unique_ptr<qvtest::LogCapture> log;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<qvtest::NotificationServerLink> server_;
};

TEST_F(Notifications, ArriveWithTitleAppNameAndEscapedBody) {
    startServer();
    EXPECT_TRUE(sendReturnsAtOnce("Status: <b>Connected</b> & more"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !answers.isEmpty(); }, 5000ms));
    EXPECT_EQ(answers, QList<bool>{true});
    ASSERT_EQ(fake.calls.size(), 1);
    const NotifyCall& c = fake.calls.first();
    EXPECT_EQ(c.appName, "Quorvane");
    EXPECT_EQ(c.summary, "Quorvane ZEBN");
    EXPECT_EQ(c.body, "Status: &lt;b&gt;Connected&lt;/b&gt; &amp; more");
    EXPECT_EQ(c.replacesId, 0u);
    EXPECT_TRUE(c.actions.isEmpty());
    EXPECT_EQ(c.hints.value("desktop-entry").toString(), "quorvane-zebn");
    EXPECT_EQ(c.timeout, -1);
}

TEST_F(Notifications, NoServerOnTheBusIsSilent) {
    EXPECT_TRUE(sendReturnsAtOnce("Status: Connected"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return !answers.isEmpty(); }, 5000ms));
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
    fake.holdReplies = true;
    EXPECT_TRUE(sendReturnsAtOnce("Status: Connected"));
    EXPECT_TRUE(sendReturnsAtOnce("Status: Disconnected"));
    ASSERT_TRUE(qvtest::pumpUntil([&] { return fake.held.size() == 2; }, 5000ms));

    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(qvtest::pumpUntil([&] { return timerFired; }, 1000ms));
    EXPECT_TRUE(answers.isEmpty());

    fake.releaseHeld(*server_->connection());
    ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
    EXPECT_EQ(answers, QList<bool>({true, true}));
}

TEST(NotificationBody, MarkupIsEscaped) {
    EXPECT_EQ(AppNotification::escapeBody("a<b>&c\"d'"), "a&lt;b&gt;&amp;c\"d'");
    EXPECT_EQ(AppNotification::escapeBody("&amp;"), "&amp;amp;");
}

} // namespace
