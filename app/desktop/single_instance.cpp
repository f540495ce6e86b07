/*
 * Lets one process per user session hold the application's place and lets later starts call its
 * window to the front. claim() takes a well-known name on the session bus, or a file lock when the
 * bus cannot serve. A start whose claim fails can call handOver(), which sends Activate with its
 * launch tokens to the holder; there Activate() stores the token and emits activationRequested().
 * The object has to outlive the claim, since its destructor gives up the lock.
 */
#include "app/desktop/single_instance.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "config/config.h"
#include "runtime/logger.h"

namespace {

// Object path, interface and method name have to agree between claimOnBus(), which exports them,
// and handOver(), which calls them.
const QString kInterface = QStringLiteral("org.freedesktop.Application");

QString busName() {
    return QLatin1String(Config::APP_ID);
}

// "example.quorvane.zebn" is served at /example/quorvane/zebn.
QString objectPath() {
    return QLatin1Char('/') + busName().replace(QLatin1Char('.'), QLatin1Char('/'));
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SingleInstance::SingleInstance(std::optional<QDBusConnection> bus, QString lockFolder)
    : bus_(std::move(bus)), lockFolder_(std::move(lockFolder)) {
    // X11's startup notification and Wayland's xdg-activation, as the launcher handed them.
    for (const auto& [variable, key] : {std::pair{"DESKTOP_STARTUP_ID", "desktop-startup-id"},
                                        std::pair{"XDG_ACTIVATION_TOKEN", "activation-token"}}) {
        // Stored under the keys of the platform data, the form in which handOver() sends them and
        // Activate() reads them.
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            launchTokens_.insert(QString::fromLatin1(key), value);
    }
}

// Closing the descriptor releases the lock. The file itself stays behind, which does no harm
// because its existence means nothing without the lock.
SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::lockFilePath() const {
    return QDir(lockFolder_).filePath(busName() + QStringLiteral(".lock"));
}

bool SingleInstance::claim() {
    // Kept in the member because handOver() later uses the same connection.
    if (!bus_)
        bus_ = QDBusConnection::sessionBus();
    if (bus_->isConnected())
        return claimOnBus();
    return claimLock();
}

bool SingleInstance::claimOnBus() {
    // In place before the name is: a later start may call as soon as the name is ours.
    if (!bus_->registerObject(objectPath(), kInterface, this,
                              QDBusConnection::ExportScriptableSlots)) {
        logger().warning(QStringLiteral("Cannot serve ") + objectPath() +
                         QStringLiteral(" on the session bus; keeping the place with a lock"));
        return claimLock();
    }
    // Without queueing, a later start learns at once that the name is taken instead of waiting in
    // line for it. Refusing replacement keeps a later start from taking the name over.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus_->interface()->registerService(busName(), QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        logger().warning(QStringLiteral("The session bus did not give the name ") + busName() +
                         QStringLiteral(": ") + reply.error().message() +
                         QStringLiteral("; keeping the place with a lock"));
        // The object was exported ahead of the name and is withdrawn again when the name is not
        // obtained, here and below.
        bus_->unregisterObject(objectPath());
        return claimLock();
    }
    // Another process owns the name, so this start is the later one. No lock is tried, as the bus
    // has given a clear answer.
    if (reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        bus_->unregisterObject(objectPath());
        return false;
    }
    onBus_ = true;
    return true;
}

bool SingleInstance::claimLock() {
    if (lockFolder_.isEmpty())
        lockFolder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray path = QFile::encodeName(lockFilePath());
    // O_CLOEXEC matters for the lock: flock belongs to the open file description, so a child
    // program that inherited it would keep the lock after this process ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // A start is worth more than the guard.
        logger().warning(QStringLiteral("Cannot open the lock file ") + lockFilePath() +
                         QStringLiteral(": ") + errnoText());
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK alone means that another process holds the lock. After a different error the
        // start goes ahead unguarded, as when the file cannot be opened. The result is saved
        // before logging and close() can change errno.
        const bool held = errno == EWOULDBLOCK;
        if (!held)
            logger().warning(QStringLiteral("Cannot lock ") + lockFilePath() +
                             QStringLiteral(": ") + errnoText());
        ::close(fd);
        return !held;
    }
    // For whoever looks: which process holds it.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Done only once the lock is held, so a losing start does not wipe the holder's id. Truncating
    // first keeps digits of a longer old id from remaining: 678 written over 12345 would otherwise
    // leave a 5 behind.
    if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.constData(), size_t(pid.size())) < 0)
        logger().debug(QStringLiteral("Cannot write the process id into ") + lockFilePath());
    // The descriptor stays open from here on, for the lock lasts as long as it does.
    lockFd_ = fd;
    return true;
}

bool SingleInstance::handOver() {
    // With the place held by a lock alone there is no channel to the other process, so all that
    // can be done is to log.
    if (!bus_ || !bus_->isConnected()) {
        logger().info(QStringLiteral("Quorvane ZEBN is already running"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), objectPath(), kInterface,
                                                       QStringLiteral("Activate"));
    call << launchTokens_;
    // Blocks until the holder answers or the limit passes, so a holder that hangs cannot keep this
    // start waiting for good.
    const QDBusMessage reply = bus_->call(call, QDBus::Block, kHandOverLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logger().warning(QStringLiteral("Quorvane ZEBN is already running but did not answer: ") +
                         reply.errorMessage());
        return false;
    }
    logger().info(QStringLiteral("Quorvane ZEBN is already running: its window was asked to come "
                                 "to the front"));
    return true;
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    // Qt's Wayland plugin hands this token to the compositor with the next activation.
    const QString token = platformData.value(QStringLiteral("activation-token")).toString();
    // The token has to be in the environment before the signal below, as a directly connected slot
    // may raise the window at once. An empty token leaves the variable alone.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    logger().info(QStringLiteral("Another start asked for the window"));
    emit activationRequested();
}
