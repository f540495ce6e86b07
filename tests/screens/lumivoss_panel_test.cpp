// The gateway page and its column against the simulated service: the first requests and the
// refresh, the start with its data sources, the stop in every state that offers it, the data
// source dialog, the locks while the gateway runs, and a double press.
#include <QScrollArea>
#include <QScrollBar>

#include "app/components/accessibility/announcement.h"
#include "app/components/qv_checkbox.h"
#include "app/components/qv_countdown_button.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/lumivoss_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/screens/lumivoss/data_source_dialog.h"
#include "app/screens/lumivoss/lumivoss_node_customization.h"
#include "app/screens/lumivoss/lumivoss_page.h"
#include "app/screens/lumivoss/lumivoss_panel.h"
#include "tests/support/screen_fixture.h"

namespace {

using namespace std::chrono_literals;

// The dialog test expects kEth0 to be the chosen source before it taps anything, and kWifi to be
// listed but not chosen until a tap.
const QString kEth0 = QStringLiteral("network_interface_eth0");
const QString kWifi = QStringLiteral("network_interface_wlp2s0");

// Puts the gateway page in front of the simulated service, signed in and on the lumivoss route. A
// test calls open(), presses widgets by their object names, and then compares the texts on the
// page, the requests the engine received and the state of the providers. The page is built on the
// same provider objects the accessors return, so a value a test sets on a provider reaches the
// page after settle().
class LumivossPanelTest : public qvtest::ScreenTest {
protected:
    // The page is not opened here, so that a test can first clear the engine's record or add
    // sources and still see the page's very first requests.
    void SetUp() override {
        ScreenTest::SetUp();
        scenario("signed-in");
        boot();
        router().navigateTo(AppRoute::lumivoss, /*forced=*/true);
        settle();
    }

    LumivossProvider& lumivoss() { return get<LumivossProvider>(); }
    PellatineAccessProvider& access() { return get<PellatineAccessProvider>(); }
    GlobalProvider& global() { return get<GlobalProvider>(); }
    AppRouterProvider& router() { return get<AppRouterProvider>(); }
    PageRefreshProvider& periods() { return get<PageRefreshProvider>(); }

    // The page member follows the latest page opened here. It is not reset when a test shows
    // another widget in its place, so it may be used only while that page is up.
    LumivossPage* open(QSize size = kWindowSize) {
        page = show(new LumivossPage(lumivoss(), access(), global(), periods(), router()), size);
        settle();
        return page;
    }
    QVButton* connectButton() { return find<QVButton>(QStringLiteral("connectButton")); }
    // Joins the two labels with nothing between them. The expected lines therefore have no space
    // after the colon for a plain source, "Selected data source:network_interface_eth0", but do
    // have one when the capture text comes first.
    QString sourceLine() {
        return textOf(QStringLiteral("dataSourceLead")) +
               textOf(QStringLiteral("dataSourceChosen"));
    }
    // Connect, and the gateway route up.
    std::int64_t connectLumivoss() {
        click(QStringLiteral("connectButton"));
        // The press sends the mode start first and the route start follows it, so the route delay
        // may run only once do_route_start is on record. A start left over from an earlier
        // connection would satisfy this wait at once, so a test that connects repeatedly clears
        // the record in between.
        EXPECT_TRUE(waitUntil([&] { return count(QStringLiteral("do_route_start")) > 0; }));
        advance(engine->routeDelay());
        EXPECT_EQ(lumivoss().getRouteStatus(), UserRouteStatus::ROUTE_ACTIVE);
        const auto& route = lumivoss().lumivossConstraint().quorvaneRoute;
        // Gives 0 when the provider holds no route.
        return route ? route->id : 0;
    }
    // Reads the last rule sent to the service rather than the provider's copy, so a test checks
    // the save itself. The result is a null Json when nothing has been saved since the record was
    // cleared.
    Json lastSaved() {
        const auto saves = sent("do_set_lumivoss_route_constraint");
        return saves.empty() ? Json() : saves.back()["lumivossRouteConstraint"];
    }

    LumivossPage* page = nullptr;
};

// Covers both refresh modes: with Auto the sources are fetched on opening and again after 30 s,
// with Off they are fetched once, and a closed page sends nothing more.
TEST_F(LumivossPanelTest, FirstRequestsAndTheRefreshByThePeriod) {
    // Drops the requests made while booting, so the order below starts with the page's own.
    engine->clearReceived();
    open(QSize(1200, 720));
    // Keeps just the two procedures whose order matters here; other requests may come between them
    // without upsetting the comparison.
    const auto order = [&] {
        std::vector<QString> out;
        for (const auto& r : engine->received())
            if (r.procedure == QLatin1String("get_lumivoss_route_constraint") ||
                r.procedure == QLatin1String("get_data_source"))
                out.push_back(r.procedure);
        return out;
    };
    EXPECT_EQ(order(), (std::vector<QString>{"get_lumivoss_route_constraint", "get_data_source"}));
    // Stops one second short of the period, so the next second alone must bring the second fetch:
    // 29 s gives 1, 30 s gives 2.
    advance(29s);
    EXPECT_EQ(count(QStringLiteral("get_data_source")), 1);
    advance(1s);
    EXPECT_EQ(count(QStringLiteral("get_data_source")), 2) << "Auto: every 30 s";
    // A wide window still shows the column alone.
    EXPECT_FALSE(has(QStringLiteral("accessMap")));
    EXPECT_EQ(page->column()->width(), 1200);

    // The first page has to go before the record is cleared and the period changed. Otherwise its
    // own requests would mix with those of the page opened under Off.
    show(new QWidget);
    engine->clearReceived();
    periods().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    open();
    EXPECT_EQ(order(), (std::vector<QString>{"get_lumivoss_route_constraint", "get_data_source"}))
        << "Off: the stored settings first, the one fetch last";
    // Long enough for four fetches at the 30 s period, so one that still ran would show.
    advance(120s);
    EXPECT_EQ(count(QStringLiteral("get_data_source")), 1) << "Off: one refresh";
    EXPECT_EQ(count(QStringLiteral("get_lumivoss_route_constraint")), 1);
    show(new QWidget);
    // Compares the size of the whole record instead of one procedure's count, so a request of any
    // kind after closing fails the test.
    const std::size_t atClose = engine->received().size();
    advance(120s);
    EXPECT_EQ(engine->received().size(), atClose) << "nothing after the page closed";
}

// Runs three choices through a start on one open page: no source, one interface, and that
// interface with the local capture.
TEST_F(LumivossPanelTest, StartSendsTheChosenSourcesAndShowsThem) {
    open();
    // Returns an empty text when nothing was announced, because constLast() must not be called on
    // an empty list.
    const auto lastSaid = [this] {
        const QStringList said = qv::a11y::announced(window());
        return said.isEmpty() ? QString() : said.constLast();
    };
    // The capture changes place between screen and request: the line names it first, "local
    // traffic capture, network_interface_eth0", while the request lists it last, after the
    // interface.
    const struct Row {
        QString source;
        bool capture;
        const char* line;
        Json sent;
        bool routeStarted; // the service refuses a gateway without a source
    } rows[] = {
        {"", false, "Selected data source:", Json::array(), false},
        {kEth0, false, "Selected data source:network_interface_eth0",
         Json::array({"network_interface_eth0"}), true},
        {kEth0, true, "Selected data source: local traffic capture, network_interface_eth0",
         Json::array({"network_interface_eth0", "local_traffic_capture"}), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        // Sets the choice on the provider directly; the way through the dialog has its own test.
        lumivoss().setDataSourceConstraint(r.source);
        lumivoss().setRouterTrafficCapture(r.capture);
        settle();
        EXPECT_EQ(sourceLine(), r.line);
        // Clears after the choice is made and before the press, so that exactly one start can be
        // demanded for this row.
        engine->clearReceived();
        click(QStringLiteral("connectButton"));
        const auto starts = sent("do_lumivoss_mode_start_with_dataSources");
        ASSERT_EQ(starts.size(), 1u);
        // The request carries the number of sources beside the list, and the two must agree: 0, 1
        // and 2 for the three rows.
        EXPECT_EQ(starts[0]["dataSourceCount"], r.sent.size());
        EXPECT_EQ(starts[0]["datasources"], r.sent);
        // The mode start goes out even with an empty list, but the service refuses it and no route
        // start follows. The button then still says "Connect", and there is no route to stop
        // before the next row.
        EXPECT_EQ(count(QStringLiteral("do_route_start")), r.routeStarted ? 1 : 0);
        if (!r.routeStarted) {
            EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
            continue;
        }
        EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Connecting...");
        advance(engine->routeDelay());
        EXPECT_EQ(textOf(QStringLiteral("statusText")), "Status: Connected");
        // A screen reader hears each status as it comes, off the focus.
        EXPECT_EQ(lastSaid(), "Status: Connected");
        // Disconnects so that the next row starts from an idle gateway. The check on the button is
        // an ASSERT because a later press on a route still running would stop it instead of
        // starting one.
        click(QStringLiteral("connectButton"));
        advance(engine->routeDelay());
        ASSERT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
        EXPECT_EQ(lastSaid(), "Status: Disconnected");
    }
}

// Whatever the state, one press must stop the route by its id, stop the mode, save the rule
// without a route and show no notice.
TEST_F(LumivossPanelTest, EveryStateThatOffersAStopStopsRouteAndMode) {
    open();
    // Each row begins with a connected route, and bring moves it on to the state under test; for
    // the plain connected row there is nothing to do. While the route waits to reconnect the
    // button has another object name, so the row names the button to press as well as its text.
    const struct Row {
        const char* name;
        std::function<void(LumivossPanelTest&, std::int64_t)> bring;
        const char* label;
        const char* button;
    } rows[] = {
        {"connected", [](LumivossPanelTest&, std::int64_t) {}, "Disconnect", "connectButton"},
        {"after the last attempt",
         [](LumivossPanelTest& g, std::int64_t id) {
             g.engine->setRouteStatus(id, QStringLiteral("MAX_ATTEMPTS_REACHED"));
         },
         "Cancel", "connectButton"},
        {"waiting to reconnect",
         [](LumivossPanelTest& g, std::int64_t id) { g.engine->startReconnection(id, 3, 20s); },
         "Retrying in 20s", "connectButtonCountdown"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Connects anew in each round, so the id compared with the stop request below belongs to
        // this round's route.
        const std::int64_t id = connectLumivoss();
        r.bring(*this, id);
        settle();
        EXPECT_EQ(textOf(QString::fromLatin1(r.button)), r.label);
        // Besides isolating the stop requests, this removes the route start of this round, which
        // the next connectLumivoss() would otherwise take for its own.
        engine->clearReceived();
        click(QString::fromLatin1(r.button));
        // An ASSERT, since the next line reads the first element.
        ASSERT_EQ(sent("do_route_stop").size(), 1u);
        EXPECT_EQ(sent("do_route_stop")[0]["routeId"], id);
        EXPECT_EQ(count(QStringLiteral("do_lumivoss_mode_stop")), 1);
        EXPECT_TRUE(lastSaved()["quorvaneRoute"].is_null()) << lastSaved().dump();
        EXPECT_TRUE(notices().isEmpty()) << notices().join('|');
        // The stop takes the route delay as well; the next round can connect only when the button
        // is back to "Connect".
        advance(engine->routeDelay());
        ASSERT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
    }
}

// First a double press with the answer held back, then a stop that fails, on the same route.
TEST_F(LumivossPanelTest, AFailingStopIsToldAndADoublePressStartsOnce) {
    open();
    // With the answer held, the second press lands while the first start is still under way. The
    // button still reads "Connect" at that point, so its text alone would not show that a start is
    // pending.
    engine->hold(QStringLiteral("do_lumivoss_mode_start_with_dataSources"));
    click(QStringLiteral("connectButton"));
    click(QStringLiteral("connectButton"));
    EXPECT_EQ(textOf(QStringLiteral("connectButton")), "Connect");
    engine->release(QStringLiteral("do_lumivoss_mode_start_with_dataSources"));
    settle();
    advance(engine->routeDelay());
    // Checked after the release and the route delay, so a start that had merely been queued by the
    // second press would be counted too.
    EXPECT_EQ(count(QStringLiteral("do_lumivoss_mode_start_with_dataSources")), 1);
    EXPECT_EQ(count(QStringLiteral("do_route_start")), 1);
    ASSERT_EQ(textOf(QStringLiteral("connectButton")), "Disconnect");

    // An error of kind "generic" is shown as a fixed text and its own "stop failed" does not
    // appear, unlike the "sdk" error in the dialog test, whose message is shown.
    engine->failWith(QStringLiteral("do_route_stop"), QStringLiteral("generic"),
                     Json{{"error", "stop failed"}}, 1);
    click(QStringLiteral("connectButton"));
    EXPECT_EQ(lastNotice(), "Unknown error, please try again.");
    EXPECT_FALSE(connectButton()->isButtonDisabled()) << "the user can try again";
}

// Follows the choice from the dialog to the saved rule, the line on the page and finally the start
// request.
TEST_F(LumivossPanelTest, TheDataSourceDialogStoresEveryTapAtOnce) {
    open();
    ASSERT_EQ(sourceLine(), "Selected data source:network_interface_eth0");
    click(QStringLiteral("changeDataSourceButton"));
    ASSERT_TRUE(has(QStringLiteral("dataSourceDialog")));
    EXPECT_EQ(textOf(QStringLiteral("dataSourceDialog")), "Select data source");
    QStringList rows;
    // The hyphen in the prefix keeps out dataSourceDialog and dataSourceCancel. The prefix is 11
    // characters long, so mid(11) turns "dataSource-network_interface_eth0" into
    // "network_interface_eth0".
    for (QWidget* w : window()->findChildren<QWidget*>())
        if (w->objectName().startsWith(QStringLiteral("dataSource-")) && w->isVisible())
            rows << w->objectName().mid(11);
    EXPECT_EQ(rows.size(), 5);
    // The local capture is no row of the list; it has its own box in the dialog.
    EXPECT_FALSE(rows.contains(QStringLiteral("local_traffic_capture")));
    // The text colour marks the chosen row: blue for it, navy for the others. A row without a
    // label gives an invalid colour, which makes the comparison fail instead of crashing.
    const auto colour = [&](const QString& source) {
        const QLabel* text =
            find(QStringLiteral("dataSource-") + source)->findChild<const QLabel*>();
        return text ? text->palette().color(QPalette::WindowText) : QColor();
    };
    EXPECT_EQ(colour(kEth0), QColor(qv::theme::kToolkitBlue));
    EXPECT_EQ(colour(kWifi), QColor(qv::theme::kNavy));

    click(QStringLiteral("dataSource-") + kWifi);
    EXPECT_TRUE(has(QStringLiteral("dataSourceDialog"))) << "a tap keeps it open";
    // The save is checked while the dialog is still open, which shows that it does not wait for
    // closing.
    EXPECT_EQ(lastSaved()["dataSource"], kWifi.toStdString());
    EXPECT_EQ(colour(kWifi), QColor(qv::theme::kToolkitBlue));
    click(QStringLiteral("routerCaptureBox"));
    EXPECT_TRUE(find<QVCheckbox>(QStringLiteral("routerCaptureBox"))->value());
    EXPECT_EQ(lastSaved()["isRoutertrafficEnabled"], true);

    // A save that fails is told, not lost.
    engine->failWith(QStringLiteral("do_set_lumivoss_route_constraint"), QStringLiteral("sdk"),
                     Json{{"code", 1010}, {"message", "disk full"}}, 1);
    click(QStringLiteral("dataSource-") + kEth0);
    EXPECT_EQ(lastNotice(), "Error: disk full");

    // Chooses once more after the failed save, so the expectations below do not depend on which
    // source that failure left behind.
    click(QStringLiteral("dataSource-") + kWifi);
    // Cancel closes the dialog but takes nothing back: the line and the start use the choices made
    // by the taps.
    click(QStringLiteral("dataSourceCancel"));
    EXPECT_FALSE(has(QStringLiteral("dataSourceDialog")));
    EXPECT_EQ(sourceLine(),
              "Selected data source: local traffic capture, network_interface_wlp2s0");
    const auto start = [&] {
        click(QStringLiteral("connectButton"));
        return sent("do_lumivoss_mode_start_with_dataSources").back()["datasources"];
    };
    EXPECT_EQ(start(), Json::array({"network_interface_wlp2s0", "local_traffic_capture"}));
}

// Goes from the idle rules of the boxes to a running gateway, where the choices are locked in two
// ways: buttons are disabled, while the boxes still take the press and answer it with a notice.
TEST_F(LumivossPanelTest, WhileRunningTheChoicesAreLockedAndOptionsRefused) {
    open();
    // Inactive: the kill switch asks for auto retry first.
    click(QStringLiteral("killSwitchBox"));
    EXPECT_EQ(lastNotice(), "Kill switch requires auto reconnect to be enabled");
    EXPECT_FALSE(find<QVCheckbox>(QStringLiteral("killSwitchBox"))->value());
    // Also leaves one box ticked before the gateway runs, so the loop below tries the lock on a
    // ticked box as well as on unticked ones.
    click(QStringLiteral("autoRetryBox"));
    EXPECT_TRUE(lumivoss().autoReconnect());

    connectLumivoss();
    EXPECT_TRUE(find<QVButton>(QStringLiteral("changeDataSourceButton"))->isButtonDisabled());
    EXPECT_TRUE(find<QVButton>(QStringLiteral("selectTargetCountryButton"))->isButtonDisabled());
    // The panel can still be opened while the gateway runs; it is the role buttons inside it that
    // are locked.
    click(QStringLiteral("customizeNodesButton"));
    auto* panel = find<LumivossNodeCustomization>(QStringLiteral("gatewayNodeCustomization"));
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->roleButton(NodeRole::vant)->isButtonDisabled());
    for (const char* box : {"autoRetryBox", "killSwitchBox", "startOnBootBox"}) {
        SCOPED_TRACE(box);
        // The value and the number of saves are taken before the press, because a refused press
        // must change neither. The record is not cleared here, so the counts are compared with
        // each other and not with zero.
        const bool before = find<QVCheckbox>(QString::fromLatin1(box))->value();
        const std::size_t saves = sent("do_set_lumivoss_route_constraint").size();
        click(QString::fromLatin1(box));
        EXPECT_EQ(lastNotice(), "Please firstly disconnect");
        EXPECT_EQ(find<QVCheckbox>(QString::fromLatin1(box))->value(), before);
        EXPECT_EQ(sent("do_set_lumivoss_route_constraint").size(), saves);
    }
    EXPECT_TRUE(lumivoss().autoReconnect());
    // The exit country is the running node's.
    const QString running = *lumivoss().getConnectedNodeIP(NodeRole::vant);
    // No country was chosen, so an idle page would say "Automatic" here; with a route up the line
    // names the country of the node in use.
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), access().getNodeByIP(running).country);
}

// A chosen country is saved under the "pr" hop although the role is called vant here, and going
// back to Automatic must save a null country.
TEST_F(LumivossPanelTest, TheTargetCountryAndStartOnOpenAreSavedWithTheService) {
    open();
    click(QStringLiteral("selectTargetCountryButton"));
    ASSERT_TRUE(has(QStringLiteral("selectDialog")));
    // Row 0 is "Automatic", so the country at index i of the pool is in row i + 1: index 1 is
    // selectRow-2.
    const QString country = access().getCountryPool(NodeRole::vant).at(1);
    click(QStringLiteral("selectRow-2")); // after "Automatic"
    EXPECT_EQ(lastSaved()["quorvaneRouteConstraint"]["pr"]["country"], country.toStdString());
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), country);
    click(QStringLiteral("selectTargetCountryButton"));
    click(QStringLiteral("selectRow-0"));
    EXPECT_TRUE(lastSaved()["quorvaneRouteConstraint"]["pr"]["country"].is_null());
    EXPECT_EQ(textOf(QStringLiteral("exitCountry")), "Automatic");

    click(QStringLiteral("startOnBootBox"));
    EXPECT_EQ(lastSaved()["startOnBoot"], true);
    EXPECT_TRUE(find<QVCheckbox>(QStringLiteral("startOnBootBox"))->value());
}

} // namespace

// A service listing many sources: the dialog makes a batch of rows, more as it is scrolled, and
// Tab runs through them in order before it reaches the capture box after the list.
TEST_F(LumivossPanelTest, ALongListOfSourcesGetsItsRowsAsItIsScrolled) {
    // Two more batches on top of the sources the service already lists, so the first batch cannot
    // hold them all, and the last source added is among the rows made last.
    const int batch = kDataSourceRowsBatch;
    const int extra = 2 * batch;
    for (int n = 0; n < extra; ++n)
        engine->state().dataSources.push_back(QStringLiteral("network_interface_x%1").arg(n));
    const QString last = engine->state().dataSources.back();
    open();
    click(QStringLiteral("changeDataSourceButton"));
    QWidget* dialog = find(QStringLiteral("dataSourceDialog"));
    // Collects the rows that exist at the moment of the call, so it must be called again after
    // scrolling.
    const auto rows = [&] {
        QList<QWidget*> out;
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->objectName().startsWith(QStringLiteral("dataSource-")))
                out << w;
        return out;
    };
    ASSERT_EQ(rows().size(), batch);
    auto* bar = dialog->findChild<QScrollArea*>()->verticalScrollBar();
    // Going to the end makes further rows, which moves the end further down, so it takes several
    // rounds. The limit of ten lets the ASSERT below report a list that stops growing, where an
    // open loop would hang.
    for (int i = 0; i < 10 && !has(QStringLiteral("dataSource-") + last); ++i) {
        bar->setValue(bar->maximum());
        settle();
    }
    ASSERT_TRUE(has(QStringLiteral("dataSource-") + last));
    const QList<QWidget*> all = rows();
    // More than the added sources alone, since those the service listed before have rows too.
    EXPECT_GT(all.size(), extra);
    // The rows in list order under Tab, across the batches, then the box.
    QWidget* row = find(QStringLiteral("dataSource-") + engine->state().dataSources[batch - 1]);
    // Starts on the last row of the first batch, index batch - 1, so that Tab has to cross into
    // the second batch. Qt puts a widget created later at the end of the focus chain unless told
    // otherwise, so rows made while scrolling could end up behind the capture box.
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(),
              QStringLiteral("dataSource-") + engine->state().dataSources[batch]);
    click(QStringLiteral("dataSource-") + last);
    EXPECT_EQ(lastSaved()["dataSource"], last.toStdString());
}
