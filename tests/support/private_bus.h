#pragma once
// A private session bus for tests: its own dbus-daemon in a temporary folder, with nothing started
// on demand, so notification tests never reach the desktop's bus.

#include <memory>

#include <QProcess>
#include <QString>

#include "tests/support/temp_dir.h"

namespace qvtest {

class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    // Starts the daemon; false (with the reason in error()) when it cannot.
    bool start();
    QString address() const { return address_; }
    QString error() const { return error_; }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QString error_;
};

} // namespace qvtest
