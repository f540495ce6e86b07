#pragma once
// The action log as the audit dialog shows it: time stamps, users, chip labels, sorting, totals
// and the export document. No widgets: the table and its tests call these.

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include "models/action_log.h"

// The sortable columns, in the order of the table.
enum class SortColumn { timestamp, action, route, mode, user };

// An action log time stamp read as ISO 8601. A text with a zone designator or offset is held
// in UTC; one without as the local time written.
struct LogTimestamp {
    QDate date; // the fields shown, in the zone the text was read in
    QTime time;
    std::int64_t micros = 0; // the instant, microseconds since the epoch
};

namespace action_log {

// None when the text is not an ISO 8601 date and time.
std::optional<LogTimestamp> parseTimestamp(const QString& text);
// "yyyy-MM-dd HH:mm:ss"; a text that cannot be read is shown as written.
QString formatTimestamp(const QString& text);

// An empty user stands for the web-mode user when one is signed in; either is cut at the first
// at sign.
QString formatUser(const QString& user, const std::optional<QString>& webUser);

// The chip's label, the same in every language ("Created", "Connected", ...).
QString actionLabel(LogAction action);
// "Access" or "Services".
QString modeLabel(ConnectionMode mode);
// The label of a sort column in the current language.
QString sortColumnLabel(SortColumn column);
// A newly chosen column starts descending for the time, ascending for every other.
bool startsAscending(SortColumn column);

// Positions into `logs`, ordered by the column's key. Texts compare by UTF-16 code units;
// time stamps as instants, unreadable ones after every readable one in both directions; equal
// keys keep the loaded order.
std::vector<int> sortedOrder(const std::vector<ActionLog>& logs, SortColumn column, bool ascending,
                             const std::optional<QString>& webUser);

struct Totals {
    int total = 0;
    int errors = 0;
    int warnings = 0;
};
Totals totals(const std::vector<ActionLog>& logs);

// "-", "1 change", "3 changes".
QString changesSummary(const ActionLog& log);

// The entries in their loaded order as an indented (two spaces) JSON array, UTF-8.
QByteArray exportDocument(const std::vector<ActionLog>& logs);
// "action_logs_yyyy-MM-dd.json" for the local date given.
QString exportFileName(const QDate& today);

} // namespace action_log
