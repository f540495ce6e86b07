#pragma once
// Desktop notifications through the freedesktop notification service on the session bus. Nothing
// here waits for the bus: the call goes out and its answer, or its failure, arrives later. A
// route has one notification, replaced at each change of its status.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include <QDBusConnection>
#include <QString>

#include <qcoro/qcorotask.h>

// One notification; made anew for each.
class AppNotification {
public:
    static constexpr const char* APP_NAME = "Quorvane";
    static constexpr const char* TITLE = "Quorvane ZEBN";
    static constexpr const char* DESKTOP_ENTRY = "quorvane-zebn";
    // The installed program's icon, by its name in the icon theme.
    static constexpr const char* ICON = "quorvane-zebn";

    explicit AppNotification(QDBusConnection bus) : bus_(std::move(bus)) {}

    void initializeNotifications();
    // Shows the text as body, in place of notification replacesId when that is not 0; the body is
    // escaped when the server reads markup in it. Completes with the id the server gave, or
    // nullopt when it took none.
    QCoro::Task<std::optional<uint>> showNotification(QString text, uint replacesId = 0,
                                                      bool markup = true);

    // Servers that list "body-markup" read the body as a small markup language.
    static QString escapeBody(const QString& text);

private:
    QDBusConnection bus_;
    bool initialised_ = false;
};

class PushNotificationSingleton {
public:
    // Sends one notification; never fails and never waits for the notification server. With a
    // route, it replaces the route's last one; while that is still on its way, only the latest
    // text waits for it.
    QCoro::Task<> send(QString text, std::optional<std::int64_t> routeId = std::nullopt);

    // The bus to use (tests pass a private one); nullopt means the session bus. What was learnt
    // of the server on the bus before is forgotten.
    void setBus(std::optional<QDBusConnection> bus);
    QDBusConnection bus() const;

    // Test hook: told, for every notification, whether the server accepted it.
    void setReplyObserver(std::function<void(bool accepted)> observer) {
        observer_ = std::move(observer);
    }
    const std::function<void(bool)>& replyObserver() const { return observer_; }

private:
    struct RouteNotification {
        uint id = 0;
        bool sending = false;
        std::optional<QString> next;
    };
    QCoro::Task<> sendForRoute(std::int64_t routeId);
    QCoro::Task<std::optional<uint>> show(QString text, uint replacesId);
    // Whether the server lists "body-markup"; asked once per bus.
    QCoro::Task<bool> bodyMarkup();

    std::optional<QDBusConnection> bus_;
    std::function<void(bool)> observer_;
    std::optional<bool> markup_;
    std::unordered_map<std::int64_t, RouteNotification> routes_;
    // Bumped with each bus: a reply from the one before is not kept.
    std::uint64_t generation_ = 0;
};

PushNotificationSingleton& PushNotification();
