// The action log's time stamps, users, sorting, totals and export, as tables.
#include <optional>

#include <QDateTime>

#include <gtest/gtest.h>

#include "app/utils/action_log_details.h"
#include "app/utils/action_log_text.h"
#include "tests/core/pinned_zone.h"

namespace {

// Pins the text, ordering and export functions of the action log against literal expectations,
// then does the same for the detail dialog's sections and rows. Records are built as JSON and read
// through ActionLog::fromJson, so its parsing and defaults are part of what the expectations
// cover. The first half uses the short records of entry() and the fixed list nine(), whose
// positions the sort tables quote. The second half starts from one full record and strips or swaps
// parts of it. Where a result depends on the local zone, a PinnedZone must exist before the times
// are read.
ActionLog entry(const char* timestamp, const char* action, const char* name, const char* mode,
                const char* user, const char* level = "INFO") {
    // The route gets only an id and a name. Its other fields are left to the defaults of fromJson,
    // which the export test spells out, such as a refresh period of "Off".
    return ActionLog::fromJson(Json{{"timestamp", timestamp},
                                    {"level", level},
                                    {"action", action},
                                    {"route", {{"id", 1}, {"name", name}}},
                                    {"user", user},
                                    {"status", "SUCCESS"},
                                    {"connection_mode", mode}});
}

// Nine entries, one per action; positions are 1-based in the expectations below.
std::vector<ActionLog> nine() {
    // The sort tables name entries by position, so a new one belongs at the end and still changes
    // the totals. Entries 1, 4 and 8 share one second and differ by 0, 123456 and 1 microseconds.
    // Entry 2 is 08:30 UTC and entry 9 is 12:00 UTC, so sorting the stamps as text would give a
    // different order.
    return {
        entry("2026-03-14T09:00:00Z", "ROUTE_STARTED", "beta", "access", "Zed@x"),
        entry("2026-03-14T10:30:00+02:00", "ROUTE_CREATED", "Alpha", "services", "alice@b.c"),
        entry("2026-03-14T09:15:00", "ROUTE_DELETED", "alpha", "access", "", "ERROR"),
        entry("2026-03-14T09:00:00.123456Z", "ROUTE_EDITED", "Alpha2", "services", "bob"),
        entry("yesterday at noon", "ROUTE_FAILED", "gamma", "access", "Bob", "ERROR"),
        entry("2026-03-13T23:59:59Z", "ROUTE_RECONNECTING", "", "services", "carol", "WARNING"),
        entry("2026-03-14 07:00:00Z", "ROUTE_REFRESHING", "delta", "access", "Alice"),
        entry("2026-03-14T09:00:00.000001Z", "ROUTE_STOPPED", "Beta", "services", "bob@a@b"),
        entry("2026-03-14T11:00:00-01:00", "ROUTE_CONNECTED", "Zulu", "access", ""),
    };
}

// sortedOrder returns zero-based indexes into the list it was given. One is added to each so that
// the expected rows read as positions in nine().
std::vector<int> oneBased(const std::vector<int>& order) {
    std::vector<int> out;
    for (int i : order)
        out.push_back(i + 1);
    return out;
}

// A stamp with an offset is shown in UTC, so 10:30+02:00 becomes 08:30 and 00:30+02:00 falls on
// the day before. A stamp without one keeps its written clock time.
TEST(AuditActionLog, TimestampsShownInTheZoneTheyWereReadIn) {
    // The skipped local time below exists only in a zone that changes its clocks that night. On a
    // machine in another zone that row would test nothing special.
    qvtest::PinnedZone zone;
    // Fractions are cut from the shown text. A stamp that cannot be read comes back unchanged, and
    // that includes well-formed ones with an impossible month, day, hour or offset.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-03-14T09:00:00Z", "2026-03-14 09:00:00"},
        {"2026-03-14T10:30:00+02:00", "2026-03-14 08:30:00"},
        {"2026-03-14T00:30:00+02:00", "2026-03-13 22:30:00"},
        {"1970-01-01T00:30:00+01:00", "1969-12-31 23:30:00"},
        {"2026-12-31T23:30:00-01:00", "2027-01-01 00:30:00"},
        {"2026-03-14T11:00:00-0100", "2026-03-14 12:00:00"},
        {"2026-03-14T09:15:00", "2026-03-14 09:15:00"}, // no zone: as written
        {"2026-03-29T02:30:00", "2026-03-29 02:30:00"}, // a local time the clocks skip
        {"2026-03-14T09:00:00.123456Z", "2026-03-14 09:00:00"},
        {"2026-03-14T09:00:00,5", "2026-03-14 09:00:00"},
        {"2026-03-14 07:00:00Z", "2026-03-14 07:00:00"},
        {"20260314T070000Z", "2026-03-14 07:00:00"},
        {"2026-03-14", "2026-03-14 00:00:00"},
        // unreadable: shown as written
        {"yesterday at noon", "yesterday at noon"},
        {"2026-13-01T00:00:00Z", "2026-13-01T00:00:00Z"},
        {"2026-02-30T00:00:00Z", "2026-02-30T00:00:00Z"},
        {"2026-03-14T25:00:00Z", "2026-03-14T25:00:00Z"},
        {"2026-03-14T09:00:00+25:00", "2026-03-14T09:00:00+25:00"},
        {"", ""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(action_log::formatTimestamp(text), shown) << text;
}

// Different spellings of one instant must give the same microsecond count, because sorting
// compares that number and not the text.
TEST(AuditActionLog, EveryFormOfAStampReadsAsItsInstant) {
    qvtest::PinnedZone zone;
    // The expected values come from Qt's own ISO reader and not from parseTimestamp, so the two
    // check each other. Qt counts milliseconds here, which is enough as the base times are whole
    // seconds; the fractions are added by hand in the table.
    const auto utc = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toMSecsSinceEpoch() *
               1000;
    };
    const std::int64_t nine = utc("2026-03-14T09:00:00Z");
    // Digits past the sixth are dropped, so .1234567 adds 123456, while ",5" adds 500000. The row
    // with .25+01:00 lies before 1970: its count is negative and the fraction still has to move it
    // forwards, from -1,800,000,000 to -1,799,750,000. The refused rows are a point without
    // digits, trailing text, an offset of 24 hours or 60 minutes, a one-digit offset and hour 24.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"2026-03-14T09:00:00Z", nine},
        {"2026-03-14t09:00:00z", nine},
        {"2026-03-14 09:00:00 Z", nine},
        {"2026-03-14T09:00:00.1234567Z", nine + 123456},
        {"2026-03-14T09:00:00,5Z", nine + 500000},
        {"2026-03-14T10:00:00+01", nine},
        {"2026-03-14T10:00:00+01:00", nine},
        {"2026-03-14T10:00:00+0100", nine},
        {"2026-03-14T10:00:00 +01:00", nine},
        {"2026-03-14T08:30:00-00:30", nine},
        {"1969-12-31T23:30:00-01:00", utc("1970-01-01T00:30:00Z")},
        {"1970-01-01T00:30:00.25+01:00", utc("1969-12-31T23:30:00Z") + 250000},
        {"20260314T090000Z", nine},
        {"+2026-03-14T09:00:00Z", nine},
        {"2026-03-14T10:15:00", utc("2026-03-14T09:15:00Z")}, // Berlin, no zone written
        {"2026-03-14T09:00:00.", std::nullopt},
        {"2026-03-14T09:00:00Zx", std::nullopt},
        {"2026-03-14T09:00:00+24:00", std::nullopt},
        {"2026-03-14T09:00:00+01:60", std::nullopt},
        {"2026-03-14T09:00:00+1", std::nullopt},
        {"2026-03-14T24:00:00Z", std::nullopt},
    };
    for (const auto& [text, micros] : cases) {
        const auto read = action_log::parseTimestamp(QString::fromLatin1(text));
        // An unreadable stamp becomes an empty optional, so a wrong value, a wrong refusal and a
        // wrong acceptance all fail in this one comparison.
        EXPECT_EQ(read ? std::optional<std::int64_t>(read->micros) : std::nullopt, micros) << text;
    }
}

// Milliseconds would make a, b and c equal. The stamps carry a Z, so no pinned zone is needed.
TEST(AuditActionLog, SixFractionalDigitsOrderWithinTheSecond) {
    const auto a = action_log::parseTimestamp("2026-03-14T09:00:00.000001Z");
    const auto b = action_log::parseTimestamp("2026-03-14T09:00:00.000002Z");
    const auto c = action_log::parseTimestamp("2026-03-14T09:00:00Z");
    // Stops the test before the lines below dereference an empty optional.
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(c->micros, a->micros);
    EXPECT_EQ(b->micros - a->micros, 1);
}

// Descending is not simply ascending reversed: ties and unreadable times keep their place, so both
// directions are written out for each column.
TEST(AuditActionLog, EachColumnSortsBothWays) {
    qvtest::PinnedZone zone; // entry 3 has no zone: 09:15 in Berlin is 08:15 UTC
    const auto logs = nine();
    // Entries 3 and 9 have no user and sort under this name, cut at the @ to "web". That puts them
    // after "carol" when ascending.
    const std::optional<QString> web = QStringLiteral("web@host");
    struct Row {
        SortColumn column;
        bool ascending;
        std::vector<int> order;
    };
    // Traced for time, latest first: 9 is 12:00 UTC, then 4, 8 and 1 within 09:00:00, 2 at 08:30,
    // 3 at 08:15, 7 at 07:00 and 6 on the day before. For users, "bob" and "bob@a@b" share the key
    // "bob", so 4 stands before 8 in both directions.
    const Row rows[] = {
        // the unreadable time stamp (5) comes last both ways
        {SortColumn::timestamp, false, {9, 4, 8, 1, 2, 3, 7, 6, 5}},
        {SortColumn::timestamp, true, {6, 7, 3, 2, 1, 8, 4, 9, 5}},
        // Connected, Created, Deleted, Edited, Failed, Reconnecting, Refreshing, Started, Stopped
        {SortColumn::action, true, {9, 2, 3, 4, 5, 6, 7, 1, 8}},
        {SortColumn::action, false, {8, 1, 7, 6, 5, 4, 3, 2, 9}},
        // code units: capitals first, a text before its own extensions
        {SortColumn::route, true, {6, 2, 4, 8, 9, 3, 1, 7, 5}},
        {SortColumn::route, false, {5, 7, 1, 3, 9, 8, 4, 2, 6}},
        // equal keys keep the loaded order
        {SortColumn::mode, true, {1, 3, 5, 7, 9, 2, 4, 6, 8}},
        {SortColumn::mode, false, {2, 4, 6, 8, 1, 3, 5, 7, 9}},
        // Alice, Bob, Zed, alice, bob, bob, carol, web, web
        {SortColumn::user, true, {7, 5, 1, 2, 4, 8, 6, 3, 9}},
        {SortColumn::user, false, {3, 9, 6, 4, 8, 2, 1, 5, 7}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(oneBased(action_log::sortedOrder(logs, r.column, r.ascending, web)), r.order)
            << action_log::sortColumnLabel(r.column).toStdString() << " asc=" << r.ascending;
}

// Two stamps that cannot be read, one of them empty, have no instant to compare. They follow the
// readable one in loaded order, and turning the direction round must not swap them.
TEST(AuditActionLog, OnlyUnreadableTimestampsKeepTheirOrder) {
    const std::vector<ActionLog> logs{
        entry("bad one", "ROUTE_STARTED", "a", "access", "u"),
        entry("", "ROUTE_STARTED", "b", "access", "u"),
        entry("2026-03-14T09:00:00Z", "ROUTE_STARTED", "c", "access", "u"),
    };
    EXPECT_EQ(oneBased(action_log::sortedOrder(logs, SortColumn::timestamp, false, {})),
              (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(oneBased(action_log::sortedOrder(logs, SortColumn::timestamp, true, {})),
              (std::vector<int>{3, 1, 2}));
}

// A long log (its times read on several cores) in either direction: each time before the next
// by the instant it names, whatever its zone, equal instants in the order loaded, and the times
// that do not read last, in the order loaded.
TEST(AuditActionLog, LongLogSortsByInstant) {
    // For a given minute the first three forms name the same instant, the fourth is 250 ms later
    // and the fifth depends on the local zone. The last two cannot be read, one being no date at
    // all and the other a day that does not exist. No zone is pinned, since the checks below
    // compare parsed instants and hold in whichever zone applies.
    const char* const forms[] = {"2026-03-14T09:%1:00Z",      "2026-03-14T10:%1:00+01:00",
                                 "2026-03-14T04:%1:00-05:00", "2026-03-14T09:%1:00.250Z",
                                 "2026-03-14T09:%1:00",       "not a time %1",
                                 "2026-02-30T09:%1:00Z"};
    std::vector<ActionLog> logs;
    // n % 7 picks the form and n / 7 the minute, so entries 0, 1 and 2 all mean 09:00 UTC. The
    // minutes start again after 420 entries, which spreads equal instants over the whole list,
    // where a sort done in parts could lose their loaded order.
    for (int n = 0; n < 20000; ++n) {
        // The minute is padded to two digits; "09:5:00" would not be a valid time and would turn
        // readable forms into unreadable ones.
        const QString stamp =
            QString::fromLatin1(forms[n % 7]).arg((n / 7) % 60, 2, 10, QChar('0'));
        logs.push_back(entry(stamp.toUtf8().constData(), "ROUTE_STARTED", "r", "access", "u"));
    }
    for (const bool ascending : {false, true}) {
        const std::vector<int> order =
            action_log::sortedOrder(logs, SortColumn::timestamp, ascending, {});
        ASSERT_EQ(order.size(), logs.size());
        // With the size already equal, finding no index twice proves that the order is a
        // permutation: nothing lost and nothing repeated.
        std::vector<bool> seen(logs.size());
        for (std::size_t r = 0; r < order.size(); ++r) {
            ASSERT_FALSE(seen[std::size_t(order[r])]);
            seen[std::size_t(order[r])] = true;
            if (r == 0)
                continue;
            // Checking neighbours is enough, because the rules below then carry along the whole
            // list.
            const auto a = action_log::parseTimestamp(logs[std::size_t(order[r - 1])].timestamp);
            const auto b = action_log::parseTimestamp(logs[std::size_t(order[r])].timestamp);
            // Fails only when an unreadable time stands directly before a readable one, which
            // would mean the unreadable ones are not gathered at the end.
            ASSERT_TRUE(a || !b) << r;
            if (a && b && a->micros != b->micros) {
                // Reads as "earlier first exactly when ascending", so one line serves both
                // directions.
                EXPECT_EQ(a->micros < b->micros, ascending) << r;
            } else if (bool(a) == bool(b)) {
                // Reached for equal instants and for two unreadable times. The lower loaded index
                // comes first whichever way the column is sorted.
                EXPECT_LT(order[r - 1], order[r]) << r;
            }
        }
    }
}

// The name ends at the first @, so "a@b@c" gives "a" and "@b.c" gives an empty text. The web user
// stands in only for an empty user and is cut the same way; "system" stays although a web user is
// set.
TEST(AuditActionLog, UserText) {
    struct Row {
        const char* user;
        std::optional<QString> web;
        const char* shown;
    };
    const Row rows[] = {
        {"a@b.c", std::nullopt, "a"},
        {"a@b@c", std::nullopt, "a"},
        {"@b.c", std::nullopt, ""},
        {"system", QStringLiteral("x@y"), "system"},
        {"", QStringLiteral("x@y"), "x"},
        {"", QStringLiteral("plain"), "plain"},
        {"", QString(), ""},
        {"", std::nullopt, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(action_log::formatUser(r.user, r.web), r.shown) << r.user;
}

TEST(AuditActionLog, TotalsAndChangeCounts) {
    // The errors are entries 3 and 5 and the warning is entry 6. The total also counts the INFO
    // entries.
    const auto t = action_log::totals(nine());
    EXPECT_EQ(t.total, 9);
    EXPECT_EQ(t.errors, 2);
    EXPECT_EQ(t.warnings, 1);

    // nine() returns a new list on each call, so changing this copy cannot disturb the other
    // tests.
    ActionLog log = nine()[0];
    EXPECT_EQ(action_log::changesSummary(log), "-");
    // An empty map of changes must read the same as no map at all. It also has to be set here
    // before the lines below can add to it.
    log.changes = ChangeDetails{};
    EXPECT_EQ(action_log::changesSummary(log), "-");
    log.changes->push_back({QStringLiteral("name"), ChangeDetail{}});
    EXPECT_EQ(action_log::changesSummary(log), "1 change");
    log.changes->push_back({QStringLiteral("a"), ChangeDetail{}});
    log.changes->push_back({QStringLiteral("b"), ChangeDetail{}});
    EXPECT_EQ(action_log::changesSummary(log), "3 changes");
}

// Records keep the order they were loaded in, whatever the table's sorting, and parts an entry
// lacks, such as changes and error, leave no key behind.
TEST(AuditActionLog, ExportIsTheIndentedArrayInLoadedOrder) {
    const std::vector<ActionLog> logs{
        entry("2026-03-14T09:00:00Z", "ROUTE_CREATED", "R", "access", "u"),
        entry("2026-03-15T09:00:00Z", "ROUTE_STOPPED", "S", "services", "v"),
    };
    const QByteArray doc = action_log::exportDocument(logs);
    // The text runs on into the second record's stamp, so the match proves the order as well as
    // the first record's key order and indentation. The id was given as the number 1 and is
    // written as the text "1".
    const char* first = R"([
  {
    "timestamp": "2026-03-14T09:00:00Z",
    "level": "INFO",
    "action": "ROUTE_CREATED",
    "route": {
      "id": "1",
      "name": "R",
      "data_source": "",
      "data_source_filter": "",
      "refresh_period": "Off",
      "start_on_boot": false
    },
    "user": "u",
    "status": "SUCCESS",
    "connection_mode": "access"
  },
  {
    "timestamp": "2026-03-15T09:00:00Z",)";
    EXPECT_TRUE(doc.startsWith(first)) << doc.toStdString();
    // The document ends at the bracket, with no line break after it.
    EXPECT_TRUE(doc.endsWith("\"connection_mode\": \"services\"\n  }\n]")) << doc.toStdString();
    EXPECT_EQ(action_log::exportFileName(QDate(2026, 3, 4)), "action_logs_2026-03-04.json");
}

// --- the detail dialog's content ---------------------------------------------------------------

Json fullEntry(const char* mode) {
    // A hop whose three fields are null counts as automatic. The pu2 hop below differs only by an
    // empty ip instead of null, which is enough to make it not automatic.
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    // Holds each optional part, so a test can remove one and see what disappears. The name is
    // empty so that the title has to use the id, and the status is in lower case so that its
    // capitals in the dialog are seen to be added.
    return Json{{"timestamp", "2026-03-14T09:00:00Z"},
                {"level", "INFO"},
                {"action", "ROUTE_EDITED"},
                {"route",
                 {{"id", 12},
                  {"name", ""},
                  {"data_source", "network_interface_eth0"},
                  {"data_source_filter", "src 10.0.0.0/8"},
                  {"route_constraint",
                   {{"pu1", automatic},
                    {"pu2", {{"country", nullptr}, {"ip", ""}, {"continent", nullptr}}},
                    {"ps1", automatic},
                    {"ps2", automatic},
                    {"pr", {{"country", "Germany"}, {"ip", nullptr}, {"continent", nullptr}}}}},
                  {"route",
                   {{"id", 7},
                    {"pu1", "10.1.1.1"},
                    {"pu2", nullptr},
                    {"ps1", nullptr},
                    {"ps2", nullptr},
                    {"pr", nullptr},
                    {"status", "ROUTE_ACTIVE"},
                    {"service", nullptr},
                    {"mode", "privacy"}}},
                  {"refresh_period", "1h"},
                  {"start_on_boot", true}}},
                {"user", "demo@quorvane.example"},
                {"status", "partial"},
                {"changes", {{"data_source", {{"old", "a"}, {"new", "b"}}}}},
                {"error", "Exit node did not answer"},
                {"connection_mode", mode}};
}

// Keeps the order in which sections() returns them, so the comparisons pin both which sections
// appear and where they stand.
std::vector<QString> headings(const ActionLog& log) {
    std::vector<QString> out;
    for (log_details::Section s : log_details::sections(log))
        out.push_back(log_details::sectionHeading(s));
    return out;
}

TEST(AuditLogDetails, SectionsFollowWhatTheEntryHolds) {
    using V = std::vector<QString>;
    const ActionLog full = ActionLog::fromJson(fullEntry("access"));
    EXPECT_EQ(headings(full), (V{"General", "Route Params", "Route Constraint",
                                 "Connected Route Details", "Changes", "Errors"}));

    // The flags say which optional parts are left in the entry. General and Route Params appear
    // even when none is.
    struct Row {
        bool constraint, route, changes, error;
        V expected;
    };
    const Row rows[] = {
        {false, false, false, false, V{"General", "Route Params"}},
        {true, false, false, false, V{"General", "Route Params", "Route Constraint"}},
        {false, true, false, false, V{"General", "Route Params", "Connected Route Details"}},
        {false, false, true, false, V{"General", "Route Params", "Changes"}},
        {false, false, false, true, V{"General", "Route Params", "Errors"}},
    };
    for (const Row& r : rows) {
        // A new copy for each row, as parts removed for one row would otherwise stay missing in
        // the next.
        ActionLog log = full;
        if (!r.constraint)
            log.route.routeConstraint.reset();
        if (!r.route)
            log.route.route.reset();
        if (!r.changes)
            log.changes.reset();
        if (!r.error)
            log.error.reset();
        EXPECT_EQ(headings(log), r.expected);
    }
    ActionLog emptyChanges = full;
    emptyChanges.changes = ChangeDetails{};
    // Five are left of the full entry's six.
    EXPECT_EQ(headings(emptyChanges).size(), 5u); // an empty changes map is no section
}

TEST(AuditLogDetails, RowsTitleAndHopsByMode) {
    const ActionLog access = ActionLog::fromJson(fullEntry("access"));
    const ActionLog services = ActionLog::fromJson(fullEntry("services"));
    EXPECT_EQ(log_details::dialogTitle(access), "Log Details - Route #12");

    std::vector<std::pair<QString, QString>> general;
    for (const auto& r : log_details::generalRows(access))
        general.emplace_back(r.label, r.value);
    // The stamp is shown in UTC and the status in capitals. The user is shown whole, unlike
    // formatUser, which would cut it to "demo".
    EXPECT_EQ(general,
              (std::vector<std::pair<QString, QString>>{{"Timestamp", "2026-03-14 09:00:00"},
                                                        {"Mode", "Access"},
                                                        {"Action", "Edited"},
                                                        {"Status", "PARTIAL"},
                                                        {"User", "demo@quorvane.example"}}));

    auto labels = [](const ActionLog& log) {
        std::vector<QString> out;
        for (const auto& r : log_details::routeParamRows(log))
            out.push_back(r.label + ": " + r.value);
        return out;
    };
    EXPECT_EQ(labels(access),
              (std::vector<QString>{"ID: 12", "Name: ", "Data Source: network_interface_eth0",
                                    "Source Filter: src 10.0.0.0/8", "Destination Filter: []",
                                    "Refresh Period: 1h", "Start on Boot: true"}));
    // One row fewer than the seven of access mode.
    EXPECT_EQ(labels(services).size(), 6u);
    EXPECT_EQ(log_details::generalRows(services)[1].value, "Services");

    auto hops = [](const ActionLog& log) {
        std::vector<QString> out;
        // The automatic flag is printed beside the text because an empty text alone would not tell
        // PU2, which has an empty ip, from a hop left to automatic choice.
        for (const auto& h : log_details::constraintHops(log))
            out.push_back(h.name + "=" + h.text + (h.automatic ? " (auto)" : ""));
        return out;
    };
    EXPECT_EQ(hops(access),
              (std::vector<QString>{"PU1=Automatic (auto)", "PU2=", "PS1=Automatic (auto)",
                                    "PS2=Automatic (auto)", "PR=Country: Germany"}));
    // Services mode lists four hops where access mode lists five.
    EXPECT_EQ(hops(services).size(), 4u);
}

// A floating-point number keeps its ".0", which tells 2.0 from 2, and texts lose their quotes.
// Object keys stay in the order they were written: "b" comes before "a" in the last row.
TEST(AuditLogDetails, ValueTextForms) {
    const std::pair<Json, const char*> cases[] = {
        {Json(2), "2"},
        {Json(2.0), "2.0"},
        {Json(0.1), "0.1"},
        {Json(-3.5), "-3.5"},
        {Json(true), "true"},
        {Json(false), "false"},
        {Json(nullptr), "null"},
        {Json("text"), "text"},
        {Json::array({1, "a"}), "[1, a]"},
        {Json::array(), "[]"},
        {Json{{"k", {{"x", 1}}}}, "{k: {x: 1}}"},
        {Json{{"b", 1}, {"a", Json::array({true, nullptr})}}, "{b: 1, a: [true, null]}"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(log_details::valueText(value), text) << value.dump();

    // The ports are left unset and must still be printed, as null, after the two parts that are
    // filled in.
    QuorvanePlatformDestinationConstraints filter;
    filter.protocols = Json{{"protocol", "tcp"}};
    filter.addresses = Json{{"any", true}, {"values", Json::array()}};
    ActionLog log = ActionLog::fromJson(fullEntry("access"));
    log.route.destinationFilters = {filter};
    // Row 4 is the destination filter, counted from zero in the order checked by the labels test
    // above.
    EXPECT_EQ(log_details::routeParamRows(log)[4].value,
              "[{protocols: {protocol: tcp}, addresses: {any: true, values: []}, ports: null}]");

    EXPECT_EQ(log_details::changeHeading("data_source"), "DATA SOURCE");
    EXPECT_EQ(log_details::changeHeading("name"), "NAME");
}

TEST(AuditLogDetails, RecordedRouteAsText) {
    const ActionLog log = ActionLog::fromJson(fullEntry("access"));
    // Each key gets its own line, null values included, and the last line ends with a line break
    // too.
    EXPECT_EQ(log_details::prettyPrintJson(log.route.route->toJson()),
              "id: 7\npu1: 10.1.1.1\npu2: null\nps1: null\nps2: null\npr: null\n"
              "status: ROUTE_ACTIVE\nservice: null\nmode: privacy\n");
    // Only the service object is opened into indented lines. Inside it lists and objects stay on
    // one line, while a list at the top level is reduced to its length, so "hops" gives "[3
    // items]".
    const Json withService{
        {"id", 7},
        {"service", {{"name", "Git"}, {"ports", {22, 443}}, {"meta", {{"a", 1}}}}},
        {"hops", {1, 2, 3}}};
    EXPECT_EQ(
        log_details::prettyPrintJson(withService),
        "id: 7\nservice:\n  name: Git\n  ports: [22, 443]\n  meta: {a: 1}\nhops: [3 items]\n");
    EXPECT_EQ(log_details::prettyPrintJson(Json::object()), "");
}

} // namespace
