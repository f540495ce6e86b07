/*
 * Builds log lines and writes them to standard output or to a sink. log() picks up the current
 * printer under mutex_, formats without the lock, with control characters escaped, then takes the
 * lock again to write, so lines from several threads do not mix. Printers are not changed once
 * built: the setters put a new one in place, and a line being formatted keeps the old one alive
 * through its shared_ptr.
 */
#include "runtime/logger.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <QDateTime>

namespace {
const char* label(qv::LogLevel level) {
    switch (level) {
    case qv::LogLevel::debug:
        return "[D]";
    case qv::LogLevel::info:
        return "[I]";
    case qv::LogLevel::warning:
        return "[W]";
    case qv::LogLevel::error:
        return "[E]";
    }
    return "[?]";
}

const char* color(qv::LogLevel level) {
    switch (level) {
    case qv::LogLevel::debug:
        return "\x1b[90m";
    case qv::LogLevel::info:
        return "\x1b[34m";
    case qv::LogLevel::warning:
        return "\x1b[33m";
    case qv::LogLevel::error:
        return "\x1b[31m";
    }
    return "";
}
} // namespace

QString SimplePrinter::line(qv::LogLevel level, const QString& message,
                            const QString& isoTime) const {
    QString tag = QString::fromLatin1(label(level));
    // Just the tag is coloured: the reset code after it leaves the message in the terminal's own
    // colour.
    if (colors_)
        tag = QString::fromLatin1(color(level)) + tag + QStringLiteral("\x1b[0m");
    const QString time = timestamps_ ? QStringLiteral("TIME: ") + isoTime : QString();
    return tag + QLatin1Char(' ') + time + QLatin1Char(' ') + message;
}

Logger& Logger::instance() {
    static Logger logger;
    return logger;
}

// Colours are used when standard output is a terminal, so a redirected log holds no escape codes.
// The printer must exist from the start, since log() uses it unchecked.
Logger::Logger() : colors_(::isatty(STDOUT_FILENO) == 1) {
    printer_ = std::make_shared<SimplePrinter>(false, colors_);
}

namespace {
// One log line is one line: a line feed (or any control character) sent by the service cannot
// forge a line of its own or drive the terminal.
QString escapedControls(const QString& message) {
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; };
    // A message with nothing to escape comes back as it is, sharing its data.
    if (std::none_of(message.begin(), message.end(), isControl))
        return message;
    QString out;
    out.reserve(message.size() + 16);
    for (const QChar c : message) {
        if (!isControl(c))
            out += c;
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}
} // namespace

void Logger::log(qv::LogLevel level, const QString& message) {
    try {
        std::shared_ptr<const SimplePrinter> printer;
        {
            std::lock_guard lock(mutex_);
            printer = printer_;
        }
        // The time is taken before the second lock, so lines from two threads may come out
        // slightly out of time order.
        const QString time = printer->timestamps()
                                 ? QDateTime::currentDateTime().toString(Qt::ISODateWithMs)
                                 : QString();
        const QString text = printer->line(level, escapedControls(message), time);
        // The sink is read under the same lock it is called under: once setSink() has replaced
        // it, the old one is never called again (its owner may be gone).
        std::lock_guard lock(mutex_);
        // mutex_ is held during the call and is not recursive, so a sink must not log or change
        // the logger's settings.
        if (sink_) {
            sink_(text);
        } else {
            const QByteArray bytes = text.toUtf8();
            std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stdout, "logger failed to write a line: %s\n", e.what());
    } catch (...) {
        std::fprintf(stdout, "logger failed to write a line\n");
    }
}

void Logger::setTimestampEnabled(bool enabled) {
    auto printer = std::make_shared<SimplePrinter>(enabled, colors_);
    std::lock_guard lock(mutex_);
    printer_ = std::move(printer);
}

bool Logger::timestampEnabled() const {
    std::lock_guard lock(mutex_);
    return printer_->timestamps();
}

void Logger::setSink(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    // Captured lines are compared as text, so they carry no colour codes.
    colors_ = sink_ ? false : ::isatty(STDOUT_FILENO) == 1;
    // The colour choice is fixed inside a printer, so a new one is built; the timestamp setting
    // carries over.
    printer_ = std::make_shared<SimplePrinter>(printer_->timestamps(), colors_);
}
