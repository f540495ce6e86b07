#pragma once
// Desktop notifications through the freedesktop notification service on the session bus. Nothing
// here waits for the bus: the call goes out and its answer, or its failure, is dropped.

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QString>

#include <qcoro/qcorotask.h>

// One notification; made anew for each.
class AppNotification {
public:
    static constexpr const char* APP_NAME = "Quorvane";
    static constexpr const char* TITLE = "Quorvane ZEBN";
    static constexpr const char* DESKTOP_ENTRY = "quorvane-zebn";

    explicit AppNotification(QDBusConnection bus) : bus_(std::move(bus)) {}

    void initializeNotifications();
    // Sends the notification with the text as body; completes once it is sent.
    QCoro::Task<> showNotification(QString text);

    // Notification servers read the body as a small markup language.
    static QString escapeBody(const QString& text);

private:
    QDBusConnection bus_;
    bool initialised_ = false;
};

class PushNotificationSingleton {
public:
    // Sends one notification; never fails and never waits for the notification server.
    QCoro::Task<> send(QString text);

    // The bus to use (tests pass a private one); nullopt means the session bus.
    void setBus(std::optional<QDBusConnection> bus) { bus_ = std::move(bus); }
    QDBusConnection bus() const;

    // Test hook: told, for every notification, whether the server accepted it.
    void setReplyObserver(std::function<void(bool accepted)> observer) {
        observer_ = std::move(observer);
    }
    const std::function<void(bool)>& replyObserver() const { return observer_; }

private:
    std::optional<QDBusConnection> bus_;
    std::function<void(bool)> observer_;
};

PushNotificationSingleton& PushNotification();
