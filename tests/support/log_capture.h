#pragma once
// Records the logger's lines while it lives. The sink is reset on every way out of a test, so a
// failed assertion never leaves the logger writing into a dead object.

#include <QString>
#include <QStringList>

#include "runtime/logger.h"

namespace qvtest {

class LogCapture {
public:
    LogCapture() : timestamps_(logger().timestampEnabled()) {
        logger().setTimestampEnabled(false);
        logger().setSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { stop(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture early; the lines stay.
    void stop() {
        if (!active_)
            return;
        active_ = false;
        logger().setSink(nullptr);
        logger().setTimestampEnabled(timestamps_);
    }
    bool contains(const QString& part) const {
        for (const QString& line : lines)
            if (line.contains(part))
                return true;
        return false;
    }
    QStringList startingWith(const QString& prefix) const {
        QStringList out;
        for (const QString& line : lines)
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }

    QStringList lines;

private:
    bool timestamps_;
    bool active_ = true;
};

} // namespace qvtest
