// The Anonymisation Platform Services page: the rows' state, selection, the multi-route action
// and the auto-retry refusal, the editor's Save and Cancel, one chain panel open at a time, and
// the page when off.
#include <QTextEdit>

#include "app/components/qv_checkbox.h"
#include "app/components/qv_icon.h"
#include "app/components/qv_input.h"
#include "app/components/qv_table.h"
#include "app/screens/platform_services/service_route_editor.h"
#include "app/utils/data_source.h"
#include "tests/screens/platform_services_support.h"

namespace {

using namespace std::chrono_literals;

// Clicks through the services panel and the editor it opens, then compares the table's text, the
// provider's state and the commands the engine received. Widgets are found by names built from the
// service id and the column. Command counts are taken before an action and compared afterwards, so
// requests from the set-up do not disturb them. Route changes need the clock advanced by the
// engine's route delay, and then a settle, before their result is read.
const QString kOnline = qvtest::kOnlineService;
const QString kOffline = qvtest::kOfflineService;

class PlatformServicesPanelTest : public qvtest::PlatformServicesScreenTest {};

} // namespace

TEST_F(PlatformServicesPanelTest, RowsShowTheServiceAndItsRouteState) {
    showPanel();
    const struct {
        QString id;
        const char* status;
        // Whether the row's Connect, Edit and Open buttons and its selection box are expected to
        // be enabled. The offline service allows none of them, and Open also stays disabled for an
        // online service without a route.
        bool connect, edit, open, box;
    } rows[] = {
        {kOnline, "Disconnected", true, true, false, true},
        {kOffline, "Offline", false, false, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id.toStdString());
        EXPECT_EQ(textOf(row(r.id, "status")), r.status);
        // The cell shows just the end of the id: for kOnline, "..." and "00b2".
        EXPECT_EQ(textOf(row(r.id, "routeId")), QStringLiteral("...") + r.id.right(4));
        EXPECT_EQ(enabled(r.id, "connect"), r.connect);
        EXPECT_EQ(enabled(r.id, "edit"), r.edit);
        EXPECT_EQ(enabled(r.id, "open"), r.open);
        EXPECT_EQ(find<QVCheckbox>(row(r.id, "select"))->isCheckboxEnabled(), r.box);
        EXPECT_FALSE(find(row(r.id, "refresh"))->isEnabled()); // no route recorded yet
    }
    // With no hop chosen, each one reads "Automatic". The comparison is exact, including the two
    // spaces after "Vant:" and the four spaces on the last line.
    EXPECT_EQ(textOf(row(kOnline, "privacyRoute")),
              "    Pu1: Automatic\n    Pu2: Automatic\n    Master: Automatic\n"
              "    Slave: Automatic\n    Vant:  Automatic\n    ");
    EXPECT_FALSE(has(QStringLiteral("multiRouteButton")));
}

TEST_F(PlatformServicesPanelTest,
       SelectAllTakesTheOnlineServicesAndAutoRetryIsRefusedWhileARouteRuns) {
    auto* panel = showPanel();
    click(QStringLiteral("selectAllBox"));
    settle();
    const std::vector<QString> selected = services().selectedKeys();
    // One less than the number of services, because the offline one is left out; the next check
    // confirms that it is the one missing.
    EXPECT_EQ(selected.size(), services().serviceConstraints().size() - 1);
    EXPECT_EQ(std::count(selected.begin(), selected.end(), kOffline), 0);
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Connect Selected");
    click(QStringLiteral("selectAllBox"));
    settle();
    EXPECT_TRUE(services().selectedKeys().empty());

    // Taken before the connect, so that an equal count afterwards shows that the state change
    // created no new rows.
    const int made = panel->rowsMade();
    click(row(kOnline, "connect"));
    ASSERT_TRUE(waitUntil([&] { return services().isAnyRoutesActive(); }));
    advance(engine->routeDelay());
    settle();
    EXPECT_EQ(panel->rowsMade(), made); // rows are updated in place
    // A start from the row's Connect carries the refresh period "Off", although this service's
    // stored label is "30m".
    const Json start = sent("do_route_start").back();
    EXPECT_EQ(start["mode"], "tunnel");
    EXPECT_EQ(start["serviceConstraints"]["refreshPeriod"], "Off");
    EXPECT_EQ(start["serviceConstraints"]["startOnBoot"], false);
    EXPECT_FALSE(enabled(kOnline, "edit"));

    // A refusal has to show in three ways: the notice appears, the box stays unchecked, and no
    // command goes to the service.
    const std::size_t retries = sent("set_ap_service_auto_retry_params").size();
    click(QStringLiteral("autoRetryBox"));
    EXPECT_EQ(lastNotice(), "Please firstly disconnect");
    EXPECT_FALSE(find<QVCheckbox>(QStringLiteral("autoRetryBox"))->isChecked());
    EXPECT_EQ(sent("set_ap_service_auto_retry_params").size(), retries);
}

TEST_F(PlatformServicesPanelTest, EditorCancelLeavesTheServiceAsItWasAndSaveStoresTheForm) {
    showPanel();
    // A copy, not a pointer into the provider's constraints, so the values from before the edit
    // are still there to compare with after Cancel and Save.
    const QuorvaneAnonServiceConstraint before = *services().serviceConstraints().find(kOnline);
    click(row(kOnline, "edit"));
    ASSERT_TRUE(has(QStringLiteral("serviceRouteEditor")));
    auto* editor = find<ServiceRouteEditor>(QStringLiteral("serviceRouteEditor"));
    // Panel 0 is the tunnel chain and panel 1 the privacy chain. Both start closed, and opening
    // one closes the other.
    EXPECT_FALSE(editor->panel(0)->isOpen());
    EXPECT_FALSE(editor->panel(1)->isOpen());
    tapPanel(QStringLiteral("tunnelPanelHeader"));
    EXPECT_TRUE(editor->panel(0)->isOpen());
    EXPECT_TRUE(has(QStringLiteral("tunnel-node-master")));
    // The vant hop belongs to the privacy chain alone, so the open tunnel panel must not offer it.
    EXPECT_FALSE(has(QStringLiteral("tunnel-node-vant")));
    tapPanel(QStringLiteral("privacyPanelHeader"));
    EXPECT_FALSE(editor->panel(0)->isOpen());
    EXPECT_TRUE(editor->panel(1)->isOpen());
    EXPECT_TRUE(has(QStringLiteral("privacy-node-vant")));

    // The period chosen next must differ from the stored one, or the checks after Cancel would
    // pass even if the edit had been kept.
    ASSERT_NE(before.refreshPeriod, "1d");
    chooseRefresh("1d");
    click(QStringLiteral("dataSourceButton"));
    const int eth0 = int(services().dataSources().indexOf(QStringLiteral("eth0 (Ethernet)")));
    ASSERT_GE(eth0, 0) << services().dataSources().join(", ").toStdString();
    click(QStringLiteral("selectRow-%1").arg(eth0));
    EXPECT_EQ(textOf(QStringLiteral("dataSourceButton")), "eth0 (Ethernet)");
    const std::size_t stores = sent("do_set_ap_service_route_constraint").size();
    // The choice lives in the form alone until Save; the provider's constraint still has the old
    // period while the editor is open.
    EXPECT_EQ(services().serviceConstraints().find(kOnline)->refreshPeriod, before.refreshPeriod);
    click(QStringLiteral("cancelServiceRouteButton"));
    EXPECT_FALSE(has(QStringLiteral("serviceRouteEditor")));
    EXPECT_EQ(textOf(row(kOnline, "refreshPeriod")), before.refreshPeriod);
    // The saved copy holds the source in its stored form, so it is converted to the label that the
    // table shows.
    EXPECT_EQ(textOf(row(kOnline, "source")), dataSourceStringToDisplay(before.dataSource));
    EXPECT_EQ(sent("do_set_ap_service_route_constraint").size(), stores);

    click(row(kOnline, "edit"));
    // The reopened form must start from the stored period, not from the "1d" that was cancelled.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("refreshPeriodBox"))->currentText(),
              before.refreshPeriod);
    chooseRefresh("1h");
    QTextEdit* filter = find<QVInput>(QStringLiteral("sourceFilterField"))->textEdit();
    filter->setFocus(Qt::OtherFocusReason);
    filter->insertPlainText(QStringLiteral("tcp/any/80"));
    settle();
    click(QStringLiteral("startOnBootBox"));
    click(QStringLiteral("saveServiceRouteButton"));
    // The count from before Cancel still serves here, because Cancel sent no store command;
    // exactly one more means that Save sent a single one.
    ASSERT_TRUE(
        waitUntil([&] { return sent("do_set_ap_service_route_constraint").size() == stores + 1; }));
    settle();
    EXPECT_FALSE(has(QStringLiteral("serviceRouteEditor")));
    const Json stored = sent("do_set_ap_service_route_constraint").back();
    EXPECT_EQ(stored["command"], "add") << stored.dump();
    EXPECT_EQ(stored["key"], kOnline.toStdString());
    EXPECT_EQ(textOf(row(kOnline, "refreshPeriod")), "1h");
    EXPECT_EQ(textOf(row(kOnline, "sourceFilter")), "tcp/any/80");
    // The cell shows start on boot as an icon and not as text, so the check looks at the icon's
    // visibility.
    EXPECT_TRUE(find(row(kOnline, "startOnBoot"))->findChildren<QVIcon*>().first()->isVisible());
}

TEST_F(PlatformServicesPanelTest, OffLoadsOnceAndRunsNoTimer) {
    // Set before the page is made, so that the page opens with refreshing already off.
    get<PageRefreshProvider>().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    const std::size_t loads = sent("get_ap_service_route_constraint").size();
    // This call is the last one of a data fetch, so its count is the number of whole fetches.
    const std::size_t fetches = sent("get_ap_service_auto_retry_params").size();
    show(new PlatformServicesPage(services(), get<GlobalProvider>(), get<PellatineAccessProvider>(),
                                  get<TokenValidityProvider>(), get<PageRefreshProvider>(),
                                  router()),
         kWide);
    // Ten simulated minutes would give a 10 s timer 60 ticks, so a count of one afterwards rules
    // out such a timer.
    advance(10min);
    EXPECT_EQ(sent("get_ap_service_route_constraint").size() - loads, 1u);
    EXPECT_EQ(sent("get_ap_service_auto_retry_params").size() - fetches, 1u);
    EXPECT_TRUE(has(QStringLiteral("servicesTable")));
}

TEST_F(PlatformServicesPanelTest, ASelectionKeepsOneStatusAndTheMultiRouteActionEndsIt) {
    const QString idle = QStringLiteral("65f0bb0000000000000000b1");
    const QString other = QStringLiteral("65f0bb0000000000000000b3");
    showPanel();
    connectService(kOnline);
    click(row(idle, "select"));
    // The first selected service has no route, so the one with an active route can no longer join
    // the selection, while another idle service still can.
    EXPECT_FALSE(find<QVCheckbox>(row(kOnline, "select"))->isCheckboxEnabled());
    EXPECT_TRUE(find<QVCheckbox>(row(other, "select"))->isCheckboxEnabled());
    click(row(other, "select"));
    EXPECT_EQ(services().selectedKeys(), (std::vector<QString>{idle, other}));
    EXPECT_EQ(textOf(QStringLiteral("multiRouteButton")), "Connect Selected");

    const std::size_t starts = sent("do_route_start").size();
    click(QStringLiteral("multiRouteButton"));
    // The action starts the routes one after another and empties the selection when it is done.
    // The limit of 20 rounds keeps a stuck action from looping for ever; the assertion below then
    // reports it.
    for (int i = 0; i < 20 && !services().selectedKeys().empty(); ++i)
        advance(engine->routeDelay()); // each start, 100 ms apart
    ASSERT_TRUE(services().selectedKeys().empty());
    // The last route started may still be connecting when the selection empties, so it gets one
    // more delay.
    advance(engine->routeDelay());
    settle();
    EXPECT_EQ(sent("do_route_start").size() - starts, 2u);
    EXPECT_FALSE(has(QStringLiteral("multiRouteButton")));
    EXPECT_FALSE(find<QVCheckbox>(row(idle, "select"))->isChecked());
    // The two routes started here and the one connected at the beginning of the test make 3.
    EXPECT_EQ(textOf(QStringLiteral("totalActiveRoutes")), "Total number of active routes: 3");
}
