#pragma once
// Pins the process's local time zone for one test, so that local-time formats and windows do not
// depend on the machine.

#include <ctime>

#include <QByteArray>
#include <QtGlobal>

namespace qvtest {

class PinnedZone {
public:
    explicit PinnedZone(const char* zone = "Europe/Berlin")
        : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~PinnedZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    PinnedZone(const PinnedZone&) = delete;
    PinnedZone& operator=(const PinnedZone&) = delete;

private:
    bool had_;
    QByteArray old_;
};

} // namespace qvtest
