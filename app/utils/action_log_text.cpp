/*
 * Reads the time stamps of the action log and derives the texts, sort order, totals and export
 * from its entries. A time stamp first goes through a fixed-position reader and, if that declines,
 * through a regular expression; both fill the same fields, which parseTimestamp then checks and
 * turns into an instant. Display uses the resulting date and time, while sorting uses the
 * microseconds. Sorting leaves the entries in place and returns positions, with the keys worked
 * out before the first comparison. No results are kept between calls; only the compiled pattern is
 * shared.
 */
#include "app/utils/action_log_text.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>

#include "i18n/translations.h"
#include "shared/json.h"
#include "shared/run_ranges.h"

namespace action_log {

namespace {

// Date, optional time with optional fraction, optional zone: the forms ISO 8601 writers use,
// basic and extended, with "T", "t" or a blank between date and time.
const QRegularExpression& isoPattern() {
    // Compiled at the first use and then kept, since compiling costs far more than a match. The
    // initialization of a local static is thread-safe, which matters because sortedOrder may parse
    // on several threads. The group numbers are used in readByPattern, so adding a group means
    // renumbering there.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[Tt ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return re;
}

// A group that took no part in the match is empty and counts as 0, so a date alone reads as
// midnight and "+01" as an offset with zero minutes.
int capInt(const QRegularExpressionMatch& m, int n) {
    return m.capturedView(n).isEmpty() ? 0 : m.capturedView(n).toInt();
}

// The fields of a time stamp as the pattern captures them.
struct StampFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int micro = 0;
    // False means local time, which differs from a zone of zero offset: parseTimestamp takes
    // another path for it.
    bool zoned = false;
    bool west = false;
    int zoneHours = 0, zoneMinutes = 0;
};

// Checks the length before reading, so a range past the end is a plain no. Digits of other scripts
// are refused, because number subtracts '0' from the code unit.
bool asciiDigits(QStringView text, qsizetype from, qsizetype count) {
    if (from + count > text.size())
        return false;
    for (qsizetype i = from; i < from + count; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

// Does not check its input: the range must have passed asciiDigits first.
int number(QStringView text, qsizetype from, qsizetype count) {
    int n = 0;
    for (qsizetype i = from; i < from + count; ++i)
        n = n * 10 + (text[i].unicode() - '0');
    return n;
}

// Six fractional digits are microseconds; more are cut, fewer padded.
int microsOf(QStringView digits) {
    // Takes exactly six steps, with 0 for each missing digit: "5" gives 500000 and "1234567" gives
    // 123456, cut and not rounded.
    int micro = 0;
    for (qsizetype i = 0; i < 6; ++i)
        micro = micro * 10 + (i < digits.size() ? digits[i].unicode() - '0' : 0);
    return micro;
}

// The extended form with every field ("2026-03-14T09:00:00.5Z", "...+01:00", none), which a
// reply of 100,000 entries is written in, read without the pattern; it captures the same fields
// here as the pattern would. Anything else is left to the pattern.
std::optional<StampFields> readCommonForm(QStringView t) {
    // The shortest accepted text, "2026-03-14T09:00:00", has 19 characters. The size test must
    // stay first, as it keeps the fixed positions after it in range.
    if (t.size() < 19 || !asciiDigits(t, 0, 4) || t[4] != QLatin1Char('-') ||
        !asciiDigits(t, 5, 2) || t[7] != QLatin1Char('-') || !asciiDigits(t, 8, 2) ||
        (t[10] != QLatin1Char('T') && t[10] != QLatin1Char('t') && t[10] != QLatin1Char(' ')) ||
        !asciiDigits(t, 11, 2) || t[13] != QLatin1Char(':') || !asciiDigits(t, 14, 2) ||
        t[16] != QLatin1Char(':') || !asciiDigits(t, 17, 2))
        return std::nullopt;
    StampFields f;
    f.year = number(t, 0, 4);
    f.month = number(t, 5, 2);
    f.day = number(t, 8, 2);
    f.hour = number(t, 11, 2);
    f.minute = number(t, 14, 2);
    f.second = number(t, 17, 2);
    qsizetype at = 19;
    if (at < t.size() && (t[at] == QLatin1Char('.') || t[at] == QLatin1Char(','))) {
        const qsizetype from = ++at;
        while (at < t.size() && asciiDigits(t, at, 1))
            ++at;
        // A separator without digits after it is not this form.
        if (at == from)
            return std::nullopt;
        f.micro = microsOf(t.sliced(from, at - from));
    }
    const QStringView zone = t.sliced(at);
    if (zone.isEmpty())
        return f;
    f.zoned = true;
    if (zone == QLatin1String("Z") || zone == QLatin1String("z"))
        return f;
    // Accepts "+01" and "+01:00"; "+0100" has five characters and is left to the pattern. The size
    // is tested first so that positions 3 to 5 are read only when they exist.
    if ((zone.size() != 3 && zone.size() != 6) ||
        (zone[0] != QLatin1Char('+') && zone[0] != QLatin1Char('-')) || !asciiDigits(zone, 1, 2) ||
        (zone.size() == 6 && (zone[3] != QLatin1Char(':') || !asciiDigits(zone, 4, 2))))
        return std::nullopt;
    f.west = zone[0] == QLatin1Char('-');
    f.zoneHours = number(zone, 1, 2);
    f.zoneMinutes = zone.size() == 6 ? number(zone, 4, 2) : 0;
    return f;
}

std::optional<StampFields> readByPattern(const QString& text) {
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    StampFields f;
    f.year = m.capturedView(1).toInt();
    f.month = capInt(m, 2);
    f.day = capInt(m, 3);
    f.hour = capInt(m, 4);
    f.minute = capInt(m, 5);
    f.second = capInt(m, 6);
    // Padded before the cut, so a short fraction keeps its place value: "25" becomes 250000.
    f.micro = (m.captured(7) + QStringLiteral("000000")).left(6).toInt();
    f.zoned = !m.capturedView(8).isEmpty();
    f.west = m.capturedView(9) == QLatin1String("-");
    f.zoneHours = capInt(m, 10);
    f.zoneMinutes = capInt(m, 11);
    return f;
}

} // namespace

std::optional<LogTimestamp> parseTimestamp(const QString& text) {
    // Both readers check only the shape of the text. Ranges are tested below, so 30 February or
    // hour 24 passes a reader and still gives no time stamp.
    std::optional<StampFields> read = readCommonForm(text);
    if (!read)
        read = readByPattern(text);
    if (!read)
        return std::nullopt;
    const StampFields& f = *read;
    const int micro = f.micro;
    const QDate date(f.year, f.month, f.day);
    // QTime holds whole milliseconds. The remaining 0 to 999 microseconds are added to the instant
    // further down: .123456 is 123 ms here and 456 there.
    const QTime time(f.hour, f.minute, f.second, micro / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    LogTimestamp out;
    if (f.zoned) {
        int offsetSecs = (f.zoneHours * 60 + f.zoneMinutes) * 60;
        // An offset beyond 23:59 makes the whole text unreadable instead of shifting the instant
        // by a nonsensical amount.
        if (f.zoneHours > 23 || f.zoneMinutes > 59)
            return std::nullopt;
        if (f.west)
            offsetSecs = -offsetSecs;
        // In plain arithmetic: a QDateTime per entry costs more than the rest of the reading.
        constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
        constexpr qint64 kEpochDay = 2440588; // 1970-01-01 as a Julian day
        // An offset east of UTC is subtracted and may cross midnight: 00:30 at +01:00 is 1,800,000
        // - 3,600,000 = -1,800,000 ms from that day's start, which is 23:30 UTC on the day before.
        const qint64 ms = (date.toJulianDay() - kEpochDay) * kDayMs + time.msecsSinceStartOfDay() -
                          qint64(offsetSecs) * 1000;
        // Rounds down, also before 1970, where C++ division would round towards zero. For ms = -1
        // the day is -1 and the rest 86,399,999 ms, or 23:59:59.999; a day of 0 would leave a
        // negative time of day.
        const qint64 day = ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
        out.date = QDate::fromJulianDay(kEpochDay + day);
        out.time = QTime::fromMSecsSinceStartOfDay(int(ms - day * kDayMs));
        out.micros = ms * 1000 + micro % 1000;
    } else {
        out.date = date;
        out.time = time;
        // The fields stay as written; only the instant goes through the system's local time rules,
        // so that entries with and without a zone can be sorted together.
        out.micros = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch() * 1000 + micro % 1000;
    }
    return out;
}

QString formatTimestamp(const QString& text) {
    const std::optional<LogTimestamp> ts = parseTimestamp(text);
    if (!ts)
        return text;
    // The C locale keeps the digits and the form the same whatever the user's locale. Fractions of
    // a second are dropped, not rounded.
    return QLocale::c().toString(ts->date, QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           QLocale::c().toString(ts->time, QStringLiteral("HH:mm:ss"));
}

QString formatUser(const QString& user, const std::optional<QString>& webUser) {
    QString shown = user;
    // The web user stands in before the cut, so both kinds of name lose their part from the at
    // sign on: "ana@host" is shown as "ana".
    if (shown.isEmpty() && webUser && !webUser->isEmpty())
        shown = *webUser;
    const qsizetype at = shown.indexOf(QLatin1Char('@'));
    return at < 0 ? shown : shown.left(at);
}

QString actionLabel(LogAction action) {
    switch (action) {
    case LogAction::routeCreated:
        return QStringLiteral("Created");
    case LogAction::routeDeleted:
        return QStringLiteral("Deleted");
    case LogAction::routeEdited:
        return QStringLiteral("Edited");
    case LogAction::routeStarted:
        return QStringLiteral("Started");
    case LogAction::routeConnected:
        return QStringLiteral("Connected");
    case LogAction::routeStopped:
        return QStringLiteral("Stopped");
    case LogAction::routeFailed:
        return QStringLiteral("Failed");
    case LogAction::routeReconnecting:
        return QStringLiteral("Reconnecting");
    case LogAction::routeRefreshing:
        return QStringLiteral("Refreshing");
    }
    return QString();
}

QString modeLabel(ConnectionMode mode) {
    return mode == ConnectionMode::services ? QStringLiteral("Services") : QStringLiteral("Access");
}

QString sortColumnLabel(SortColumn column) {
    const auto& a = t().audit_log;
    switch (column) {
    case SortColumn::timestamp:
        return a.timestamp();
    case SortColumn::action:
        return a.action();
    case SortColumn::route:
        return a.route();
    case SortColumn::mode:
        return a.mode();
    case SortColumn::user:
        return a.user();
    }
    return QString();
}

bool startsAscending(SortColumn column) {
    return column != SortColumn::timestamp;
}

std::vector<int> sortedOrder(const std::vector<ActionLog>& logs, SortColumn column, bool ascending,
                             const std::optional<QString>& webUser) {
    // Starts as 0, 1, 2 and so on, the loaded order, which the stable sorts keep for equal keys.
    std::vector<int> order(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i)
        order[i] = static_cast<int>(i);
    if (column == SortColumn::timestamp) {
        // Parsed once, outside the comparator: a bad text never reaches a comparison.
        std::vector<std::optional<std::int64_t>> keys(logs.size());
        // A long log's times are read on several cores: each entry's on its own.
        qv::runRanges(qv::rangesFor(logs.size()), logs.size(),
                      [&](std::size_t, std::size_t begin, std::size_t end) {
                          // The ranges write to separate elements of a vector already at full
                          // size, so they need no lock. An unreadable text leaves its key empty.
                          for (std::size_t i = begin; i < end; ++i)
                              if (const auto ts = parseTimestamp(logs[i].timestamp))
                                  keys[i] = ts->micros;
                      });
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& ka = keys[static_cast<std::size_t>(a)];
            const auto& kb = keys[static_cast<std::size_t>(b)];
            // Decided before the direction is looked at, so unreadable stamps come last both ways.
            // Two unreadable ones compare as equal, which the strict ordering needed by
            // stable_sort demands.
            if (!ka || !kb)
                return ka.has_value() && !kb.has_value();
            // Descending swaps the operands. Reversing an ascending result would also reverse the
            // entries with equal times.
            return ascending ? *ka < *kb : *kb < *ka;
        });
        return order;
    }
    // Built once per entry, so that comparisons do not create labels and cut names again and
    // again. Actions and modes sort by their fixed labels, so the order does not change with the
    // language.
    std::vector<QString> keys(logs.size());
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const ActionLog& log = logs[i];
        switch (column) {
        case SortColumn::action:
            keys[i] = actionLabel(log.action);
            break;
        case SortColumn::route:
            keys[i] = log.route.name;
            break;
        case SortColumn::mode:
            keys[i] = modeLabel(log.connectionMode);
            break;
        case SortColumn::user:
            keys[i] = formatUser(log.user, webUser);
            break;
        // Already returned above; listed so that the switch covers the whole enum.
        case SortColumn::timestamp:
            break;
        }
    }
    // QString's operator< compares UTF-16 code units, case-sensitive, not by locale.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const QString& ka = keys[static_cast<std::size_t>(a)];
        const QString& kb = keys[static_cast<std::size_t>(b)];
        return ascending ? ka < kb : kb < ka;
    });
    return order;
}

Totals totals(const std::vector<ActionLog>& logs) {
    Totals out;
    out.total = static_cast<int>(logs.size());
    for (const ActionLog& log : logs) {
        // Entries of other levels count only in the total, so errors and warnings need not add up
        // to it.
        if (log.level == LogLevel::error)
            ++out.errors;
        else if (log.level == LogLevel::warning)
            ++out.warnings;
    }
    return out;
}

QString changesSummary(const ActionLog& log) {
    // No recorded changes and an empty set both count as 0 and give the dash.
    const std::size_t n = log.changes ? log.changes->size() : 0;
    if (n == 0)
        return QStringLiteral("-");
    return QString::number(n) + QStringLiteral(" change") +
           (n >= 2 ? QStringLiteral("s") : QString());
}

QByteArray exportDocument(const std::vector<ActionLog>& logs) {
    Json list = json::writeAll(logs);
    return QByteArray::fromStdString(json::dumpIndented(list, 2));
}

QString exportFileName(const QDate& today) {
    // The C locale keeps ASCII digits in the name, and the year-first date makes the files sort by
    // day.
    return QStringLiteral("action_logs_") +
           QLocale::c().toString(today, QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json");
}

} // namespace action_log
