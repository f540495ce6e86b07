/*
 * Plays the desktop's notification service on a bus and records each call for tests to read.
 * NotificationServerLink connects the fake and takes the service name; Notify then picks an id and
 * returns it or parks the reply until releaseHeld. SuiteBus owns the bus a suite shares.
 */
#include "tests/support/notification_server.h"

#include <gtest/gtest.h>

#include <QDBusPendingCall>

#include "tests/support/private_bus.h"
#include "tests/support/run_task.h"

namespace qvtest {

void FakeNotificationServer::releaseHeld(QDBusConnection bus) {
    // held and heldIds_ run in step: entry i of one is answered with entry i of the other.
    for (qsizetype i = 0; i < held.size(); ++i)
        bus.send(held[i].createReply(QVariant::fromValue(heldIds_[i])));
    held.clear();
    heldIds_.clear();
}

uint FakeNotificationServer::Notify(const QString& app_name, uint replaces_id,
                                    const QString& app_icon, const QString& summary,
                                    const QString& body, const QStringList& actions,
                                    const QVariantMap& hints, int expire_timeout) {
    calls.append({app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    // With ids 1 and 2 given out, replacing 2 returns 2 again, while replacing an unknown 9 gives
    // the next new id, 3.
    const uint id = replaces_id != 0 && ids.contains(replaces_id) ? replaces_id : ++lastId_;
    ids.append(id);
    if (holdReplies) {
        // Qt now ignores the returned id, so the caller waits until releaseHeld replies.
        setDelayedReply(true);
        held.append(message());
        heldIds_.append(id);
    }
    return id;
}

PrivateBus* SuiteBus::bus_ = nullptr;

void SuiteBus::start() {
    bus_ = new PrivateBus();
    ASSERT_TRUE(bus_->start()) << bus_->error().toStdString();
}

void SuiteBus::stop() {
    delete bus_;
    bus_ = nullptr;
}

QString SuiteBus::address() {
    return bus_ ? bus_->address() : QString();
}

NotificationServerLink::~NotificationServerLink() {
    if (!connection_)
        return;
    // The name is released while the connection still works. The handle goes before the disconnect
    // because Qt keeps a connection open while handles to it remain.
    connection_->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection_.reset();
    QDBusConnection::disconnectFromBus(name_);
}

bool NotificationServerLink::start(const QString& address, const QString& connectionName,
                                   FakeNotificationServer* server) {
    name_ = connectionName;
    connection_ =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, connectionName));
    // Exporting comes before taking the name, so a client that sees the name finds the object
    // there.
    return connection_->isConnected() &&
           connection_->registerObject(QStringLiteral("/org/freedesktop/Notifications"), server,
                                       QDBusConnection::ExportAllSlots) &&
           connection_->registerService(QStringLiteral("org.freedesktop.Notifications"));
}

bool busRoundTrip(const QDBusConnection& client, std::chrono::milliseconds limit) {
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    const QDBusPendingCall answer = client.asyncCall(ask);
    // Pumping instead of blocking lets a fake on this same thread answer.
    return pumpUntil([&] { return answer.isFinished(); }, limit) && !answer.isError();
}

} // namespace qvtest
