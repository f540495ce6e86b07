#include "app/desktop/push_notification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariantMap>

namespace {
// An answer that takes longer than this is not worth keeping the call open for.
constexpr int REPLY_TIMEOUT_MS = 10000;
} // namespace

void AppNotification::initializeNotifications() {
    initialised_ = true;
}

QCoro::Task<> AppNotification::showNotification(QString text) {
    if (!initialised_)
        initializeNotifications();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(DESKTOP_ENTRY));
    call << QLatin1String(APP_NAME) << uint(0) << QString() << QLatin1String(TITLE)
         << escapeBody(text) << QStringList() << hints << int(-1);

    const QDBusPendingCall pending = bus_.asyncCall(call, REPLY_TIMEOUT_MS);
    const auto report = [](const QDBusPendingCall& done) {
        if (const auto& observe = PushNotification().replyObserver())
            observe(!done.isError());
    };
    // Without a bus the call has failed already: nothing to wait for.
    if (pending.isFinished()) {
        report(pending);
        co_return;
    }
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [report](QDBusPendingCallWatcher* w) {
                         report(*w);
                         w->deleteLater();
                     });
    co_return;
}

QString AppNotification::escapeBody(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QDBusConnection PushNotificationSingleton::bus() const {
    return bus_ ? *bus_ : QDBusConnection::sessionBus();
}

QCoro::Task<> PushNotificationSingleton::send(QString text) {
    try {
        AppNotification notification(bus());
        notification.initializeNotifications();
        co_await notification.showNotification(std::move(text));
    } catch (...) {
        // A notification is a courtesy: its failure changes nothing.
    }
}

PushNotificationSingleton& PushNotification() {
    static PushNotificationSingleton instance;
    return instance;
}
