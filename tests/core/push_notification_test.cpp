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

#include "runtime/core/push_notification.h"
#include "runtime/logger.h"
#include "tests/support/run_task.h"
#include "tests/support/private_bus.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;

namespace {

struct NotifyCall {
    QString appName;
    uint replacesId;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
};

} // namespace

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;
    bool holdReplies = false;
    QList<QDBusMessage> held;

    void releaseHeld(QDBusConnection bus) {
        for (const QDBusMessage& m : held)
            bus.send(m.createReply(QVariant::fromValue(uint(7))));
        held.clear();
    }

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout) {
        calls.append(
            {app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
        if (holdReplies) {
            setDelayedReply(true);
            held.append(message());
        }
        return uint(calls.size());
    }
    QStringList GetCapabilities() { return {"body", "body-markup"}; }
};

namespace {

class Notifications : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bus_ = new qvtest::PrivateBus();
        ASSERT_TRUE(bus_->start()) << bus_->error().toStdString();
        address_ = bus_->address();
    }

    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
    }

    void SetUp() override {
        ASSERT_FALSE(address_.isEmpty());
        client_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, "qvtest-client"));
        ASSERT_TRUE(client_->isConnected()) << client_->lastError().message().toStdString();
        PushNotification().setBus(*client_);
        PushNotification().setReplyObserver([this](bool ok) { answers.append(ok); });
        logger().setSink([this](const QString& line) { logLines.append(line); });
    }

    void TearDown() override {
        logger().setSink(nullptr);
        PushNotification().setReplyObserver(nullptr);
        PushNotification().setBus(std::nullopt);
        if (server_) {
            server_->unregisterService("org.freedesktop.Notifications");
            server_.reset();
            QDBusConnection::disconnectFromBus("qvtest-server");
        }
        client_.reset();
        QDBusConnection::disconnectFromBus("qvtest-client");
    }

    void startServer() {
        server_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address_, "qvtest-server"));
        ASSERT_TRUE(server_->isConnected());
        ASSERT_TRUE(server_->registerObject("/org/freedesktop/Notifications", &fake,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(server_->registerService("org.freedesktop.Notifications"));
    }

    bool sendReturnsAtOnce(const QString& text) {
        const auto out = qvtest::startTask(PushNotification().send(text));
        return out->done && out->ok();
    }

    FakeNotificationServer fake;
    QList<bool> answers;
    QStringList logLines;
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<QDBusConnection> server_;

    static inline qvtest::PrivateBus* bus_ = nullptr;
    static inline QString address_;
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
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join('\n').toStdString();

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

    fake.releaseHeld(*server_);
    ASSERT_TRUE(qvtest::pumpUntil([&] { return answers.size() == 2; }, 5000ms));
    EXPECT_EQ(answers, QList<bool>({true, true}));
}

TEST(NotificationBody, MarkupIsEscaped) {
    EXPECT_EQ(AppNotification::escapeBody("a<b>&c\"d'"), "a&lt;b&gt;&amp;c\"d'");
    EXPECT_EQ(AppNotification::escapeBody("&amp;"), "&amp;amp;");
}

} // namespace

#include "push_notification_test.moc"
