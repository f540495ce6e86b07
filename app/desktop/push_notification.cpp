/*
 * Sends desktop notifications over D-Bus without holding up the caller. A text without a route
 * goes out in a task of its own, while texts for a route pass through a per-route slot emptied by
 * one sending loop, so that each can replace the notification before it. Both ways lead to show(),
 * which learns whether the server reads markup and then makes the Notify call. The generation
 * number ties cached answers and notification ids to the bus they came from.
 */
#include "app/desktop/push_notification.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <qcoro/qcorodbuspendingcall.h>

#include "runtime/async.h"

namespace {
// An answer that takes longer than this is not worth keeping the call open for.
constexpr int REPLY_TIMEOUT_MS = 10000;

QDBusMessage notificationsCall(const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"),
                                          QLatin1String(method));
}

// A notification is a courtesy: its failure changes nothing and is not logged.
QCoro::Task<> quietly(QCoro::Task<> task) {
    // The await has to be inside the try block: a coroutine's exception surfaces where it is
    // awaited, not where it is created.
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

void AppNotification::initializeNotifications() {
    initialised_ = true;
}

QCoro::Task<std::optional<uint>> AppNotification::showNotification(QString text, uint replacesId,
                                                                   bool markup) {
    if (!initialised_)
        initializeNotifications();
    QDBusMessage call = notificationsCall("Notify");
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(DESKTOP_ENTRY));
    // Notify takes its arguments by position and type: application name, id to replace, icon,
    // summary, body, actions, hints and expiry. An expiry of -1 leaves the duration to the server.
    call << QLatin1String(APP_NAME) << replacesId << QLatin1String(ICON) << QLatin1String(TITLE)
         << (markup ? escapeBody(text) : text) << QStringList() << hints << int(-1);

    const QDBusPendingCall pending = bus_.asyncCall(call, REPLY_TIMEOUT_MS);
    const QDBusMessage reply = co_await pending;
    // A refusal or a timeout arrives as an error message, not as an exception, so the type has to
    // be checked before the arguments are read.
    const bool accepted = reply.type() == QDBusMessage::ReplyMessage;
    if (const auto& observe = PushNotification().replyObserver())
        observe(accepted);
    if (!accepted || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return reply.arguments().constFirst().toUInt();
}

QString AppNotification::escapeBody(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands of inserted entities are not escaped again: "a<b
    // & c" becomes "a&lt;b &amp; c".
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

void PushNotificationSingleton::setBus(std::optional<QDBusConnection> bus) {
    bus_ = std::move(bus);
    // Coroutines still waiting for the old bus compare their saved number with this one and drop
    // what they learnt. Markup support and notification ids belong to one server, hence the two
    // resets below.
    ++generation_;
    markup_.reset();
    routes_.clear();
}

QDBusConnection PushNotificationSingleton::bus() const {
    return bus_ ? *bus_ : QDBusConnection::sessionBus();
}

QCoro::Task<bool> PushNotificationSingleton::bodyMarkup() {
    if (markup_)
        co_return *markup_;
    const std::uint64_t generation = generation_;
    const QDBusPendingCall pending =
        bus().asyncCall(notificationsCall("GetCapabilities"), REPLY_TIMEOUT_MS);
    const QDBusMessage reply = co_await pending;
    // No answer, no server to read the body: nothing is kept, the next one asks again.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return false;
    const bool markup =
        reply.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    // The bus may have changed during the await. The answer still serves this call but is not
    // cached for the new server.
    if (generation == generation_)
        markup_ = markup;
    co_return markup;
}

QCoro::Task<std::optional<uint>> PushNotificationSingleton::show(QString text, uint replacesId) {
    const bool markup = co_await bodyMarkup();
    AppNotification notification(bus());
    notification.initializeNotifications();
    const std::optional<uint> id =
        co_await notification.showNotification(std::move(text), replacesId, markup);
    co_return id;
}

QCoro::Task<> PushNotificationSingleton::sendForRoute(std::int64_t routeId) {
    const std::uint64_t generation = generation_;
    // One call of a route at a time, so that each one knows the id the one before was given.
    for (;;) {
        // Looked up afresh on every pass and again after the await, because setBus() may have
        // emptied the map meanwhile and a reference kept across the await would dangle.
        const auto it = routes_.find(routeId);
        if (generation != generation_ || it == routes_.end())
            co_return;
        RouteNotification& route = it->second;
        if (!route.next) {
            // Cleared only when no text is waiting, so the next send() knows it has to start a new
            // loop.
            route.sending = false;
            co_return;
        }
        // Emptying the slot before the call lets a text that arrives during the await be seen as
        // new on the next pass.
        const QString text = *std::exchange(route.next, std::nullopt);
        std::optional<uint> id;
        try {
            id = co_await show(text, route.id);
        } catch (...) {
        }
        const auto now = routes_.find(routeId);
        // After a failed call the former id stays, so the next text still replaces the
        // notification last shown.
        if (id && generation == generation_ && now != routes_.end())
            now->second.id = *id;
    }
}

QCoro::Task<> PushNotificationSingleton::send(QString text, std::optional<std::int64_t> routeId) {
    if (!routeId) {
        // The text is a parameter, not a capture: parameters are kept in the coroutine's frame,
        // while captures would die with the temporary lambda.
        qv::spawn(quietly([](QString t) -> QCoro::Task<> {
                      co_await PushNotification().show(std::move(t), 0);
                  }(std::move(text))),
                  QStringLiteral("notification"));
        co_return;
    }
    // A new entry has id 0, which asks the server for a fresh notification. If B and then C arrive
    // while A is being sent, C overwrites B in the slot and the user sees A, then C.
    RouteNotification& route = routes_[*routeId];
    route.next = std::move(text);
    if (route.sending)
        co_return;
    // Set before the task is spawned, so that a further send() for this route leaves its text in
    // the slot and starts no second loop.
    route.sending = true;
    qv::spawn(quietly(sendForRoute(*routeId)), QStringLiteral("route notification"));
}

PushNotificationSingleton& PushNotification() {
    static PushNotificationSingleton instance;
    return instance;
}
