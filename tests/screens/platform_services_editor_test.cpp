// The service route editor against the simulated service: a save with every field stores the
// service's settings in their stored form with both chains, the node selectors follow the
// service's route, and a typed source filter keeps to what a stored filter may hold.
#include <QTextEdit>

#include "app/components/qv_input.h"
#include "app/screens/common/node_customization.h"
#include "app/screens/platform_services/service_route_editor.h"
#include "tests/screens/platform_services_support.h"

namespace {

using namespace std::chrono_literals;

// Drives the service route editor through its widgets and checks the result in the provider and in
// the simulated engine. The fixture signs in, loads the services, shows the panel and opens the
// editor on one service, so a test begins with the form open. Clicks change the form, Save turns
// it into a command to the engine, and the tests let pending work settle before they read what was
// stored.
const QString kIdle = QStringLiteral("65f0bb0000000000000000b1");

class ServiceRouteEditorTest : public qvtest::PlatformServicesScreenTest {
protected:
    void SetUp() override {
        PlatformServicesScreenTest::SetUp();
        showPanel();
        click(row(kIdle, "edit"));
        // A fatal failure here makes GoogleTest skip the test body, so the tests can look up the
        // editor's controls without checking again that it opened.
        ASSERT_TRUE(has(QStringLiteral("serviceRouteEditor")));
    }
    // Chooses the first country the role offers for a hop; returns it.
    QString chooseCountry(const QString& button, NodeRole role) {
        // The choice takes two lists: row 2 of the first selects "by country", and the countries
        // come in a second list after SECOND_PICKER_DELAY. Without the advance, pick(0) would look
        // for a country before that list is up.
        click(button);
        pick(2); // by country
        advance(NodeCustomization::SECOND_PICKER_DELAY);
        pick(0);
        // value(0) gives an empty string when the pool is empty, so a caller has to check the
        // result before comparing with it.
        return get<PellatineAccessProvider>().getCountryPool(role).value(0);
    }
    Json stored(const QString& id) const {
        // Reads the engine's own state rather than the provider's copy, so a match shows that the
        // save reached the service. An id with no stored constraint gives a null value.
        const Json& all = engine->state().apServiceRouteConstraints;
        return all.contains(id.toStdString()) ? all[id.toStdString()] : Json();
    }
};

} // namespace

TEST_F(ServiceRouteEditorTest, SaveStoresEveryFieldInItsStoredFormWithBothChains) {
    click(QStringLiteral("dataSourceButton"));
    // The picker's rows follow the order of dataSources(), so the index found here is also the row
    // number. indexOf gives -1 for a missing label, which would name a row that cannot exist.
    const int eth0 = int(services().dataSources().indexOf(QStringLiteral("eth0 (Ethernet)")));
    ASSERT_GE(eth0, 0);
    pick(eth0);
    QTextEdit* filter = find<QVInput>(QStringLiteral("sourceFilterField"))->textEdit();
    filter->setFocus(Qt::OtherFocusReason);
    filter->insertPlainText(QStringLiteral("tcp/any/443"));
    chooseRefresh("1h");
    click(QStringLiteral("startOnBootBox"));
    tapPanel(QStringLiteral("tunnelPanelHeader"));
    const QString entry = chooseCountry(QStringLiteral("tunnel-node-pu1"), NodeRole::pu1);
    EXPECT_EQ(textOf(QStringLiteral("tunnel-node-pu1")), entry);
    tapPanel(QStringLiteral("privacyPanelHeader"));
    const QString exit = chooseCountry(QStringLiteral("privacy-node-vant"), NodeRole::vant);
    ASSERT_FALSE(entry.isEmpty());
    ASSERT_FALSE(exit.isEmpty());

    // Counted before the click, so that the wait ends on this save's own command and back() then
    // reads that one.
    const std::size_t stores = sent("do_set_ap_service_route_constraint").size();
    click(QStringLiteral("saveServiceRouteButton"));
    ASSERT_TRUE(
        waitUntil([&] { return sent("do_set_ap_service_route_constraint").size() == stores + 1; }));
    settle();
    const Json request = sent("do_set_ap_service_route_constraint").back();
    EXPECT_EQ(request["command"], "add");
    EXPECT_EQ(request["key"], kIdle.toStdString());
    const Json rule = stored(kIdle);
    // The picker's label "eth0 (Ethernet)" is stored as "network_interface_eth0"; the table cell
    // checked at the end shows the label again.
    EXPECT_EQ(rule["dataSource"], "network_interface_eth0") << rule.dump();
    EXPECT_EQ(rule["dataSourceFilter"], "tcp/any/443");
    EXPECT_EQ(rule["refreshPeriod"], "1h");
    EXPECT_EQ(rule["startOnBoot"], true);
    EXPECT_EQ(rule["tunnelRouteConstraint"]["pu1"]["country"], entry.toStdString()) << rule.dump();
    // The country picked at the privacy chain's vant selector is stored under the key "pr", not
    // under the selector's name.
    EXPECT_EQ(rule["quorvaneRouteConstraint"]["pr"]["country"], exit.toStdString());
    // The tunnel chain has a pu1 country by now, so a null here shows that the two chains do not
    // write into each other.
    EXPECT_TRUE(rule["quorvaneRouteConstraint"]["pu1"]["country"].is_null());
    EXPECT_EQ(textOf(row(kIdle, "source")), "eth0 (Ethernet)");
}

TEST_F(ServiceRouteEditorTest, TheSelectorsAreLockedWhileTheServiceHasARoute) {
    tapPanel(QStringLiteral("tunnelPanelHeader"));
    // The selector must start unlocked, or the check after the connect would prove nothing.
    EXPECT_FALSE(find<QVButton>(QStringLiteral("tunnel-node-pu1"))->isButtonDisabled());
    const QuorvaneAnonServiceConstraint* rule = services().serviceConstraints().find(kIdle);
    ASSERT_NE(rule, nullptr);
    // Started from elsewhere (the multi-route action, a start on boot) while the editor is open.
    ASSERT_TRUE(run(services().connectOrDisconnect(kIdle, nullptr, rule->quorvaneServices)).ok());
    advance(engine->routeDelay());
    settle();
    ASSERT_NE(services().getRouteStatusByKey(kIdle), UserRouteStatus::ROUTE_INACTIVE);
    for (const char* role : {"pu1", "pu2", "slave", "master"})
        EXPECT_TRUE(find<QVButton>(QStringLiteral("tunnel-node-%1").arg(QLatin1String(role)))
                        ->isButtonDisabled())
            << role;
}

TEST_F(ServiceRouteEditorTest, TypedSourceFiltersDropControlSignsAndStopAtTheLimit) {
    QTextEdit* filter = find<QVInput>(QStringLiteral("sourceFilterField"))->textEdit();
    filter->setFocus(Qt::OtherFocusReason);
    // The typed text has 307 characters: 7 in "src a\nb" and 300 times x. Dropping the line break
    // leaves 306, and the limit cuts that to 256.
    filter->insertPlainText(QStringLiteral("src a\nb") + QString(300, QLatin1Char('x')));
    settle();
    EXPECT_EQ(services().dataSourceFilter().size(), 256);
    EXPECT_FALSE(services().dataSourceFilter().contains(QLatin1Char('\n')));
}
