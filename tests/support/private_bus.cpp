/*
 * Runs a dbus-daemon as a child process and learns its address from what it prints. Starting goes
 * from finding the program through writing its configuration to reading that address; a step that
 * fails leaves its reason in error_ and address_ empty. The destructor ends the process.
 */
#include "tests/support/private_bus.h"

#include <QFile>
#include <QStandardPaths>

#include "tests/support/run_task.h"

namespace qvtest {

PrivateBus::~PrivateBus() {
    if (daemon_) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(2000))
            daemon_->kill();
        // Collects the process after a kill; if it has already ended, this returns at once.
        daemon_->waitForFinished(2000);
    }
}

bool PrivateBus::start() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) {
        error_ = "dbus-daemon is missing (package dbus)";
        return false;
    }
    dir_ = std::make_unique<TempDir>();
    // No service directories: nothing on this bus is started on demand. Eavesdropping is allowed
    // because libdbus aborts in some test binaries without it.
    QFile conf(dir_->file("bus.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        error_ = "cannot write the bus configuration";
        return false;
    }
    conf.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                              "Configuration 1.0//EN\" \"http://www.freedesktop.org/standards/"
                              "dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                              "<listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow send_destination=\"*\" "
                              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                              "</policy></busconfig>\n")
                   .arg(dir_->path())
                   .toUtf8());
    // Closing flushes the buffered text, so the daemon reads a complete file.
    conf.close();
    daemon_ = std::make_unique<QProcess>();
    // --nofork keeps the daemon as our direct child, so terminate() and kill() in the destructor
    // reach it.
    daemon_->start(daemon, {"--config-file=" + conf.fileName(), "--nofork", "--print-address"});
    if (!daemon_->waitForStarted(5000)) {
        error_ = "dbus-daemon did not start";
        return false;
    }
    // A started process may not be listening yet; the printed address shows that it is. Waiting
    // for a whole line avoids reading half an address.
    if (!pumpUntil([this] { return daemon_->canReadLine(); }, std::chrono::milliseconds(5000))) {
        error_ =
            "dbus-daemon printed no address: " + QString::fromUtf8(daemon_->readAllStandardError());
        return false;
    }
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
    return true;
}

} // namespace qvtest
