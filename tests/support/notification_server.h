#pragma once
// A fake desktop notification server for tests, on its own connection to a private bus, and the
// set-up both the notification and the end-to-end tests share.

#include <chrono>
#include <memory>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace qvtest {

class PrivateBus;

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

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;
    // As a server does: a notification it shows keeps its id when it is replaced.
    QList<uint> ids;
    QStringList capabilities{"body", "body-markup"};
    int capabilityAsks = 0;
    bool holdReplies = false;
    QList<QDBusMessage> held;

    void releaseHeld(QDBusConnection bus);

public slots:
    uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expire_timeout);
    QStringList GetCapabilities() {
        ++capabilityAsks;
        return capabilities;
    }

private:
    uint lastId_ = 0;
    QList<uint> heldIds_;
};

// One private bus per test suite: start() in SetUpTestSuite, stop() in TearDownTestSuite.
class SuiteBus {
public:
    static void start();
    static void stop();
    // Empty when the bus could not be started.
    static QString address();

private:
    static PrivateBus* bus_;
};

// The fake server's connection under a name of its own; undone when it ends.
class NotificationServerLink {
public:
    NotificationServerLink() = default;
    ~NotificationServerLink();
    NotificationServerLink(const NotificationServerLink&) = delete;
    NotificationServerLink& operator=(const NotificationServerLink&) = delete;

    // Connects, exports the server and takes the notification service name.
    bool start(const QString& address, const QString& connectionName,
               FakeNotificationServer* server);
    QDBusConnection* connection() const { return connection_.get(); }

private:
    QString name_;
    std::unique_ptr<QDBusConnection> connection_;
};

// Asks the notification server something over client and waits for the answer. The bus keeps the
// order of one connection's messages, so every notification client sent before has arrived.
bool busRoundTrip(const QDBusConnection& client,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

} // namespace qvtest
