#pragma once
// One interface per desktop session. The first start owns the program's name (Config::APP_ID) on
// the session bus and answers org.freedesktop.Application.Activate there, as GApplication and
// KDBusService do; a later start asks it to come to the front and ends, before it opens a link
// to the service. Without a session bus a lock on a file in XDG_RUNTIME_DIR keeps the place; the
// kernel drops the lock with its process, so a file left by one that is gone blocks nothing.

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int kHandOverLimitMs = 2000;

    // Reads the launcher's activation tokens now, before the QApplication takes them out of the
    // environment. By default the session bus, and the user's runtime folder for the lock.
    explicit SingleInstance(std::optional<QDBusConnection> bus = std::nullopt,
                            QString lockFolder = QString());
    ~SingleInstance() override;

    // True when this process is the first; needs the QCoreApplication. Once only.
    bool claim();
    // For a later start: asks the first to come to the front, waiting at most kHandOverLimitMs.
    // True when it answered.
    bool handOver();

    QString lockFilePath() const;

public slots:
    // Called over the bus by a later start; platformData carries its launcher's tokens.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    // A later start asked for the window; the desktop's activation token is in place.
    void activationRequested();

private:
    bool claimOnBus();
    bool claimLock();

    std::optional<QDBusConnection> bus_;
    QString lockFolder_;
    QVariantMap launchTokens_;
    bool onBus_ = false;
    int lockFd_ = -1;
};
