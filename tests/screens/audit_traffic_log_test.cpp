// The traffic log tab against the simulated service: the first window, custom ranges, a failure
// after a success, the route details and the folder change.
#include <ctime>

#include <QComboBox>

#include "app/components/qv_chip.h"
#include "app/components/qv_table.h"
#include "app/providers/logs_provider.h"
#include "app/screens/logs/traffic_log_page.h"
#include "app/utils/shell_ports.h"
#include "tests/support/screen_fixture.h"

namespace {

// Gives a time on 14 March 2026 in milliseconds since the epoch, the unit the entries' timestamps
// use. Being in UTC, it is one hour behind the Berlin times the table shows on that day.
std::int64_t utc(int h, int m) {
    return QDateTime(QDate(2026, 3, 14), QTime(h, m), Qt::UTC).toMSecsSinceEpoch();
}

// Builds one traffic entry in the service's form. Several entries may share a uuid and id, and the
// page then joins them into one route.
Json entry(const char* uuid, int id, std::int64_t start, std::int64_t end, double down, double up,
           Json visited) {
    return Json{{"route_uuid", uuid},
                {"route_id", id},
                {"vantrel", "203.0.113." + std::to_string(id)},
                {"visited", std::move(visited)},
                {"consumption", {{"down_bytes", down}, {"up_bytes", up}}},
                {"timestamp_start", start},
                {"timestamp_end", end}};
}

// Makes the list of visited services from name and count pairs, keeping their order, which decides
// how the names are listed in the table.
Json visits(std::initializer_list<std::pair<const char*, int>> list) {
    Json out = Json::array();
    for (const auto& [service, n] : list)
        out.push_back(Json{{"service", service}, {"count", n}});
    return out;
}

// Three entries for two routes. The two of uuid-a join to run from 08:00 to 09:10 with 1125 + 1000
// = 2125 bytes down and 500 up, and git gets 2 + 3 = 5 visits. uuid-b has five services, enough
// for the table to shorten the list.
Json threeEntries() {
    return Json::array(
        {entry("uuid-a", 1, utc(8, 0), utc(8, 30), 1125, 500, visits({{"git", 2}})),
         entry("uuid-b", 2, utc(7, 0), utc(9, 0), 2.5e9, 1e6,
               visits({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}})),
         entry("uuid-a", 1, utc(8, 30), utc(9, 10), 1000, 0, visits({{"git", 3}, {"wiki", 1}}))});
}

class TrafficLogTab : public qvtest::ScreenTest {
protected:
    // Local times of the table and the dialog are Berlin's.
    static void SetUpTestSuite() {
        // The zone belongs to the whole process, and tzset() makes the C library read the new
        // value.
        ScreenTest::SetUpTestSuite();
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    static void TearDownTestSuite() {
        // Removes the setting so that suites run later in the same process do not inherit Berlin
        // time.
        qunsetenv("TZ");
        tzset();
    }
    void SetUp() override {
        ScreenTest::SetUp();
        link();
        // Replaces the service's answer: the requested window is echoed back and the entries are
        // those held by the fixture at the time of the call. The entries are not filtered by the
        // window, so a test changes what is shown by assigning to the member and loading again.
        engine->overrideHandler("get_traffic_logs", [this](qv::sim::SimEngine&, const Json& d) {
            return qv::sim::SimReply::ok(Json{{"trafficLogs",
                                               {{"timestamp_start", d["timestampStart"]},
                                                {"timestamp_end", d["timestampEnd"]},
                                                {"route_entries", entries}}}});
        });
    }
    TrafficLogPage* open() {
        auto* screen = show(new TrafficLogPage(get<LogsProvider>()), QSize(1200, 720));
        settle();
        return screen;
    }
    // Returns a null value when nothing was asked yet, so a comparison fails cleanly instead of
    // reading the end of an empty list.
    Json lastWindow() const {
        const auto asked = sent("get_traffic_logs");
        return asked.empty() ? Json() : asked.back();
    }
    // The window expected for a period that ends now; 86,400 seconds becomes 86,400,000
    // milliseconds. It is compared exactly, which works because the fixture's clock gives the page
    // and the test the same "now".
    Json windowBack(std::int64_t seconds) const {
        const std::int64_t now = clock.now().toMSecsSinceEpoch();
        return Json{{"timestampStart", now - seconds * 1000}, {"timestampEnd", now}};
    }
    // Drives the period box by keyboard without opening its list: Home takes the first period and
    // End the last, the custom range.
    void choose(int key) {
        auto* box = find<QComboBox>("periodBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key(key));
        settle();
    }
    // Read by the handler on each request, so a new value takes effect with the next load.
    Json entries = threeEntries();
};

// Checks the joined routes, their order and the formatting. uuid-a comes first because it ends at
// 09:10, after uuid-b at 09:00. Units step by 1000: 2125 bytes read as 2.13 KB, and with the 500
// sent the total of 2625 reads as 2.63 KB.
TEST_F(TrafficLogTab, FirstLoadShowsTheLast24HoursByRoute) {
    auto* screen = open();
    EXPECT_EQ(count("get_traffic_logs_folder"), 1);
    ASSERT_EQ(count("get_traffic_logs"), 1);
    EXPECT_EQ(lastWindow(), windowBack(86'400));
    EXPECT_EQ(find<QComboBox>("periodBox")->currentText(), "Last 24 Hours");
    EXPECT_FALSE(has("customRangeChip"));
    EXPECT_EQ(textOf("logFolderPath"), "/var/log/quorvaned/traffic");
    EXPECT_EQ(textOf("trafficTotalRoutes"), "Total Routes: 2");
    EXPECT_EQ(textOf("trafficTotalDownload"), "Download: 2.50 GB");
    EXPECT_EQ(textOf("trafficTotalUpload"), "Upload: 1.00 MB");
    EXPECT_TRUE(find("exportTrafficButton")->isEnabled());

    QVTable* table = screen->table();
    ASSERT_EQ(table->rowCount(), 2);
    struct Cell {
        int row, column;
        const char* text;
    };
    for (const Cell& c :
         {Cell{0, 0, "1"}, Cell{0, 1, "203.0.113.1"},
          Cell{0, 2, "2026-03-14 09:00:00 2026-03-14 10:10:00"}, Cell{0, 3, "1h 10m"},
          Cell{0, 4, "2.13 KB"}, Cell{0, 5, "500.0 B"}, Cell{0, 6, "2.63 KB"},
          Cell{0, 7, "2 services git, wiki"}, Cell{1, 0, "2"}, Cell{1, 3, "2h 0m"},
          Cell{1, 6, "2.50 GB"}, Cell{1, 7, "5 services a, b, c + 2 more"}})
        EXPECT_EQ(table->displayedText(c.row, c.column), c.text) << c.row << "," << c.column;
}

TEST_F(TrafficLogTab, AnAnswerWithoutEntries) {
    entries = Json::array();
    open();
    EXPECT_TRUE(visibleTexts().contains("No traffic logs found"));
    EXPECT_TRUE(visibleTexts().contains("No traffic data"));
    // Unlike the action log, this tab keeps its totals on an empty answer and shows zero.
    EXPECT_EQ(textOf("trafficTotalRoutes"), "Total Routes: 0");
    EXPECT_FALSE(find("exportTrafficButton")->isEnabled());
}

TEST_F(TrafficLogTab, CustomRangeAppliedThenCancelled) {
    open();
    choose(Qt::Key_End); // "Custom Range"
    ASSERT_TRUE(has("customDateRangeModal"));
    EXPECT_EQ(count("get_traffic_logs"), 1); // nothing loads while the dialog is open
    click("applyButton");
    EXPECT_FALSE(has("customDateRangeModal"));
    // Apply was pressed without picking anything, so the dialog's default of seven days is used: 7
    // × 86,400 = 604,800 seconds.
    EXPECT_EQ(lastWindow(), windowBack(604'800));
    ASSERT_TRUE(has("customRangeChip"));
    EXPECT_EQ(find<QVChip>("customRangeChip")->text(), "Mar 07 - Mar 14, 2026");

    choose(Qt::Key_Home); // "Last 1 Hour"
    EXPECT_EQ(lastWindow(), windowBack(3'600));
    EXPECT_FALSE(has("customRangeChip"));
    choose(Qt::Key_End);
    ASSERT_TRUE(has("customDateRangeModal"));
    EXPECT_EQ(textOf("startDateValue"), "Mar 07, 2026 09:30"); // the range applied before
    const int loads = count("get_traffic_logs");
    click("cancelButton");
    // Cancelling falls back to the 24 hour period, not to the "Last 1 Hour" chosen just before,
    // and that fallback costs one load of its own.
    EXPECT_EQ(find<QComboBox>("periodBox")->currentText(), "Last 24 Hours");
    EXPECT_EQ(count("get_traffic_logs"), loads + 1);
    EXPECT_EQ(lastWindow(), windowBack(86'400));
}

TEST_F(TrafficLogTab, AFailureKeepsTheLastLogForTotalsAndExport) {
    std::vector<qv::shell_ports::ExportDocument> saved;
    qv::shell_ports::install(qv::shell_ports::Documents{
        [&](qv::shell_ports::ExportDocument doc) -> QCoro::Task<std::optional<QString>> {
            saved.push_back(doc);
            co_return std::nullopt;
        }});
    open();
    // Fails a single request, after the first load succeeded: Refresh meets the error and the
    // later Retry gets through.
    engine->failWith("get_traffic_logs", "platform",
                     Json{{"platform_code", "ERR_NETWORK"}, {"message", "No route to host"}}, 1);
    click("refreshTrafficButton");
    EXPECT_TRUE(has("retryButton"));
    EXPECT_TRUE(textOf("loadErrorText").contains("No route to host")) << textOf("loadErrorText");
    // The table gives way to the error, but the totals still describe the log from the first load,
    // which is also what the export writes.
    EXPECT_EQ(textOf("trafficTotalRoutes"), "Total Routes: 2");
    ASSERT_TRUE(find("exportTrafficButton")->isEnabled());
    click("exportTrafficButton");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].fileName, "traffic_logs_2026-03-14.json");
    // The file holds the three entries as the service sent them, not the two joined routes of the
    // table.
    EXPECT_EQ(json::parse(saved[0].content.toStdString())["route_entries"].size(), 3u);
    // Takes out the sink, which refers to the local vector, before the test ends.
    qv::shell_ports::install(qv::shell_ports::Documents{});

    click("retryButton");
    EXPECT_TRUE(has("trafficLogTable"));
    EXPECT_FALSE(has("retryButton"));
}

// A long log (its index and row keys made side by side) shows every route, latest end first,
// and opens the details of the route whose row was tapped.
TEST_F(TrafficLogTab, ALongLogShowsEveryRouteAndItsDetails) {
    constexpr int kRoutes = 6000;
    entries = Json::array();
    for (int n = 0; n < kRoutes; ++n) {
        const std::string uuid = "uuid-" + std::to_string(n);
        // Each route ends one second after the one before, so the last one made comes first in the
        // table. Row 0 shows id 6000, row 3000 shows id 3000 and row 5999 shows id 1.
        entries.push_back(entry(uuid.c_str(), n + 1, utc(7, 0), utc(8, 0) + n * 1000, 1, 1,
                                visits({{"git", 1}})));
    }
    auto* screen = open();
    EXPECT_EQ(textOf("trafficTotalRoutes"), "Total Routes: 6000");
    QVTable* table = screen->table();
    ASSERT_EQ(table->rowCount(), kRoutes);
    for (const int row : {0, 1, kRoutes / 2, kRoutes - 1})
        EXPECT_EQ(table->displayedText(row, 0), QString::number(kRoutes - row)) << row;
    // The key holds the uuid, which counts from 0, while ids count from 1: "uuid-5999" opens route
    // 6000.
    click("traffic-uuid-5999-details");
    ASSERT_TRUE(has("trafficRouteDetailsModal"));
    EXPECT_EQ(find<QVModal>("trafficRouteDetailsModal")->title(), "Route 6000 Details");
}

TEST_F(TrafficLogTab, RouteDetails) {
    open();
    click("traffic-uuid-a-details");
    ASSERT_TRUE(has("trafficRouteDetailsModal"));
    EXPECT_EQ(find<QVModal>("trafficRouteDetailsModal")->title(), "Route 1 Details");
    // The values are those of the joined route: the start comes from its first entry, the end from
    // its second, and the byte counts are sums.
    const std::pair<const char*, const char*> rows[] = {
        {"Route UUID", "uuid-a"},
        {"Route ID", "1"},
        {"Public IP", "203.0.113.1"},
        {"Start Time", "2026-03-14 09:00:00"},
        {"End Time", "2026-03-14 10:10:00"},
        {"Duration", "1h 10m"},
        {"Download", "2.13 KB"},
        {"Upload", "500.0 B"},
        {"Total", "2.63 KB"},
    };
    for (const auto& [label, value] : rows)
        EXPECT_EQ(textOf(QStringLiteral("trafficDetail-") + label), value) << label;
    EXPECT_EQ(find<QVChip>("visits-git")->text(), "5 visits");
    EXPECT_EQ(find<QVChip>("visits-wiki")->text(), "1 visits");
    click("trafficDetailsClose");
    EXPECT_FALSE(has("trafficRouteDetailsModal"));

    // A route without visits shows a placeholder where the service chips would be. The new entry
    // reaches the page through Refresh.
    entries = Json::array({entry("uuid-c", 7, utc(8, 0), utc(9, 0), 0, 0, Json::array())});
    click("refreshTrafficButton");
    click("traffic-uuid-c-details");
    EXPECT_TRUE(has("noServicesVisited"));
}

TEST_F(TrafficLogTab, FolderChange) {
    open();
    click("changeLogPathButton");
    find<QLineEdit>("logFolderField")->setText("  /var/log/t2 ");
    click("logFolderSave");
    EXPECT_EQ(sent("set_traffic_logs_folder"),
              (std::vector<Json>{{{"trafficLogFolder", "/var/log/t2"}}}));
    // A change is followed by reading the folder back and loading the log again, so each count
    // goes from 1 to 2.
    EXPECT_EQ(count("get_traffic_logs_folder"), 2);
    EXPECT_EQ(count("get_traffic_logs"), 2);
    EXPECT_EQ(textOf("logFolderPath"), "/var/log/t2");
    EXPECT_EQ(lastNotice(), "Log path updated to: /var/log/t2");

    // The current folder and an empty field both count as no change.
    for (const char* unchanged : {"/var/log/t2", ""}) {
        click("changeLogPathButton");
        find<QLineEdit>("logFolderField")->setText(unchanged);
        click("logFolderSave");
    }
    click("changeLogPathButton");
    find<QLineEdit>("logFolderField")->setText("logs/here");
    click("logFolderSave");
    // Still the one request from the first save: the unchanged, empty and relative inputs were
    // stopped before the service.
    EXPECT_EQ(sent("set_traffic_logs_folder").size(), 1u);
    EXPECT_EQ(lastNotice(), "Failed to update: The folder must be an absolute path.");

    // The failure is set on reading the folder back, not on the request that changes it. The
    // change is still reported as failed, and the shown path stays at the last one read.
    engine->failWith("get_traffic_logs_folder", "sdk",
                     Json{{"code", 1010}, {"message", "Folder unreadable"}}, 1);
    click("changeLogPathButton");
    find<QLineEdit>("logFolderField")->setText("/var/log/t3");
    click("logFolderSave");
    EXPECT_TRUE(lastNotice().startsWith("Failed to update: ")) << lastNotice();
    EXPECT_TRUE(lastNotice().contains("Folder unreadable")) << lastNotice();
    EXPECT_EQ(textOf("logFolderPath"), "/var/log/t2");
}

} // namespace
