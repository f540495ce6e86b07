#pragma once
// The process-wide levelled logger. Thread-safe: the pipe workers log too.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QString>

namespace qv {
// The console logger's levels (the action log has its own LogLevel).
enum class LogLevel { debug, info, warning, error };
} // namespace qv

// Turns one event into one line. The label is "[D]", "[I]", "[W]" or "[E]"; the time part is
// "TIME: <ISO 8601>" or empty, and the two blanks around it stay either way.
class SimplePrinter {
public:
    SimplePrinter(bool timestamps, bool colors) : timestamps_(timestamps), colors_(colors) {}
    QString line(qv::LogLevel level, const QString& message, const QString& isoTime) const;
    bool timestamps() const { return timestamps_; }

private:
    bool timestamps_;
    bool colors_;
};

class Logger {
public:
    using Sink = std::function<void(const QString& line)>;

    static Logger& instance();

    void debug(const QString& message) { log(qv::LogLevel::debug, message); }
    void info(const QString& message) { log(qv::LogLevel::info, message); }
    void warning(const QString& message) { log(qv::LogLevel::warning, message); }
    void error(const QString& message) { log(qv::LogLevel::error, message); }
    void log(qv::LogLevel level, const QString& message);

    void setTimestampEnabled(bool enabled);
    bool timestampEnabled() const;

    // Replaces the console output (tests capture lines); nullptr restores standard output.
    void setSink(Sink sink);

private:
    Logger();
    mutable std::mutex mutex_;
    std::shared_ptr<const SimplePrinter> printer_;
    Sink sink_;
    bool colors_;
};

inline Logger& logger() {
    return Logger::instance();
}
