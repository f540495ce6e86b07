// The Anonymisation Platform Access page and its panel: the refresh by the chosen period, the
// error view, the options and their refusals, the notice without rules, import and export, and
// the session-expired view.
#include <QFile>

#include "app/components/qv_table.h"
#include "app/screens/platform_access/platform_access_page.h"
#include "tests/screens/platform_access_support.h"

namespace {

using namespace std::chrono_literals;

// These tests drive the platform access page, or its panel alone, with clicks and simulated time,
// and judge it by the widgets shown, the notices and the requests the simulated engine received.
// Rules and platform data are already fetched when a test starts, so a change to the engine's
// state or a planned failure shows only after another fetch. Failures and holds are set before the
// action that sends the request. Period tests open the whole page, which fetches by itself, while
// option, import and export tests show the panel alone.
class PlatformAccessPageTest : public qvtest::PlatformAccessScreenTest {
protected:
    // Whole fetches of the platform data the service has seen.
    std::size_t dataFetches() const { return sent("get_data_source").size(); }
    // The page is returned before its first requests are answered, so callers settle or wait
    // before they look at it.
    PlatformAccessPage* open() {
        return show(
            new PlatformAccessPage(platform(), global(), access(), token(), periods(), router()),
            kWide);
    }
    // The file is closed, and so flushed, when f goes out of scope, before an import reads it.
    // EXPECT_TRUE stands here because ASSERT_TRUE cannot be used in a function that returns a
    // value.
    QString writeFile(const char* name, const QByteArray& text) {
        const QString path = dir.file(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The path goes into pickedFile before the click, so that the choice is in place when the
    // import wants a file.
    void importFile(const QString& path) {
        pickedFile = path;
        click(QStringLiteral("importRulesButton"));
        settle();
    }
};

} // namespace

TEST_F(PlatformAccessPageTest, FetchesByThePeriodWithOneTimer) {
    // Each pair holds the further time to let pass and the total of data fetches since the page
    // opened. With "10s" the checks fall at 0, 10, 20 and 30 s and expect 1, 2, 3 and 4; a second
    // timer would overshoot. With "Off" the opening fetch stays the only one after 120 s.
    const struct {
        const char* period;
        std::vector<std::pair<std::chrono::milliseconds, std::size_t>> timeline;
    } rows[] = {
        {"10s", {{0ms, 1}, {10s, 2}, {10s, 3}, {10s, 4}}},
        {"Off", {{0ms, 1}, {120s, 1}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.period);
        // The period is chosen before the page is opened, so the page starts with it.
        periods().updateSelectedRefreshPeriod(QString::fromLatin1(r.period));
        engine->clearReceived();
        const std::size_t before = dataFetches();
        const std::size_t rulesBefore = sent("get_platform_route_constraint").size();
        open();
        settle();
        std::vector<QString> order;
        // Other requests are left out. Comparing the whole list checks the order and also that
        // opening sends each of the two just once.
        for (const auto& request : engine->received())
            if (request.procedure == QLatin1String("get_platform_route_constraint") ||
                request.procedure == QLatin1String("get_data_source"))
                order.push_back(request.procedure);
        EXPECT_EQ(order, (std::vector<QString>{"get_platform_route_constraint", "get_data_source"}))
            << "the rules first, the data fetch after them";
        for (const auto& [after, expected] : r.timeline) {
            advance(after);
            EXPECT_EQ(dataFetches() - before, expected) << after.count() << " ms more";
        }
        // The rules were read at opening, so the data fetches that follow, three of them in the
        // "10s" row, must not ask for them again.
        EXPECT_EQ(sent("get_platform_route_constraint").size() - rulesBefore, 1u);
        show(new QWidget); // the page goes
        const std::size_t atClose = dataFetches();
        // A timer that outlived the page would fire about six times in 60 s at the "10s" period
        // and raise the count.
        advance(60s);
        EXPECT_EQ(dataFetches(), atClose);
    }
}

TEST_F(PlatformAccessPageTest, AFailedRulesFetchShowsTheErrorUntilTheRulesAreRead) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    // The final 2 limits the failure to two requests. The third reading of the rules, which
    // follows the data fetch at 10 s, is answered normally.
    engine->failWith(QStringLiteral("get_platform_route_constraint"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "broken"}}, 2);
    open(); // the rules are asked for again after the first data fetch: both fail
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("errorView")); }));
    // The user gets the general text for this code, not the engine's own word "broken".
    EXPECT_EQ(textOf(QStringLiteral("errorView")), "Application encountered an unknown error.");
    EXPECT_FALSE(has(QStringLiteral("platformRulesTable")));
    advance(10s); // the next data fetch asks for the rules again, and they come
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(QStringLiteral("platformRulesTable")));
    EXPECT_TRUE(has(row(1, "name")));
}

TEST_F(PlatformAccessPageTest, AnErrorEndsOnlyWithTheSuccessOfTheReadThatFailed) {
    periods().updateSelectedRefreshPeriod(QStringLiteral("10s"));
    const Json broken{{"code", 1010}, {"message", "broken"}};
    // The data fetch fails while the rules are still being read; their late success must not
    // hide that failure.
    engine->hold(QStringLiteral("get_platform_route_constraint"));
    // Only the first data fetch fails. The hold above is set before the page opens, so the rules
    // request is caught and can be answered after that failure.
    engine->failWith(QStringLiteral("get_data_source"), QStringLiteral("sdk"), broken, 1);
    open();
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("errorView")); }));
    engine->release(QStringLiteral("get_platform_route_constraint"));
    settle();
    EXPECT_TRUE(has(QStringLiteral("errorView"))) << "the rules read did not fail";
    advance(10s); // the data fetch succeeds
    EXPECT_FALSE(has(QStringLiteral("errorView")));
    EXPECT_TRUE(has(row(1, "name")));

    // The other way round: the rules fail, the data keeps coming, and the error stays until the
    // rules are read.
    show(new QWidget);
    // Showing an empty widget first removes the old page, whose timer could otherwise use up one
    // of the two failures. They are meant for the new page's reading at opening and the one after
    // its first data fetch.
    engine->failWith(QStringLiteral("get_platform_route_constraint"), QStringLiteral("sdk"), broken,
                     2);
    open();
    settle();
    ASSERT_TRUE(has(QStringLiteral("errorView")));
    advance(10s); // data and a third reading of the rules succeed
    EXPECT_FALSE(has(QStringLiteral("errorView")));
}

TEST_F(PlatformAccessPageTest, OptionsAreRefusedWhileARuleRunsOrWithoutAutoRetry) {
    showPanel();
    // Auto retry must be off at the start, or the kill switch would not be refused for this
    // reason.
    ASSERT_FALSE(platform().autoRetry());
    click(QStringLiteral("killSwitchBox"));
    EXPECT_EQ(lastNotice(), "Kill switch requires auto reconnect to be enabled");
    EXPECT_FALSE(box(QStringLiteral("killSwitchBox"))->isChecked());
    click(QStringLiteral("autoRetryBox"));
    // The tick is waited for because the change goes to the engine as a request.
    ASSERT_TRUE(waitUntil([&] { return box(QStringLiteral("autoRetryBox"))->isChecked(); }));
    EXPECT_EQ(sent("set_auto_retry_params").size(), 1u);

    // Once a rule runs, the same click is refused before anything is sent: the box keeps its tick
    // and the count of requests stays at 1.
    connectRule(1);
    click(QStringLiteral("autoRetryBox"));
    EXPECT_EQ(lastNotice(), "Please firstly disconnect");
    EXPECT_TRUE(box(QStringLiteral("autoRetryBox"))->isChecked());
    EXPECT_EQ(sent("set_auto_retry_params").size(), 1u);
}

TEST_F(PlatformAccessPageTest, WithoutRulesTheNoticeAndItsBlankTableShow) {
    // Emptying the engine's rules is not enough, as the provider still holds those fetched in
    // SetUp. The fetch has to come before the panel is shown.
    engine->state().platformRouteConstraints = Json::object();
    ASSERT_TRUE(run(platform().fetchRouteConstraints()).ok());
    showPanel();
    EXPECT_TRUE(has(QStringLiteral("noRulesBlock")));
    EXPECT_EQ(textOf(QStringLiteral("noRulesText")),
              "You don't yet have any rules. Please create one if you want to use multiroute");
    EXPECT_FALSE(has(QStringLiteral("multiRouteButton")));
    EXPECT_EQ(find<PlatformRulesTable>(QStringLiteral("platformRulesTable"))->table()->rowCount(),
              0);
    EXPECT_EQ(textOf(QStringLiteral("platformTitle")), "Anonymisation Platform Access");
}

TEST_F(PlatformAccessPageTest, ImportTakesAWholeValidFileOrNothing) {
    showPanel();
    // All three imported rules carry the same Id 99, which must not decide their keys. Beside the
    // existing rules 1 and 2 they get 3, 4 and 5.
    const QByteArray rule = R"({"filterName": "%1", "dataSource": "network_interface_eth0",
        "refreshPeriod": "5m", "destinationFilters": [], "Id": 99})";
    QByteArray three = "[";
    // Each pass works on a copy because replace changes the array in place. A comma follows A and
    // B, and the closing bracket follows C.
    for (const char* name : {"A", "B", "C"})
        three += QByteArray(rule).replace("%1", name) + (name[0] == 'C' ? "]" : ",");
    importFile(writeFile("three.json", three));
    ASSERT_TRUE(waitUntil([&] { return platform().platformRoutes().size() == 5; }));
    EXPECT_EQ(platform().platformRoutes().keys(), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(textOf(row(5, "name")), "C");
    // One request is sent for each imported rule.
    EXPECT_EQ(sent("do_set_platform_route_constraint").size(), 3u);

    QByteArray many = "[";
    // The list has ten times the allowed 1000 rules but only about 30 kB of text, so the size
    // limit cannot be what refuses it.
    for (int i = 0; i < 10000; ++i)
        many += i ? ",{}" : "{}";
    // Each row breaks one rule of the import, and shown is only the start of the expected notice.
    // In the second row the first rule is valid and the second is not, which proves that a good
    // rule is not stored ahead of a bad one. The last row is an empty list padded with 1,126,400
    // spaces, so only its size, above 1,048,576 bytes, can refuse it.
    const struct {
        const char* name;
        QByteArray text;
        const char* shown;
    } refused[] = {
        {"one object", QByteArray(rule).replace("%1", "D"),
         "Invalid JSON format. The file holds no list of rules."},
        {"shell signs in a source",
         "[" + QByteArray(rule).replace("%1", "E") +
             R"(, {"dataSource": "network_interface_x;sh", "destinationFilters": []}])",
         "Invalid JSON format. Rule 2: the data source"},
        {"refresh out of the menu", R"([{"refreshPeriod": "9999h", "destinationFilters": []}])",
         "Invalid JSON format. Rule 1: the refresh period"},
        {"destination of the wrong shape", R"([{"destinationFilters": [1]}])",
         "Invalid JSON format. Rule 1: "},
        {"10,000 rules", many + "]", "Invalid JSON format. The file holds more than 1000 rules."},
        {"over 1 MiB", "[" + QByteArray(1100 * 1024, ' ') + "]",
         "Invalid JSON format. The file is larger than 1 MB."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Every row reuses one file name; opening it for writing drops the previous text.
        importFile(writeFile("refused.json", r.text));
        EXPECT_TRUE(lastNotice().startsWith(QString::fromLatin1(r.shown))) << lastNotice();
        // The totals left by the valid import, five rules and three requests, must stay as they
        // are after each refusal.
        EXPECT_EQ(platform().platformRoutes().size(), 5u);
        EXPECT_EQ(sent("do_set_platform_route_constraint").size(), 3u);
    }
}

TEST_F(PlatformAccessPageTest, ExportWritesNothingAndSaysSo) {
    showPanel();
    click(QStringLiteral("exportRulesButton"));
    EXPECT_EQ(lastNotice(), "Export not supported on this platform.");
    // The refusal comes before a file picker is opened.
    EXPECT_EQ(pickerOpened, 0);
}

TEST_F(PlatformAccessPageTest, AnExpiredSessionLocksThePanelUntilLoginOrStopRoutes) {
    engine->state().applicationMode = QStringLiteral("anonymisationPlatform");
    open();
    settle();
    // The first route's id is kept to check later which route is stopped first.
    const std::int64_t first = connectRule(1);
    connectRule(2);
    engine->pushTokenStatus(false);
    ASSERT_TRUE(waitUntil([&] { return has(QStringLiteral("sessionExpiredView")); }));
    EXPECT_EQ(textOf(QStringLiteral("sessionExpiredText")),
              "Your session has expired. Please log in again.");
    EXPECT_FALSE(has(QStringLiteral("platformRulesTable")));
    EXPECT_FALSE(has(QStringLiteral("errorView")));

    // A failing stop keeps the view and the flag.
    engine->failWith(QStringLiteral("do_route_stop"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "busy"}}, 1);
    click(QStringLiteral("stopRoutesButton"));
    ASSERT_TRUE(waitUntil([&] { return sent("do_route_stop").size() == 1; }));
    EXPECT_TRUE(has(QStringLiteral("sessionExpiredView")));
    EXPECT_TRUE(token().isChanged());
    EXPECT_NE(router().route(), AppRoute::signin);

    // The failed stop is dropped from the record, so the counts below cover the second click
    // alone: two running rules give two stops, beginning with the rule connected first, and two
    // rule requests.
    engine->clearReceived();
    click(QStringLiteral("stopRoutesButton"));
    ASSERT_TRUE(waitUntil([&] { return router().route() == AppRoute::signin; }));
    EXPECT_EQ(sent("do_route_stop").size(), 2u);
    EXPECT_EQ(sent("do_route_stop")[0]["routeId"], first);
    EXPECT_EQ(sent("do_set_platform_route_constraint").size(), 2u);
    EXPECT_FALSE(token().isChanged());
}

TEST_F(PlatformAccessPageTest, LoginAfterAnExpiredSessionKeepsTheRoutesRunning) {
    showPanel();
    connectRule(1);
    // The flag is set on the provider directly here, without a token status from the engine.
    token().setChanged(true);
    settle();
    ASSERT_TRUE(has(QStringLiteral("sessionExpiredView")));
    click(QStringLiteral("loginButton"));
    EXPECT_EQ(router().route(), AppRoute::signin);
    EXPECT_FALSE(token().isChanged());
    // Unlike the stop button, login clears the flag and leaves for the sign-in page without
    // sending a stop, so rule 1 stays active.
    EXPECT_TRUE(sent("do_route_stop").empty());
    EXPECT_EQ(platform().getRouteStatusByKey(1), UserRouteStatus::ROUTE_ACTIVE);
}
